// TEMPORARY stand-in until the record of the windows branch is merged.
#pragma once
#include <string>
namespace install {
std::wstring ReadGameDir();
void WriteGameDir(const std::wstring& folder);
}
