#pragma once

#include "VelloraDiagnostics/DiagnosticCategory.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace vellora {

// Where log lines go besides the private file log: the system journal here.
// Called on the file log's queue, in the order lines were logged, so that a
// slow or absent journal never holds up the caller.
class UnifiedLogSink {
public:
    virtual ~UnifiedLogSink() = default;
    virtual bool isEnabled(DiagnosticLevel level) const = 0;
    virtual void write(DiagnosticCategory category, DiagnosticLevel level, const QString& text) = 0;
};

// Writes one journal entry per line with sd_journal_send: MESSAGE, PRIORITY
// (debug 7, info 6, notice 5, error 3, fault 2), SYSLOG_IDENTIFIER (the
// subsystem) and VELLORA_CATEGORY. The journal gives no delivery feedback,
// so nothing is reported; where no journal runs, entries are lost.
class JournalLogSink final : public UnifiedLogSink {
public:
    explicit JournalLogSink(const QString& subsystem);
    bool isEnabled(DiagnosticLevel level) const override;
    void write(DiagnosticCategory category, DiagnosticLevel level, const QString& text) override;

    static int priority(DiagnosticLevel level) noexcept;

private:
    QByteArray m_identifier;
};

// Collects read-back journal lines up to a byte cap: each line is
// "<ISO time with ms>Z [<category>] <message>\n"; once the bytes pass the
// cap, `add` refuses further lines (the line that passed stays whole).
class JournalLines {
public:
    explicit JournalLines(qsizetype byteCap) : m_cap(byteCap) {}
    // False once the cap has been passed (the line is not added then).
    bool add(const QDateTime& time, const QByteArray& category, const QByteArray& message);
    bool isFull() const noexcept { return m_bytes.size() > m_cap; }
    const QByteArray& bytes() const noexcept { return m_bytes; }

private:
    qsizetype m_cap;
    QByteArray m_bytes;
};

// Reads back this process's journal entries of `subsystem` written since
// `since`: one line per entry, "<ISO time with ms>Z [<category>] <message>\n".
// Stops once more than `byteCap` bytes are collected (the last line stays
// whole). Returns none when the journal cannot be opened or read, or holds
// no such entry.
std::optional<QByteArray> readJournal(const QString& subsystem, const QDateTime& since, qsizetype byteCap);

} // namespace vellora
