/*
 * Decides which helper executable may be used and builds its command line. Both ways of getting a
 * helper, by explicit path or by the location of the running program, end in the constructor,
 * which runs the descriptor check once and keeps only the path. Whoever starts the helper has to
 * call the check again and use the descriptor it returns.
 */
#include "VelloraSpeechIntegration/LocalWhisperHelper.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {

namespace {
[[noreturn]] void unavailable() { throw LocalSpeechError(LocalSpeechError::Kind::helperUnavailable); }
} // namespace

int LocalWhisperHelper::openChecked(const QString& path) {
    // A relative path would depend on the current working directory.
    if (!path.startsWith(QLatin1Char('/'))) unavailable();
    // Non-blocking, so that a FIFO in the helper's place is refused instead of waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) unavailable();
    struct stat st {};
    // fstat comes first, so the other tests read a filled structure. They look at the opened file,
    // not at whatever the path names later. Mode 0755 passes, while 0775 fails on the group write
    // bit. Both size limits are inclusive.
    const bool acceptable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0
                            && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && (st.st_uid == 0 || st.st_uid == ::geteuid())
                            && st.st_size >= 4096 && st.st_size <= 67108864;
    if (!acceptable) {
        ::close(fd);
        unavailable();
    }
    return fd;
}

// The descriptor is closed at once, so an existing object shows only that the file passed at
// construction time.
LocalWhisperHelper::LocalWhisperHelper(QString executable) : m_executable(std::move(executable)) {
    ::close(openChecked(m_executable));
}

LocalWhisperHelper LocalWhisperHelper::bundled(const BundleLocation& bundle, const QProcessEnvironment& environment) {
    if (bundle.isInstalled()) {
        // An installed copy without a helper folder fails here and does not fall back to the
        // environment.
        if (bundle.helperFolder().isEmpty()) unavailable();
        return LocalWhisperHelper(bundle.helperFolder() + QLatin1Char('/') + QString::fromLatin1(bundledName));
    }
    // The override serves tests and development only: an installed copy in
    // another layout must not run whatever program its environment names.
    if (!bundle.isBuildTree()) unavailable();
    const QString key = QString::fromLatin1(environmentKey);
    if (environment.contains(key)) {
        const QString value = environment.value(key);
        // A relative or empty value is treated like an absent one and ends in the throw below.
        if (value.startsWith(QLatin1Char('/'))) return LocalWhisperHelper(value);
    }
    unavailable();
}

QStringList LocalWhisperHelper::arguments(const QString& model, const QString& input, const QString& output,
                                          const QString& language, int threads) {
    // Each entry becomes one argv element with no shell between, so paths with spaces need no
    // quoting.
    return {QStringLiteral("--model"),
            model,
            QStringLiteral("--file"),
            input,
            QStringLiteral("--language"),
            language,
            QStringLiteral("--threads"),
            QString::number(threads),
            QStringLiteral("--output-txt"),
            QStringLiteral("--output-file"),
            output,
            QStringLiteral("--no-timestamps"),
            QStringLiteral("--no-prints"),
            QStringLiteral("--no-gpu")};
}

} // namespace vellora
