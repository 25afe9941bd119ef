// The failures of the extraction that are its own (the decoder's EReadError,
// EWriteError and ECorruptData pass through it unchanged). Texts as the user
// sees them; %s takes the resource name or the target path as given.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/exception.h"
#include "os/unicode.h"

namespace payload {

class EResNotFound : public base::Exception {
public:
    explicit EResNotFound(std::wstring_view resourceName)
        : Exception(os::FillPlaceholder("%s リソースが見つかりません", resourceName)) {}
};

// The target cannot be created or replaced. It carries the system's error code
// of the call that failed and, where the extraction knows what to do about it,
// a line of advice.
class EFCreateError : public base::Exception {
public:
    explicit EFCreateError(std::wstring_view targetPath, std::uint32_t systemError = 0, const char* advice = nullptr,
                           base::AdvicePlace advicePlace = base::AdvicePlace::InsteadOfSystemLine)
        : Exception(os::FillPlaceholder("ファイル %s を作成できません", targetPath), systemError, advice, advicePlace) {
    }
};

// Said when the target itself is open in another program with no sharing: the
// game executable while the game runs.
inline constexpr char kTargetInUseAdvice[] = "ゲームを終了してから、もう一度本プログラムを起動してください。";

// Said when the game executable carries an attribute that stops its
// replacement and that no game ships with: the player or a tool set it.
inline constexpr char kHiddenTargetAdvice[] =
    "このファイルには「隠しファイル」属性が付いているため、置き換えられません。";
inline constexpr char kSystemTargetAdvice[] = "このファイルには「システム」属性が付いているため、置き換えられません。";
inline constexpr char kHiddenSystemTargetAdvice[] =
    "このファイルには「隠しファイル」と「システム」の属性が付いているため、置き換えられません。";

// Said when the game folder refuses a file to a program that runs without an
// administrator's rights (a standard account, the game under Program Files).
inline constexpr char kRunAsAdministratorAdvice[] =
    "SETUP.EXE を右クリックし、[管理者として実行] で起動し直してください。";

}  // namespace payload
