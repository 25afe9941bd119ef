// The pace of the automatic search's status line. Painting the line and
// letting the user act (a message pass) cost more than listing a folder, so
// they happen at the display's pace rather than on every folder:
//   - on entering a folder, when kInterval has passed since the last time,
//     and always on the first folder of a walk;
//   - inside a long listing, when kInterval has passed: the clock is read
//     every kEntriesPerLook entries;
//   - when the walk ends or pauses (Finish), the line names the last folder
//     entered if it does not yet, without a message pass.
// A click on the dialog is thus handled about kInterval at most (plus the
// listing of kEntriesPerLook entries) after it came, not at the next folder.
#pragma once

#include <cstdint>
#include <string>

#include "base/callback.h"

namespace install {

class StatusPacer {
public:
    // Milliseconds from any fixed point; never goes back.
    using Clock = std::uint64_t (*)();
    // Sets the status line to name the folder and paints it.
    using Show = base::Callback<const std::wstring& /*folder*/>;
    // Dispatches what waits in the message queue: clicks, a close request.
    using Pump = base::Callback<>;

    static constexpr std::uint64_t kInterval = 30;
    static constexpr unsigned kEntriesPerLook = 64;

    // One pacer per walk. `clock` defaults to the system's steady clock.
    StatusPacer(const Show& show, const Pump& pump, Clock clock = SteadyMilliseconds);

    // A folder entered (the walk's EnterFolder).
    void Enter(const std::wstring& folder);
    // An entry of the current listing looked at (the walk's ListedEntry).
    void Entry();
    // The walk ended or pauses: the line names the last folder entered.
    void Finish();

    static std::uint64_t SteadyMilliseconds();

private:
    Show show_;
    Pump pump_;
    Clock clock_;
    bool started_ = false;
    std::uint64_t last_ = 0;  // when the queue was last pumped
    unsigned entries_ = 0;    // entries looked at since the clock was last read
    bool behind_ = false;     // the last folder entered is not on the line yet
    std::wstring lastEntered_;
};

}  // namespace install
