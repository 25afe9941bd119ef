// TEMPORARY stand-in until the extraction of the windows branch is merged.
#include "payload/extract_win.h"
#include "base/exception.h"
namespace payload {
bool ExtractResource(const std::wstring&, const std::wstring& target) {
    if (target.find(L"fail") != std::wstring::npos) throw base::Exception("ファイル X を作成できません");
    return true;
}
}
