// TEMPORARY stand-in until the extraction of the windows branch is merged.
#pragma once
#include <string>
namespace payload {
bool ExtractResource(const std::wstring& resourceName, const std::wstring& targetPath);
}
