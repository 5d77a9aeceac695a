/*
 * Sends log lines to the systemd journal and reads this process's own lines back as text.
 * JournalLogSink stores the priority, identifier and category as fields beside the message;
 * readJournal selects entries by process id and identifier and gathers them in a JournalLines
 * until that is full. Both have to be given the same subsystem, since it is the identifier the
 * search matches.
 */
#include "VelloraDiagnostics/UnifiedLog.h"

#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include <QTimeZone>
#include <memory>
#include <syslog.h>
#include <unistd.h>

namespace vellora {

JournalLogSink::JournalLogSink(const QString& subsystem) : m_identifier(subsystem.toUtf8()) {}

bool JournalLogSink::isEnabled(DiagnosticLevel) const {
    // journald's own MaxLevelStore decides what it keeps.
    return true;
}

int JournalLogSink::priority(DiagnosticLevel level) noexcept {
    switch (level) {
    case DiagnosticLevel::debug:
        return LOG_DEBUG;
    case DiagnosticLevel::info:
        return LOG_INFO;
    case DiagnosticLevel::notice:
        return LOG_NOTICE;
    case DiagnosticLevel::error:
        return LOG_ERR;
    case DiagnosticLevel::fault:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void JournalLogSink::write(DiagnosticCategory category, DiagnosticLevel level, const QString& text) {
    const QByteArray message = text.toUtf8();
    // The text is passed as an argument to "%s", so percent signs in it are not taken for a
    // format. The null pointer ends the argument list.
    sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%i", priority(level), "SYSLOG_IDENTIFIER=%s",
                    m_identifier.constData(), "VELLORA_CATEGORY=%s", rawValue(category), nullptr);
}

namespace {

struct JournalCloser {
    void operator()(sd_journal* journal) const { sd_journal_close(journal); }
};

// The value of `field` in the current entry, without the "FIELD=" prefix.
std::optional<QByteArray> fieldValue(sd_journal* journal, const char* field) {
    const void* data = nullptr;
    size_t length = 0;
    if (sd_journal_get_data(journal, field, &data, &length) < 0) return std::nullopt;
    // Copied at once, because the journal's pointer is good only until the next read from it.
    const QByteArray whole(static_cast<const char*>(data), qsizetype(length));
    const qsizetype equals = whole.indexOf('=');
    if (equals < 0) return std::nullopt;
    // Split at the first equals sign, so "MESSAGE=a=b" gives "a=b".
    return whole.mid(equals + 1);
}

} // namespace

// Adds a line whole or not at all; false means the cap had been reached before.
bool JournalLines::add(const QDateTime& time, const QByteArray& category, const QByteArray& message) {
    if (isFull()) return false;
    m_bytes += time.toUTC().toString(Qt::ISODateWithMs).toLatin1();
    m_bytes += " [";
    m_bytes += category;
    m_bytes += "] ";
    m_bytes += message;
    m_bytes += '\n';
    return true;
}

std::optional<QByteArray> readJournal(const QString& subsystem, const QDateTime& since, qsizetype byteCap) {
    sd_journal* opened = nullptr;
    if (sd_journal_open(&opened, SD_JOURNAL_LOCAL_ONLY) < 0 || !opened) return std::nullopt;
    // From here on each early return closes the journal.
    std::unique_ptr<sd_journal, JournalCloser> journal(opened);

    const QByteArray pidMatch = "_PID=" + QByteArray::number(qint64(::getpid()));
    const QByteArray identifierMatch = "SYSLOG_IDENTIFIER=" + subsystem.toUtf8();
    // A length of 0 tells the journal to measure the string itself. Matches on different fields
    // must both hold, so other processes with the same identifier are left out.
    if (sd_journal_add_match(journal.get(), pidMatch.constData(), 0) < 0) return std::nullopt;
    if (sd_journal_add_match(journal.get(), identifierMatch.constData(), 0) < 0) return std::nullopt;
    const auto sinceMicros = static_cast<uint64_t>(since.toMSecsSinceEpoch()) * 1000;
    if (sd_journal_seek_realtime_usec(journal.get(), sinceMicros) < 0) return std::nullopt;

    JournalLines lines(byteCap);
    while (!lines.isFull()) {
        const int step = sd_journal_next(journal.get());
        // A read error discards the lines gathered so far, whereas the end of the journal keeps
        // them.
        if (step < 0) return std::nullopt;
        if (step == 0) break;
        uint64_t micros = 0;
        if (sd_journal_get_realtime_usec(journal.get(), &micros) < 0) continue;
        // The seek only chooses where reading starts, and entries can be out of time order if the
        // clock was set back, so each time is checked.
        if (micros < sinceMicros) continue;
        const std::optional<QByteArray> message = fieldValue(journal.get(), "MESSAGE");
        if (!message) continue; // not a log message
        const QByteArray category = fieldValue(journal.get(), "VELLORA_CATEGORY").value_or(QByteArray());
        lines.add(QDateTime::fromMSecsSinceEpoch(qint64(micros / 1000), QTimeZone::utc()), category, *message);
    }
    // The caller gets the same empty result for no matching lines as for an unreadable journal.
    if (lines.bytes().isEmpty()) return std::nullopt;
    return lines.bytes();
}

} // namespace vellora
