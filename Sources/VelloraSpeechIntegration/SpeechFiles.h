#pragma once

#include "VelloraSpeechIntegration/LocalSpeechModel.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace vellora {

// Proof that a file has not changed since it was hashed.
struct SpeechFileIdentity {
    std::int64_t device = 0;
    std::int64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since 1970
    std::int64_t changed = 0;  // status-change time, nanoseconds since 1970
    friend bool operator==(const SpeechFileIdentity&, const SpeechFileIdentity&) = default;
};

// An open read-only descriptor with the size it had when opened.
class SpeechFileHandle {
public:
    SpeechFileHandle() = default;
    SpeechFileHandle(int fd, std::int64_t size) : m_fd(fd), m_size(size) {}

    int fd() const noexcept { return m_fd.get(); }
    std::int64_t size() const noexcept { return m_size; }
    void close() noexcept { m_fd.reset(); }
    int release() noexcept { return m_fd.release(); }

private:
    files::Descriptor m_fd;
    std::int64_t m_size = 0;
};

// File-safety operations of local speech; stateless and usable from any
// thread. Every refusal is a LocalSpeechError; a stop throws CancelledError.
namespace SpeechFiles {

// The folder and every ancestor must be real folders (never links); with
// `create`, missing ones are made 0700 and the folder itself is narrowed to
// 0700. Throws unsafeFile with the offending name.
void directory(const QString& path, bool create);

// Opens a regular file with exactly one link, never through a link.
SpeechFileHandle openRead(const QString& path);

// Absent when the path does not exist; throws unsafeFile for anything but a
// regular file with one link.
std::optional<SpeechFileIdentity> identity(const QString& path);

// Proves size, SHA-256 and stability of the file; returns its identity.
SpeechFileIdentity verify(const QString& path, const LocalSpeechModel& model, std::stop_token stop = {});

// True when the header shows a multilingual model of the expected format.
bool isMultilingualGGML(const QString& path);

QString lastComponent(const QString& path);

} // namespace SpeechFiles

} // namespace vellora
