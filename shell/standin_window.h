// A stand-in for the update window until the real one lands: one button that
// writes the carried game executable into the recorded game folder, tells the
// user and closes. Runs the message loop until the window is gone.
#pragma once

namespace shell {

void RunUpdateWindow();

}  // namespace shell
