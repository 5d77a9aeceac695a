#pragma once

#include <QString>
#include <QStringList>

namespace vellora {

// "speech-pending.json" of a library folder: the identifiers of recordings
// that wait for a speech model, in the order they began to wait, as one
// compact JSON array of lower-case UUID texts. Main thread only.
class PendingTranscriptions {
public:
    static constexpr qint64 readLimit = 999'999;

    explicit PendingTranscriptions(QString libraryFolder);

    const QString& path() const noexcept { return m_path; }

    // Never fails: a missing, unreadable, oversized or foreign file reads as
    // empty; entries that are not lower-case canonical UUIDs are dropped.
    QStringList read() const;
    // Replaces the file (private from creation, folder synchronised) or, for
    // an empty list, deletes it. Throws vellora::FileError.
    void write(const QStringList& ids) const;

private:
    QString m_path;
};

} // namespace vellora
