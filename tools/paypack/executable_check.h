// What paypack takes as a Windows executable: the game that -s carries (from
// a file or decoded from a container), each --replaces OLD.EXE, the stub, the
// SETUP.EXE that -i lists. Nothing switches the check off: SETUP.EXE writes
// what it carries over every player's game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace paypack {

// Throws base::Exception "NAME: WHATnot a Windows executable (why)" unless
// `bytes` hold MZ and PE headers and a section table that parse (pe/).
// `what` puts words before it: "decodes to what is ".
void RequireExecutable(const std::vector<std::uint8_t>& bytes, const std::string& name, const std::string& what = "");

}  // namespace paypack
