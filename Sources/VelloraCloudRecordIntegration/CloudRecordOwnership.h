#pragma once

#include "VelloraSupport/PrivateFiles.h"

#include <QString>

namespace vellora {

// The exclusive owner lock of one recording folder: an flock on its
// ".cloud-record-owner.lock" (created 0600 when missing, never removed),
// held exactly as long as the object lives. A Linux flock belongs to the
// open file description, so a second ownership of the same folder, in this
// process or another, is refused at once; nothing waits. Any thread.
class CloudRecordOwnership {
public:
    static constexpr const char* lockFileName = ".cloud-record-owner.lock";

    // Throws CloudRecordStorageError: the "could not be opened" sentence
    // for a lock file that is no private regular file or was replaced
    // between open and lock, "This recording is open in another window. …"
    // when another owner holds it.
    explicit CloudRecordOwnership(const QString& directory);
    CloudRecordOwnership(const CloudRecordOwnership&) = delete;
    CloudRecordOwnership& operator=(const CloudRecordOwnership&) = delete;

    int descriptor() const noexcept { return m_file.get(); }

private:
    files::Descriptor m_file;
};

} // namespace vellora
