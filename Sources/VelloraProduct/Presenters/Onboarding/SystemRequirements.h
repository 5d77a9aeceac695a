#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace vellora {

// What this computer offers a local speech model: memory, whether the build
// runs local speech, free space where the models go and the kernel's major
// version. Read once per call.
struct SystemCapabilities {
    std::uint64_t physicalMemory = 0;
    bool isAppleSilicon = true;
    std::optional<std::int64_t> availableDiskBytes;
    int osMajorVersion = 0;

    // Free space is that of the nearest existing folder on the way up from
    // `modelsDirectory` (which need not exist); absent when it cannot be read.
    static SystemCapabilities current(const QString& modelsDirectory);
    // The bytes an unprivileged user may still write on the volume holding
    // `path` (an existing path); absent on any failure.
    static std::optional<std::int64_t> availableBytes(const QString& path);
    // `path` without "." and ".." walked up to its nearest existing ancestor.
    static QString nearestExisting(const QString& path);

    friend bool operator==(const SystemCapabilities&, const SystemCapabilities&) = default;
};

// The fixed requirements of a speech-model download and their verdict.
namespace SystemRequirements {

constexpr int minimumOSVersion = 14;
constexpr int writingAssistantOSVersion = 26;
constexpr std::int64_t diskMultiplier = 3;

struct Hardware {
    enum class Kind { limited, unsupported, supported };
    Kind kind = Kind::supported;
    QString text;
    friend bool operator==(const Hardware&, const Hardware&) = default;
};

struct Disk {
    enum class Kind { enough, shortOf, unknown };
    Kind kind = Kind::unknown;
    std::int64_t available = 0;
    friend bool operator==(const Disk&, const Disk&) = default;
};

struct Evaluation {
    std::int64_t downloadBytes = 0;
    std::int64_t requiredDiskBytes = 0;
    Hardware hardware;
    Disk disk;

    bool canDownload() const;
    friend bool operator==(const Evaluation&, const Evaluation&) = default;
};

QString intelSentence();
// Three times the download, held at the 64-bit bounds.
std::int64_t requiredBytes(std::int64_t downloadBytes);
Evaluation evaluate(std::int64_t downloadBytes, const SystemCapabilities& on);

// The on-device writing assistant needs the system's language model.
bool writingAssistantSupported();
QString writingAssistantRequirement();

} // namespace SystemRequirements

} // namespace vellora
