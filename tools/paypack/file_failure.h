// How paypack names the file a failure concerns: "FILE: what (why)".
#pragma once

#include <string>

#include "base/exception.h"

namespace paypack {

// The parentheses are left out when there is no why.
inline base::Exception FileFailure(const std::string& file, const std::string& what, const std::string& why = "") {
    return base::Exception(file + ": " + what + (why.empty() ? "" : " (" + why + ")"));
}

}  // namespace paypack
