#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

namespace vellora {

// One downloadable speech model, pinned by size and SHA-256.
struct LocalSpeechModel {
    QString id;       // stored as the selected model ("tiny", "base")
    QString name;     // short name for the user
    QString detail;   // one line for the user
    QString fileName; // the file's name in the model repository
    std::int64_t bytes = 0;
    QString sha256; // 64 lowercase hexadecimal digits

    // https://<model host>/<repository>/resolve/<revision>/<fileName>
    QUrl source() const;
    QString sourceText() const;
    // sha256 + "-" + fileName: a file of another checksum is never taken for this one.
    QString installedName() const;
    // Throws LocalSpeechError unless the file is a plain file of exactly
    // `bytes` bytes whose SHA-256 is `sha256`.
    void verify(const QString& path) const;

    friend bool operator==(const LocalSpeechModel&, const LocalSpeechModel&) = default;
};

std::size_t qHash(const LocalSpeechModel& model, std::size_t seed = 0) noexcept;

// What the store knows of one model's file.
struct LocalSpeechModelAvailability {
    enum class State { partial, invalid, notInstalled, ready };
    State state = State::notInstalled;
    std::int64_t partialBytes = 0; // partial
    QString reason;                // invalid: the failure's sentence

    static LocalSpeechModelAvailability partial(std::int64_t bytes) { return {State::partial, bytes, {}}; }
    static LocalSpeechModelAvailability invalid(QString reason) { return {State::invalid, 0, std::move(reason)}; }
    static LocalSpeechModelAvailability notInstalled() { return {State::notInstalled, 0, {}}; }
    static LocalSpeechModelAvailability ready() { return {State::ready, 0, {}}; }

    friend bool operator==(const LocalSpeechModelAvailability&, const LocalSpeechModelAvailability&) = default;
};

struct LocalSpeechDownloadProgress {
    std::int64_t downloadedBytes = 0;
    std::int64_t totalBytes = 0;
    // Not clamped; a total below 1 counts as 1.
    double fraction() const {
        return static_cast<double>(downloadedBytes) / static_cast<double>(totalBytes < 1 ? 1 : totalBytes);
    }
    friend bool operator==(const LocalSpeechDownloadProgress&, const LocalSpeechDownloadProgress&) = default;
};

using LocalSpeechProgressCallback = std::function<void(LocalSpeechDownloadProgress)>;

} // namespace vellora
