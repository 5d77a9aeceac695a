#pragma once

#include "VelloraSpeechIntegration/LocalSpeechModel.h"
#include "VelloraSpeechIntegration/LocalSpeechModelTransport.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"
#include "VelloraSupport/SerialQueue.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace vellora {

// The folder of verified speech models. A model file is handed out only
// after its size, SHA-256 and header were proven, and again whenever its
// identity changed since. Heavy work (hashing, renames, removals) runs one
// item at a time on the store's own queue; the awaitable operations resume
// on the caller's thread. A download suspends while the transport works and
// other operations run meanwhile; download, remove and removeLegacyModels
// refuse with `busy` while one runs. Failures are LocalSpeechError, a stop
// is CancelledError.
class LocalSpeechModels {
public:
    static constexpr const char* legacyModelFolder = "whisper-small-216mb-v1";

    // `transport` null: the HTTPS transport with its default configuration.
    // Throws invalidCatalog or unsafeFile.
    LocalSpeechModels(const QString& directory, std::shared_ptr<LocalSpeechModelTransport> transport,
                      QList<LocalSpeechModel> catalog);
    ~LocalSpeechModels();

    const QString& directory() const noexcept { return m_directory; }
    std::int64_t fileHashes() const noexcept { return m_fileHashes.load(); }
    LocalSpeechModel selectedModel() const;
    std::optional<LocalSpeechModel> downloadingModel() const;
    void select(const LocalSpeechModel& model); // throws invalidCatalog

    QString fileURL(const LocalSpeechModel& model) const;
    QString partialURL(const LocalSpeechModel& model) const;

    QCoro::Task<LocalSpeechModelAvailability> availability(std::optional<LocalSpeechModel> model = std::nullopt,
                                                           std::stop_token stop = {});
    QCoro::Task<QString> verifiedModelFile(std::optional<LocalSpeechModel> model = std::nullopt, std::stop_token stop = {});
    QCoro::Task<QString> download(std::optional<LocalSpeechModel> model, LocalSpeechProgressCallback progress,
                                  std::stop_token stop = {});
    QCoro::Task<> remove(LocalSpeechModel model);
    QCoro::Task<std::int64_t> legacyBytes();
    QCoro::Task<std::int64_t> removeLegacyModels();

    // For the transcription runtime: proves the file, on the store's queue.
    QCoro::Task<QString> verifiedFile(LocalSpeechModel model, std::stop_token stop = {});

private:
    QString verifiedFileNow(const LocalSpeechModel& model, const std::stop_token& stop);
    std::int64_t partialBytes(const LocalSpeechModel& model) const;
    QStringList legacyEntries() const;
    std::int64_t entryBytes(const QString& name) const;
    void syncFolder() const;
    void removeEntry(const QString& path) const;
    bool inCatalog(const LocalSpeechModel& model) const;
    void clearDownloading();

    QString m_directory;
    std::shared_ptr<LocalSpeechModelTransport> m_transport;
    QList<LocalSpeechModel> m_catalog;
    mutable std::mutex m_mutex; // guards the fields below
    LocalSpeechModel m_selected;
    std::optional<LocalSpeechModel> m_downloading;
    QHash<QString, SpeechFileIdentity> m_verified;
    std::atomic<std::int64_t> m_fileHashes{0};
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace vellora
