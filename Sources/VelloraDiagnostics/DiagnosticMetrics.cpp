/*
 * Writes each delivered report to a file of its own and trims the folder to the newest names.
 * start sets the folder, subscribes on its first call and then stores what the service kept from
 * earlier runs, while later deliveries come in through didReceive; both ways end in store. The
 * folder path is guarded by m_lock, which is held just long enough to copy or set it, so file work
 * and service calls run unlocked.
 */
#include "VelloraDiagnostics/DiagnosticMetrics.h"

#include "VelloraDiagnostics/LocalMetricsService.h"
#include "VelloraDiagnostics/PrivateDiagnosticsFolder.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace vellora {
namespace {

// A new report file with exactly `body`; a partial one is removed.
bool createReport(const QString& path, const QByteArray& body) {
    const QByteArray native = files::nativePath(path);
    files::Descriptor fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen()) return false;
    bool complete = true;
    try {
        files::writeAll(fd.get(), body, path, QStringLiteral("Could not write a report"));
    } catch (const FileError&) {
        complete = false;
    }
    // Some file systems report a failed write only at close, so that result counts too.
    if (fd.reset() != 0) complete = false;
    if (!complete) ::unlink(native.constData());
    return complete;
}

} // namespace

DiagnosticMetrics& DiagnosticMetrics::shared() {
    // The instance is never deleted, so neither its destructor nor the service's runs at exit, and
    // the signal handlers stay in place until the process ends.
    static DiagnosticMetrics* const instance = new DiagnosticMetrics(std::make_unique<LocalMetricsService>());
    return *instance;
}

DiagnosticMetrics::DiagnosticMetrics(std::unique_ptr<MetricsService> service) : m_service(std::move(service)) {}

DiagnosticMetrics::~DiagnosticMetrics() = default;

void DiagnosticMetrics::start(const QString& directory) {
    preparePrivateDiagnosticsFolder(directory);
    bool wasStarted = false;
    {
        std::lock_guard guard(m_lock);
        // Reading and setting the folder under one lock lets just one of two concurrent first
        // calls go on to subscribe. The folder is set before subscribing because store drops
        // whatever arrives without one.
        wasStarted = m_directory.has_value();
        m_directory = QDir::cleanPath(directory);
    }
    if (wasStarted) return;
    m_service->subscribe([this](const std::vector<MetricPayload>& payloads) { didReceive(payloads); },
                         QDir::cleanPath(directory));
    m_log.info("MetricKit subscriber registered; stored payloads=", Public(payloads().size()));
    std::vector<QByteArray> bodies;
    // Asked for after subscribe, because LocalMetricsService learns its pending folder there and
    // returns nothing before.
    for (MetricPayload& payload : m_service->pastPayloads()) bodies.push_back(std::move(payload.json));
    store(bodies, QStringLiteral("diagnostic"));
}

std::optional<QString> DiagnosticMetrics::payloadDirectory() const {
    std::lock_guard guard(m_lock);
    return m_directory;
}

QStringList DiagnosticMetrics::payloads() const {
    const std::optional<QString> directory = payloadDirectory();
    if (!directory) return {};
    QStringList names = QDir(*directory).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString& name) { return !name.endsWith(QStringLiteral(".json")); }),
        names.end());
    // The UTC stamp in the name has a fixed width, so name order is time order, to the second.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names) paths.append(*directory + QLatin1Char('/') + name);
    return paths;
}

void DiagnosticMetrics::didReceive(const std::vector<MetricPayload>& payloads) {
    qint64 crashes = 0;
    qint64 hangs = 0;
    for (const MetricPayload& payload : payloads) {
        crashes += payload.crashCount;
        hangs += payload.hangCount;
    }
    m_log.notice("MetricKit diagnostics: crashes=", Public(crashes), " hangs=", Public(hangs));
    std::vector<QByteArray> bodies;
    bodies.reserve(payloads.size());
    for (const MetricPayload& payload : payloads) bodies.push_back(payload.json);
    store(bodies, QStringLiteral("diagnostic"));
}

void DiagnosticMetrics::store(const std::vector<QByteArray>& bodies, const QString& kind) {
    const std::optional<QString> directory = payloadDirectory();
    if (!directory || bodies.empty()) return;
    qint64 stored = 0;
    for (size_t index = 0; index < bodies.size(); ++index) {
        // A body of exactly 4,194,304 bytes is still stored. A skipped one is missing from
        // "stored" but counted as delivered.
        if (bodies[index].size() > maximumPayloadBytes) continue;
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
        const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
        // The index separates reports of one batch, the random part those of different batches in
        // the same second. If a name exists all the same, createReport fails instead of
        // overwriting it.
        const QString name = kind + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(index) + QLatin1Char('-')
                             + random + QStringLiteral(".json");
        if (createReport(*directory + QLatin1Char('/') + name, bodies[index])) ++stored;
    }
    const QStringList files = payloads();
    // With 23 files and a limit of 20, i runs from 0 to 2 and the three oldest names go. With
    // fewer than 20 the signed difference is negative and the loop does not run.
    for (qsizetype i = 0; i < files.size() - retainedPayloads; ++i) QFile::remove(files[i]);
    m_log.notice("MetricKit delivered ", Public(qint64(bodies.size())), " ", Public(kind),
                 " payload(s); stored=", Public(stored));
}

} // namespace vellora
