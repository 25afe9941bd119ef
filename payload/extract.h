// The failures of the extraction that are its own (the decoder's EReadError,
// EWriteError and ECorruptData pass through it unchanged). Texts as the user
// sees them; %s takes the resource name or the target path as given.
#pragma once

#include <string>

#include "base/exception.h"

namespace payload {

class EResNotFound : public base::Exception {
public:
    explicit EResNotFound(const std::string& resourceName)
        : Exception(base::FillPlaceholder("%s リソースが見つかりません", resourceName)) {}
};

class EFCreateError : public base::Exception {
public:
    explicit EFCreateError(const std::string& targetPath)
        : Exception(base::FillPlaceholder("ファイル %s を作成できません", targetPath)) {}
};

}  // namespace payload
