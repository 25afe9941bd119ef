// TEMPORARY stand-in until the error box of the windows branch is merged.
#pragma once
namespace win {
void ShowCurrentException() noexcept;
}
