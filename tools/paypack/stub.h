// The SETUP.EXE stub that paypack -s fills in: carried inside paypack itself,
// so that making SETUP.EXE needs nothing else on the machine.
#pragma once

#include <cstdint>
#include <vector>

namespace paypack {

// The stub's bytes; empty when this paypack was built without one.
std::vector<std::uint8_t> EmbeddedStub();

}  // namespace paypack
