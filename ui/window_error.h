// A window, or the class it is made of, that the system would not make: a
// class not registered, a name taken, no window resources left. It carries the
// system's error code, which the error box shows below the message.
#pragma once

#include <cstdint>

#include "base/exception.h"

namespace ui {

class ECreateWindowError : public base::Exception {
public:
    explicit ECreateWindowError(std::uint32_t systemError) : Exception("ウィンドウを作成できません", systemError) {}
};

}  // namespace ui
