/*
 * Gathers logs, stored reports, crash reports and a machine summary in a private staging folder,
 * packs that folder into a ZIP and copies the ZIP to the destination. The order matters: the file
 * log is flushed before its files are listed, and the staged files must exist until the ZIP is
 * closed. Helpers report failures by throwing, and the export decides which ones end it; an
 * uncopyable crash report is the one it passes over. Paths that must be new are created
 * exclusively, so nothing is overwritten by accident.
 */
#include "VelloraDiagnostics/DiagnosticExport.h"

#include "VelloraDiagnostics/DiagnosticExportError.h"
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraDiagnostics/DiagnosticMetrics.h"
#include "VelloraDiagnostics/UnifiedLog.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zip.h>

namespace vellora {
namespace {

// Names both the staged folder and the root entry in the ZIP, so the two must stay the same.
const QString archiveFolderName = QStringLiteral("Vellora-Diagnostics");

using files::Descriptor;
using files::throwFileError;

// "%.1f" without the process locale.
QString oneDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString orUnknown(const char* value) {
    const QString text = QString::fromUtf8(value);
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

// Reads at most 127 bytes, cuts them at a NUL and trims the trailing newline. An unreadable file
// gives an empty string, which the summary keeps as it is.
QString hardwareModel() {
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray bytes = file.read(127);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    return QString::fromUtf8(bytes).trimmed();
}

void makeFolder(const QString& path) {
    // An existing folder is an error too (EEXIST), so each staged folder must be made exactly
    // once.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throwFileError(QStringLiteral("Could not create a folder"), path, errno);
}

void writeNewFile(const QString& path, const QByteArray& bytes) {
    Descriptor fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen()) throwFileError(QStringLiteral("Could not create a file"), path, errno);
    files::writeAll(fd.get(), bytes, path, QStringLiteral("Could not write a file"));
    // The umask can narrow the mode given to open(), so fchmod sets exactly 0600. The result of
    // closing counts as well, because some file systems report a failed write only then.
    if (::fchmod(fd.get(), 0600) != 0 || fd.reset() != 0) throwFileError(QStringLiteral("Could not write a file"), path, errno);
}

// Copies a regular file (never through a symbolic link) to a new file; on
// failure the partial copy is removed, so that a skipped file is missing
// rather than cut short.
void copyFileOnce(const QString& from, const QString& to, bool& created);

void copyFile(const QString& from, const QString& to) {
    bool created = false;
    try {
        // `created` separates the two kinds of failure: if `to` already existed, the exclusive
        // open fails with the flag still false and that file is left alone; later failures remove
        // the partial copy.
        copyFileOnce(from, to, created);
    } catch (const FileError&) {
        if (created) (void)::unlink(QFile::encodeName(to).constData());
        throw;
    }
}

void copyFileOnce(const QString& from, const QString& to, bool& created) {
    Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.isOpen()) throwFileError(QStringLiteral("Could not read a file"), from, errno);
    struct stat info {};
    // Checks the opened descriptor, not the path, so the file examined is the one read even if the
    // name is replaced meanwhile. EINVAL is given because errno says nothing when fstat succeeds
    // on a folder or device.
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throwFileError(QStringLiteral("Could not read a file"), from, EINVAL);
    Descriptor out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.isOpen()) throwFileError(QStringLiteral("Could not create a file"), to, errno);
    created = true;
    char buffer[64 * 1024];
    for (;;) {
        // Zero means end of file. With full reads, 150,000 bytes arrive as 65,536, 65,536 and
        // 18,928, then 0.
        const qint64 got = files::readSome(in.get(), buffer, sizeof buffer, from, QStringLiteral("Could not read a file"));
        if (got == 0) break;
        files::writeAll(out.get(), QByteArrayView(buffer, got), to, QStringLiteral("Could not write a file"));
    }
    in.reset();
    if (out.reset() != 0) throwFileError(QStringLiteral("Could not write a file"), to, errno);
}

// Keeps only the base names, so they must differ: a second file of the same name fails on the
// exclusive open. The first failure ends the whole copy.
void copyAllInto(const QStringList& files, const QString& folder) {
    makeFolder(folder);
    for (const QString& file : files) copyFile(file, folder + QLatin1Char('/') + QFileInfo(file).fileName());
}

[[noreturn]] void failZip(zip_t* archive) {
    // The error belongs to the archive, so its code and text are taken before zip_discard frees
    // it. Discarding also drops the pending entries without writing them.
    zip_error_t* error = zip_get_error(archive);
    const int code = zip_error_code_zip(error);
    const QString detail = QString::fromUtf8(zip_error_strerror(error));
    zip_discard(archive);
    throw DiagnosticExportError(code, detail);
}

void addFolderToZip(zip_t* archive, const QString& folder, const QString& entryPrefix) {
    const QByteArray folderEntry = (entryPrefix + QLatin1Char('/')).toUtf8();
    if (zip_dir_add(archive, folderEntry.constData(), ZIP_FL_ENC_UTF_8) < 0) failZip(archive);
    // Sorted, so that the order of entries does not depend on the file system. Links are left out,
    // which also keeps the recursion inside the staging folder.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QString entry = entryPrefix + QLatin1Char('/') + name;
        if (QFileInfo(path).isDir()) {
            // The prefix grows with each level, giving entries such as
            // "Vellora-Diagnostics/logs/diagnostics.log".
            addFolderToZip(archive, path, entry);
            continue;
        }
        // Offset 0 and length -1 take the whole file. libzip reads it only in zip_close, so the
        // staged file must stay in place until then.
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(path).constData(), 0, -1);
        if (!source) failZip(archive);
        const QByteArray entryName = entry.toUtf8();
        if (zip_file_add(archive, entryName.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
            zip_source_free(source);
            failZip(archive);
        }
    }
}

// The staging folder as one ZIP file at `zipPath`.
void writeZip(const QString& stagingFolder, const QString& zipPath) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    // No archive exists to ask for details here, so the code comes from the out parameter.
    if (!archive) throw DiagnosticExportError(error);
    addFolderToZip(archive, stagingFolder + QLatin1Char('/') + archiveFolderName, archiveFolderName);
    // The entries are read, compressed and written at this point, so a full disk shows up here. A
    // failed zip_close leaves the archive open, and failZip then discards it.
    if (zip_close(archive) < 0) failZip(archive);
}

// Replaces whatever file is at `destination` by a private copy of `zipPath`.
void placeAtDestination(const QString& zipPath, const QString& destination) {
    const QByteArray native = QFile::encodeName(destination);
    // The copy below creates its file exclusively, so the old name has to go first; having none is
    // fine. If the name is a symbolic link, the link is removed and its target stays untouched.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        throwFileError(QStringLiteral("Could not replace the file"), destination, errno);
    try {
        copyFile(zipPath, destination);
        if (::chmod(native.constData(), 0600) != 0)
            throwFileError(QStringLiteral("Could not protect the file"), destination, errno);
    } catch (const FileError&) {
        // No partial archive stays where the user expects a whole one.
        (void)::unlink(native.constData());
        throw;
    }
}

} // namespace

// The pointers are borrowed from the shared instances; whoever fills Sources by hand must keep
// those objects alive during the export.
DiagnosticExport::Sources DiagnosticExport::Sources::standard() {
    Sources sources;
    sources.fileLog = &DiagnosticFileLog::shared();
    sources.metrics = &DiagnosticMetrics::shared();
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is treated like an unset one, as the result would otherwise depend
    // on the working directory.
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
    sources.crashReportFolder = state + QLatin1Char('/') + DiagnosticLog::subsystem() + QStringLiteral("/crash-reports");
    sources.executableName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    sources.unifiedLog = [] { return DiagnosticExport::unifiedLog(); };
    return sources;
}

DiagnosticExport::Receipt DiagnosticExport::exportTo(const QString& destination, Sections sections) {
    return exportTo(destination, std::move(sections), Sources::standard());
}

DiagnosticExport::Receipt DiagnosticExport::exportTo(const QString& destination, Sections sections, const Sources& sources) {
    const DiagnosticLog log(DiagnosticCategory::app);
    // Waits for the queued lines, so that the files copied below include what was logged before
    // the export.
    if (sources.fileLog) sources.fileLog->flush();

    // A fresh private folder (0700) with an unguessable name, removed on
    // every way out of this function.
    QTemporaryDir staging(QDir::tempPath() + QStringLiteral("/vl-diagnostics-XXXXXX"));
    if (!staging.isValid())
        throwFileError(QStringLiteral("Could not create the staging folder"), QDir::tempPath(), errno ? errno : EIO);
    (void)::chmod(QFile::encodeName(staging.path()).constData(), 0700);
    const QString folder = staging.path() + QLatin1Char('/') + archiveFolderName;
    makeFolder(folder);

    // Replaces a section of that name from the caller. `sections` is a by-value parameter, so the
    // caller's own map does not change.
    sections[QStringLiteral("environment")] = environment();
    QJsonObject root;
    for (const auto& [name, values] : sections) {
        QJsonObject section;
        for (const auto& [key, value] : values) section.insert(key, value);
        root.insert(name, section);
    }
    // Every "/" of JSON text is inside a string: escape it as "\/".
    QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // "a/b" becomes "a\/b", which a JSON parser reads back as the same text.
    json.replace("/", "\\/");
    writeNewFile(folder + QStringLiteral("/environment.json"), json);

    Receipt receipt;
    receipt.archive = destination;
    const QStringList logFiles = sources.fileLog ? sources.fileLog->files() : QStringList();
    receipt.logFiles = logFiles.size();
    // The folder is made only when there is something to put in it, so an archive without logs has
    // no "logs" entry.
    if (!logFiles.isEmpty()) copyAllInto(logFiles, folder + QStringLiteral("/logs"));

    const QStringList payloads = sources.metrics ? sources.metrics->payloads() : QStringList();
    receipt.metricPayloads = payloads.size();
    if (!payloads.isEmpty()) copyAllInto(payloads, folder + QStringLiteral("/metrickit"));

    const QStringList reports = crashReports(sources.crashReportFolder, sources.executableName, QDateTime::currentDateTimeUtc());
    receipt.crashReports = reports.size();
    if (!reports.isEmpty()) {
        const QString reportFolder = folder + QStringLiteral("/crash-reports");
        makeFolder(reportFolder);
        for (const QString& report : reports) {
            try {
                copyFile(report, reportFolder + QLatin1Char('/') + QFileInfo(report).fileName());
            } catch (const FileError&) {
                // One unreadable report does not hold back the others.
            }
        }
    }

    if (sources.unifiedLog) {
        // A missing function or an empty optional leaves the file out, whereas an empty byte array
        // still makes an empty file.
        if (const std::optional<QByteArray> lines = sources.unifiedLog())
            writeNewFile(folder + QStringLiteral("/unified-log-current-process.txt"), *lines);
    }

    try {
        // Lies beside the archive folder, not in it, so the ZIP does not pick itself up.
        const QString zipPath = staging.path() + QStringLiteral("/archive.zip");
        writeZip(staging.path(), zipPath);
        placeAtDestination(zipPath, destination);
    } catch (const std::exception& failure) {
        log.error("Diagnostics export failed: ", ErrorValue(failure, false));
        throw;
    }

    struct stat info {};
    // The archive is already in place, so a failed stat only makes the size 0 and does not fail
    // the export.
    receipt.bytes = ::stat(QFile::encodeName(destination).constData(), &info) == 0 ? qint64(info.st_size) : 0;
    log.notice("Diagnostics exported: logs=", Public(receipt.logFiles), " metrickit=", Public(receipt.metricPayloads),
               " crashReports=", Public(receipt.crashReports), " bytes=", Public(receipt.bytes));
    return receipt;
}

DiagnosticExport::Section DiagnosticExport::environment() {
    Section summary;
    summary[QStringLiteral("bundleIdentifier")] = DiagnosticLog::subsystem();
    summary[QStringLiteral("version")] = orUnknown(build::version);
    summary[QStringLiteral("build")] = orUnknown(build::buildNumber);
    summary[QStringLiteral("commit")] = orUnknown(build::commit);
    summary[QStringLiteral("flavor")] = orUnknown(build::flavor);
    summary[QStringLiteral("operatingSystem")] =
        QSysInfo::prettyProductName() + QStringLiteral(" (kernel ") + QSysInfo::kernelVersion() + QStringLiteral(")");
    summary[QStringLiteral("hardwareModel")] = hardwareModel();
    // Multiplied as doubles, which avoids integer overflow. sysconf gives -1 on failure: one
    // failing call makes the product negative and the clamp below turns it into "0.0".
    const double memory = double(::sysconf(_SC_PHYS_PAGES)) * double(::sysconf(_SC_PAGESIZE));
    // Divides by 2^30: 16,642,998,272 bytes give "15.5".
    summary[QStringLiteral("physicalMemoryGB")] = oneDecimal(std::max(memory, 0.0) / 1073741824.0);
    summary[QStringLiteral("activeProcessors")] = QString::number(std::max<long>(::sysconf(_SC_NPROCESSORS_ONLN), 1));
    // Linux tells a desktop program neither a thermal state nor a low-power mode.
    summary[QStringLiteral("thermalState")] = QStringLiteral("0");
    summary[QStringLiteral("lowPowerMode")] = QStringLiteral("false");
    struct timespec uptime {};
    // This clock also counts the time the machine was suspended, unlike CLOCK_MONOTONIC.
    clock_gettime(CLOCK_BOOTTIME, &uptime);
    summary[QStringLiteral("uptimeSeconds")] = QString::number(qint64(uptime.tv_sec));
    summary[QStringLiteral("locale")] = QLocale::system().name();
    summary[QStringLiteral("exportedAt")] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);

    // The user's data folder, which holds the application's: it exists even
    // before the application has made its own.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataFolder.isEmpty() && QFileInfo(dataFolder).isDir()) {
        const QStorageInfo volume(dataFolder);
        // When the free space is unknown the key is absent rather than zero. The unit here is 10^9
        // bytes, not 2^30 as for the memory: 512,110,190,592 bytes give "512.1".
        if (volume.isValid() && volume.isReady() && volume.bytesAvailable() >= 0)
            summary[QStringLiteral("diskFreeGB")] = oneDecimal(double(volume.bytesAvailable()) / 1e9);
    }
    return summary;
}

// Filters by name first, then by type, size and age, and sorts what is left. `now` is a parameter,
// so the age limit does not depend on the clock. An empty name or folder, or a missing folder,
// gives an empty list.
QStringList DiagnosticExport::crashReports(const QString& folder, const QString& executableName, const QDateTime& now) {
    if (executableName.isEmpty() || folder.isEmpty()) return {};
    QDir directory(folder);
    if (!directory.exists()) return {};
    const QStringList names =
        directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // 30 days of 86,400 seconds; a report modified exactly at the cutoff is kept.
    const qint64 cutoff = now.toSecsSinceEpoch() - 2'592'000;
    static const QStringList extensions{QStringLiteral("ips"), QStringLiteral("crash"), QStringLiteral("hang"),
                                        QStringLiteral("diag")};

    struct Candidate {
        QString path;
        qint64 modifiedNs;
    };
    std::vector<Candidate> kept;
    for (const QString& name : names) {
        // The separator keeps out programs whose names merely start the same: for "vellora",
        // "vellora-1.crash" passes and "vellorahelper-1.crash" does not.
        if (!name.startsWith(executableName + QLatin1Char('-')) && !name.startsWith(executableName + QLatin1Char('_'))) continue;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the text after the last dot counts, and its case matters: "vellora-1.2.crash"
        // passes, "vellora-1.crash.gz" does not.
        if (dot < 0 || !extensions.contains(name.mid(dot + 1))) continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link fails the regular-file test below. A
        // file that vanished since the listing is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        if (info.st_size > maximumCrashReportBytes) continue;
        if (info.st_mtim.tv_sec < cutoff) continue;
        // Whole nanoseconds, so reports from the same second still sort by age.
        kept.push_back({path, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modifiedNs > b.modifiedNs; });
    QStringList result;
    // The limit applies after sorting, so of eight candidates the five newest remain.
    for (size_t i = 0; i < kept.size() && i < size_t(maximumCrashReports); ++i) result.append(kept[i].path);
    return result;
}

std::optional<QByteArray> DiagnosticExport::unifiedLog() {
    // Starts 3600 seconds before the call and passes the byte cap on to the reader.
    return readJournal(DiagnosticLog::subsystem(), QDateTime::currentDateTimeUtc().addSecs(-3600), unifiedLogByteCap);
}

} // namespace vellora
