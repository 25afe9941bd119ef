// paypack's modes on SETUP.EXE: -s makes it from the stub and the game, -i
// lists what one carries and checks it.
#pragma once

#include "tools/paypack/options.h"

namespace paypack {

void Setup(const Options& o);
void Inspect(const Options& o);

}  // namespace paypack
