#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// Every refusal of cloud record storage: the live records, the journals and
// their files. `message()` (also `description()`) is the finished sentence
// a view shows unchanged; it carries no code or cause.
class CloudRecordStorageError : public Error {
public:
    using Error::Error;
    const QString& message() const noexcept { return description(); }
};

} // namespace vellora

namespace vellora::cloudrecord {

// The sentence of a folder or file that cannot be opened, checked or
// replaced, and of a journal that breaks its structural rules.
inline constexpr const char* couldNotOpen = "The saved cloud recording could not be opened. Its original files were kept.";

[[noreturn]] inline void refuse(const char* sentence) { throw CloudRecordStorageError(QString::fromUtf8(sentence)); }

} // namespace vellora::cloudrecord
