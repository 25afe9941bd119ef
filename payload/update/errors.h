// The failures of the extraction that are its own (the decoder's EReadError,
// EWriteError and ECorruptData pass through it unchanged). Texts as the user
// sees them; %s takes the resource name or the target path as given.
#pragma once

#include <cstdint>
#include <string>

#include "base/exception.h"

namespace payload {

class EResNotFound : public base::Exception {
public:
    explicit EResNotFound(const std::string& resourceName)
        : Exception(base::FillPlaceholder("%s リソースが見つかりません", resourceName)) {}
};

// The system's error code travels with it, for whoever needs the cause (the
// tests): the user sees only the text.
class EFCreateError : public base::Exception {
public:
    explicit EFCreateError(const std::string& targetPath, std::uint32_t osError = 0)
        : Exception(base::FillPlaceholder("ファイル %s を作成できません", targetPath)), osError_(osError) {}
    std::uint32_t osError() const noexcept { return osError_; }

private:
    std::uint32_t osError_;
};

}  // namespace payload
