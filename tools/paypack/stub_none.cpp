// A paypack built without the SETUP.EXE stub (no MinGW compiler on the build
// machine): -s says that it is unavailable.
#include "tools/paypack/stub.h"

namespace paypack {

std::vector<std::uint8_t> EmbeddedStub() { return {}; }

}  // namespace paypack
