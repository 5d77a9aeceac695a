#pragma once

#include "VelloraDiagnostics/DiagnosticCategory.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vellora {

class SerialQueue;
class UnifiedLogSink;

// The private, rotating copy of the log on disk: "diagnostics.log" plus
// diagnostics.1.log … diagnostics.3.log in the "Logs" folder, rotated when a
// line would take the current file past 1,048,576 bytes. Lines are
// "<UTC time with ms>Z <level> [<category>] <text>\n", stamped when the
// queue takes them. Until `start`, up to the newest 400 lines wait in memory.
// Debug lines never reach the file; with echo on, every line (debug too) is
// also written to standard error.
//
// All state lives on one serial queue ("com.dunmere.vellora.diagnostics-file").
// `append` returns at once: lines gather in an intake that one queued drain
// empties, so a burst of lines costs a single hand-off to the queue. The
// other operations wait for the queue and must not be called from work
// running on it.
class DiagnosticFileLog {
public:
    static constexpr qint64 maximumFileBytes = 1'048'576;
    static constexpr int retainedFiles = 4;
    static constexpr int earlyLineLimit = 400;

    // The process-wide instance (echo from VELLORA_DIAGNOSTICS_STDERR); it
    // lives until the process ends.
    static DiagnosticFileLog& shared();

    // An instance of its own: `echo` copies lines to `echoDescriptor`.
    explicit DiagnosticFileLog(bool echo, int echoDescriptor = 2);
    ~DiagnosticFileLog();
    DiagnosticFileLog(const DiagnosticFileLog&) = delete;
    DiagnosticFileLog& operator=(const DiagnosticFileLog&) = delete;

    // True exactly when VELLORA_DIAGNOSTICS_STDERR is set to "1".
    static bool echoRequestedByEnvironment();

    // Prepares `directory` (private, 0700), opens "diagnostics.log" (0600)
    // and writes the waiting lines. Throws vellora::FileError (folder cannot
    // be created) or DiagnosticFileError (fileWriteNoPermission: folder or
    // file not private to this user; fileWriteUnknown: the file does not open,
    // for example because it is a symbolic link).
    void start(const QString& directory);

    // Queues the line; when `forward` is given, the queue first hands the
    // line to it (the facade's journal copy), so one hand-off serves both.
    void append(DiagnosticLevel level, DiagnosticCategory category, QString text,
                std::shared_ptr<UnifiedLogSink> forward = nullptr);

    // Returns once every line appended before it is handled, after asking the
    // system to put the file on storage.
    void flush();

    // The log files that exist, oldest first; empty before `start`.
    QStringList files();
    std::optional<QString> logsDirectory();
    void setStandardErrorEcho(bool enabled);

    // "diagnostics.log" for 0, "diagnostics.<i>.log" otherwise.
    static QString fileName(int index);

private:
    struct State;
    struct Intake;
    void drain();

    std::unique_ptr<State> m_state;
    std::unique_ptr<Intake> m_intake;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace vellora
