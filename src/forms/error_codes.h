// The run-time error codes of the forms layer, raised as dos::Error like the
// platform's own (dos/error.h); dos::error_text gives their texts.
#pragma once

namespace forms {

inline constexpr int kControlArrayElementMissing = 340;
inline constexpr int kInvalidPropertyValue = 380;
inline constexpr int kControlNotFound = 730;

}  // namespace forms
