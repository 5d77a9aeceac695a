/*
 * Measures what the computer offers and judges whether a speech-model download of a given size
 * fits it. SystemCapabilities::current() takes the readings, and evaluate() turns them and a byte
 * count into hardware and disk verdicts without touching the system. A failed reading becomes zero
 * or an absent value rather than an error.
 */
#include "VelloraProduct/Presenters/Onboarding/SystemRequirements.h"

#include "VelloraPlatform/SystemLanguageModel.h"

#include <QDir>
#include <QFile>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace vellora {

namespace {

bool somethingAt(const QString& path) {
    // lstat looks at a link itself, so a link whose target is gone still counts as something
    // there.
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::uint64_t installedMemory() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    // `totalram` counts units of `mem_unit` bytes; widening it first keeps the product from
    // wrapping where `unsigned long` has 32 bits.
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

int kernelMajorVersion() {
    struct utsname name {};
    if (::uname(&name) != 0) return 0;
    // A release of "6.8.0-45-generic" gives 6; text that is not a number gives 0.
    return QString::fromLatin1(name.release).section(QLatin1Char('.'), 0, 0).toInt();
}

} // namespace

QString SystemCapabilities::nearestExisting(const QString& path) {
    QString walk = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    // Each pass drops the last part, so the walk ends at "/" at the latest. With only "/data"
    // present, "/data/app/Models" goes to "/data/app", then "/data".
    while (walk != QLatin1String("/") && !walk.isEmpty() && !somethingAt(walk)) {
        const qsizetype slash = walk.lastIndexOf(QLatin1Char('/'));
        walk = slash <= 0 ? QStringLiteral("/") : walk.left(slash);
    }
    return walk.isEmpty() ? QStringLiteral("/") : walk;
}

std::optional<std::int64_t> SystemCapabilities::availableBytes(const QString& path) {
    struct statvfs volume {};
    if (::statvfs(QFile::encodeName(path).constData(), &volume) != 0) return std::nullopt;
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t bytes = 0;
    // Free blocks times block size, such as 1,000,000 × 4,096 = 4,096,000,000 bytes. A product too
    // large for the signed result is held at its maximum instead of turning negative.
    if (__builtin_mul_overflow(std::uint64_t(volume.f_bavail), std::uint64_t(volume.f_frsize), &bytes)) return largest;
    return bytes > std::uint64_t(largest) ? largest : static_cast<std::int64_t>(bytes);
}

SystemCapabilities SystemCapabilities::current(const QString& modelsDirectory) {
    SystemCapabilities capabilities;
    capabilities.physicalMemory = installedMemory();
    // The build exists only for processors that run local speech.
    capabilities.isAppleSilicon = true;
    capabilities.availableDiskBytes = availableBytes(nearestExisting(modelsDirectory));
    capabilities.osMajorVersion = kernelMajorVersion();
    return capabilities;
}

namespace SystemRequirements {

// Unknown disk space does not block a download, only a measured shortage does. Memory and the
// kernel version play no part.
bool Evaluation::canDownload() const { return hardware.kind != Hardware::Kind::unsupported && disk.kind != Disk::Kind::shortOf; }

QString intelSentence() {
    return QStringLiteral("Vellora is built and tested for Apple silicon. Local speech is not supported on Intel "
                          "computers.");
}

std::int64_t requiredBytes(std::int64_t downloadBytes) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
    // The bounds are compared by division before multiplying, because signed overflow is
    // undefined.
    if (downloadBytes > largest / diskMultiplier) return largest;
    if (downloadBytes < smallest / diskMultiplier) return smallest;
    return downloadBytes * diskMultiplier;
}

Evaluation evaluate(std::int64_t downloadBytes, const SystemCapabilities& on) {
    Evaluation evaluation;
    evaluation.downloadBytes = downloadBytes;
    evaluation.requiredDiskBytes = requiredBytes(downloadBytes);
    if (!on.isAppleSilicon) evaluation.hardware = {Hardware::Kind::unsupported, intelSentence()};
    if (on.availableDiskBytes) {
        const std::int64_t available = *on.availableDiskBytes;
        // Exactly the required space is enough: a download of 500 bytes needs 1,500, so 1,500
        // passes and 1,499 is short. Without a reading the verdict stays `unknown`.
        evaluation.disk = {available < evaluation.requiredDiskBytes ? Disk::Kind::shortOf : Disk::Kind::enough, available};
    }
    return evaluation;
}

bool writingAssistantSupported() {
    return SystemLanguageModel::platformDefault()->availability() == SystemLanguageModel::Availability::available;
}

QString writingAssistantRequirement() { return QStringLiteral("Writing Assistant is not available on this system."); }

} // namespace SystemRequirements

} // namespace vellora
