// Why a container could not be read to its end, as paypack's modes say it.
#pragma once

#include <string>

#include "payload/format.h"

namespace paypack {

inline const std::string kShorterThanItsHeaderSays = "the container is shorter than its header says";
inline const std::string kShorterThanTheHeader =
    "shorter than the " + std::to_string(payload::kHeaderSize) + "-byte header";

}  // namespace paypack
