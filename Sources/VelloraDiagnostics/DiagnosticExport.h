#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace vellora {

class DiagnosticFileLog;
class DiagnosticMetrics;

// The diagnostics archive a user hands to support: a ZIP file whose one
// folder "Vellora-Diagnostics" holds "environment.json" (the caller's
// sections plus "environment"), "logs" (the file log), "metrickit" (stored
// crash and hang reports), "crash-reports" (the newest five system reports
// about this program from the last 30 days) and
// "unified-log-current-process.txt" (the last hour of this process's journal).
// Nothing is sent anywhere. Stateless; runs synchronously on the caller's
// thread (including the wait for the file log's queue).
class DiagnosticExport {
public:
    using Section = std::map<QString, QString>;
    using Sections = std::map<QString, Section>;

    struct Receipt {
        QString archive;
        qint64 logFiles = 0;
        qint64 metricPayloads = 0;
        qint64 crashReports = 0;
        qint64 bytes = 0;

        bool operator==(const Receipt&) const = default;
    };

    // Where the parts of an archive come from.
    struct Sources {
        DiagnosticFileLog* fileLog = nullptr;
        DiagnosticMetrics* metrics = nullptr;
        // The system's crash-report folder; empty or missing: no reports.
        QString crashReportFolder;
        // Reports are those whose names begin with this and "-" or "_".
        QString executableName;
        std::function<std::optional<QByteArray>()> unifiedLog;

        // The shared file log and report store, the crash-report folder in
        // $XDG_STATE_HOME (~/.local/state)/<bundle id>/crash-reports, this
        // program's file name and the journal.
        static Sources standard();
    };

    static constexpr qint64 maximumCrashReportBytes = 4'194'304;
    static constexpr int maximumCrashReports = 5;
    static constexpr qsizetype unifiedLogByteCap = 2'097'152;

    // Builds the archive at `destination` (replacing a file there; the new
    // file is 0600) and logs one notice. Throws vellora::FileError for
    // staging failures (nothing logged) and vellora::FileError or
    // DiagnosticExportError for ZIP and destination failures (logged as
    // "Diagnostics export failed: …"). No staging files are left behind.
    static Receipt exportTo(const QString& destination, Sections sections);
    static Receipt exportTo(const QString& destination, Sections sections, const Sources& sources);

    // The machine and build summary: 14 keys, plus "diskFreeGB" when the
    // volume of the user's data folder ($XDG_DATA_HOME, ~/.local/share)
    // reports its free space.
    static Section environment();

    // The selected crash reports of `folder`, newest first, at most five.
    static QStringList crashReports(const QString& folder, const QString& executableName, const QDateTime& now);

    // The last hour of this process's journal, or none.
    static std::optional<QByteArray> unifiedLog();
};

} // namespace vellora
