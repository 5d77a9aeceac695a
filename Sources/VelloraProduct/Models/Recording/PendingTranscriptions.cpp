/*
 * Stores the identifiers of waiting recordings as one JSON file and caches nothing: reading opens
 * the file again each time, and writing replaces the whole list. Changing one entry therefore
 * means reading the list, editing it and writing it back.
 */
#include "VelloraProduct/Models/Recording/PendingTranscriptions.h"

#include "VelloraCaptureIntegration/PrivateVoiceFiles.h"
#include "VelloraSupport/Error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cerrno>
#include <unistd.h>

namespace vellora {

namespace {

// The round trip through QUuid admits a single spelling: a braced or upper-case UUID parses but
// compares unequal to its own lower-case text.
bool isSessionID(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    return !id.isNull() && id.toString(QUuid::WithoutBraces).toLower() == text;
}

} // namespace

PendingTranscriptions::PendingTranscriptions(QString libraryFolder)
    : m_path(QDir(libraryFolder).filePath(QStringLiteral("speech-pending.json"))) {}

QStringList PendingTranscriptions::read() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // One byte past the limit tells an oversized file without reading it all.
    const QByteArray bytes = file.read(readLimit + 1);
    // Exactly readLimit bytes still pass; the extra byte marks the file as too large.
    if (bytes.size() > readLimit) return {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray()) return {};
    QStringList ids;
    for (const QJsonValue& value : document.array()) {
        if (value.isString() && isSessionID(value.toString())) ids.append(value.toString());
    }
    return ids;
}

void PendingTranscriptions::write(const QStringList& ids) const {
    if (ids.isEmpty()) {
        // ENOENT counts as success, so clearing a list that has no file does nothing.
        if (::unlink(QFile::encodeName(m_path).constData()) != 0 && errno != ENOENT)
            throw FileError(QStringLiteral("Could not remove the pending transcription list"), errno);
        return;
    }
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    PrivateVoiceFiles::atomic(json, m_path);
}

} // namespace vellora
