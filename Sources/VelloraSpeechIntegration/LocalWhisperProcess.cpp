/*
 * Runs the speech helper inside a bwrap sandbox and turns the text file it leaves into one line of
 * transcript. A run builds the sandbox arguments, spawns bwrap on a worker thread and loops there
 * until the process is reaped, watching for a stop, the time limit and oversized output. The
 * worker and the stop callback share the child's pid and a cancelled flag under one mutex. Errors
 * return from the worker as an exception pointer and are rethrown in the coroutine. Reading the
 * transcript is a separate step for after a successful run.
 */
#include "VelloraSpeechIntegration/LocalWhisperProcess.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"
#include "VelloraSupport/Utf8.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellora {
namespace {

using Kind = LocalSpeechError::Kind;
constexpr const char* bwrapPath = "/usr/bin/bwrap";
// The number appears twice, in the child's file actions and in the --ro-bind-fd argument, and both
// must agree.
constexpr int helperDescriptor = 3;

// NUL-terminated copies, released with the vector.
class CStrings {
public:
    // Pointers are collected in a second pass, when the storage no longer changes. The closing
    // null pointer marks the end of the list for posix_spawn. The object has to outlive the spawn
    // call.
    explicit CStrings(const QStringList& list) {
        for (const QString& s : list) m_storage.push_back(QFile::encodeName(s));
        for (auto& s : m_storage) m_pointers.push_back(s.data());
        m_pointers.push_back(nullptr);
    }
    char* const* data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
};

// The NAME=value form serves three uses: the environment of bwrap itself, the --setenv pairs, and
// the operands of env -i.
QStringList environmentFor(const QString& folder) {
    return {QStringLiteral("PATH=/usr/bin:/bin:/usr/sbin:/sbin"), QStringLiteral("HOME=") + folder,
            QStringLiteral("TMPDIR=") + folder, QStringLiteral("LANG=en_US.UTF-8")};
}

// The sandbox's root: the system's programs and libraries read-only, fresh
// /dev and /proc of its own, nothing of /run, /tmp, /home or /etc.
QStringList sandboxBase(const QString& folder) {
    // --unshare-all includes the network namespace, so the helper has no access to the network.
    QStringList args{QStringLiteral("--unshare-all"), QStringLiteral("--die-with-parent"), QStringLiteral("--cap-drop"),
                     QStringLiteral("ALL"), QStringLiteral("--clearenv")};
    for (const QString& entry : environmentFor(folder)) {
        // Splits at the first '=' only, so a folder name that contains one stays whole:
        // "HOME=/a=b" gives HOME and "/a=b".
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        args << QStringLiteral("--setenv") << entry.left(eq) << entry.mid(eq + 1);
    }
    args << QStringLiteral("--ro-bind") << QStringLiteral("/usr") << QStringLiteral("/usr");
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st {};
        // lstat looks at the entry itself. Where /bin is a link into /usr, the link is recreated
        // in the sandbox; where it is a real directory, it is bound. Entries this system lacks are
        // skipped.
        if (::lstat(top, &st) != 0) continue;
        const QString path = QString::fromLatin1(top);
        if (S_ISLNK(st.st_mode)) {
            char target[256] = {};
            const ssize_t n = ::readlink(top, target, sizeof target - 1);
            // readlink adds no terminator, so the length is passed along.
            if (n > 0) args << QStringLiteral("--symlink") << QString::fromLocal8Bit(target, n) << path;
        } else if (S_ISDIR(st.st_mode)) {
            args << QStringLiteral("--ro-bind") << path << path;
        }
    }
    args << QStringLiteral("--dev") << QStringLiteral("/dev") << QStringLiteral("--proc") << QStringLiteral("/proc");
    return args;
}

// The flags record which objects were initialised, so each early return destroys just those.
struct SpawnResources {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool haveActions = false;
    bool haveAttributes = false;
    ~SpawnResources() {
        if (haveActions) posix_spawn_file_actions_destroy(&actions);
        if (haveAttributes) posix_spawnattr_destroy(&attributes);
    }
};

// Spawns bwrap with `args` in a new session, stdio on /dev/null, `keepFd`
// (when >= 0) as descriptor 3 and nothing else inherited. Returns the pid or -1.
pid_t spawnSandbox(const QStringList& args, const QStringList& environment, const QString& folder, int keepFd) {
    SpawnResources r;
    if (posix_spawn_file_actions_init(&r.actions) != 0) return -1;
    r.haveActions = true;
    if (posix_spawnattr_init(&r.attributes) != 0) return -1;
    r.haveAttributes = true;
    const QByteArray dir = QFile::encodeName(folder);
    bool ok = posix_spawn_file_actions_addopen(&r.actions, 0, "/dev/null", O_RDONLY, 0) == 0
              && posix_spawn_file_actions_addopen(&r.actions, 1, "/dev/null", O_WRONLY, 0) == 0
              && posix_spawn_file_actions_addopen(&r.actions, 2, "/dev/null", O_WRONLY, 0) == 0;
    if (ok && keepFd >= 0) ok = posix_spawn_file_actions_adddup2(&r.actions, keepFd, helperDescriptor) == 0;
    // File actions run in the order they were added, so the descriptor is duplicated to 3 before
    // the rest are closed. Closing starts at 4 when a descriptor is kept and at 3 otherwise.
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&r.actions, keepFd >= 0 ? helperDescriptor + 1 : 3) == 0;
    ok = ok && posix_spawn_file_actions_addchdir_np(&r.actions, dir.constData()) == 0;
    // A session of its own: its own process group, and no controlling terminal to push input into.
    ok = ok && posix_spawnattr_setflags(&r.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no signal blocked and default handling, whatever the calling thread
    // had blocked or the program ignored.
    ok = ok && posix_spawnattr_setsigmask(&r.attributes, &none) == 0 && posix_spawnattr_setsigdefault(&r.attributes, &all) == 0;
    if (!ok) return -1;
    CStrings argv(QStringList{QString::fromLatin1(bwrapPath)} + args);
    CStrings envp(environment);
    pid_t pid = 0;
    if (posix_spawn(&pid, bwrapPath, &r.actions, &r.attributes, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Waits until the sandbox exits (`exited`, its pidfd), the job folder reports
// a change (`changes`, an inotify descriptor, or -1 when none could be set
// up) or `deadline` passes. Without a folder watch the output size is looked
// at every 100 ms instead.
void waitForChange(int exited, int changes, std::chrono::steady_clock::time_point deadline) {
    // For poll, -1 means no limit.
    int timeoutMs = -1;
    if (deadline != std::chrono::steady_clock::time_point::max()) {
        // Rounding up turns 0.4 ms into 1 ms, where rounding down would give 0 and make the caller
        // spin until the deadline. A passed deadline gives 0. Longer waits are cut to 60 s slices,
        // which is harmless because the caller loops and computes the rest anew.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    // An unlimited wait or one of 5000 ms becomes 100 ms, while one of 40 ms stays as it is.
    if (changes < 0) timeoutMs = timeoutMs < 0 ? 100 : std::min(timeoutMs, 100);
    struct pollfd watched[2] = {{exited, POLLIN, 0}, {changes, POLLIN, 0}};
    if (::poll(watched, changes >= 0 ? 2 : 1, timeoutMs) > 0 && changes >= 0 && (watched[1].revents & POLLIN) != 0) {
        char events[4096];
        // Empties the queue, since unread events would make the next poll return at once. The
        // descriptor is non-blocking, so the last read fails instead of waiting.
        while (::read(changes, events, sizeof events) > 0) {}
    }
}

// Folds a raw wait status into one number as shells do. Exit code 3 arrives as 0x0300 and gives 3;
// death by signal 9 arrives as 9 and gives 137.
int statusOf(int raw) {
    if ((raw & 0x7F) != 0) return (raw & 0x7F) | 0x80;
    return (raw >> 8) & 0xFF;
}

} // namespace

// Held by shared pointer, so it stays valid for the worker and the stop callback independently of
// the process object. Nothing here resets `cancelled`: a run started after a cancelled one on the
// same object ends with CancelledError too.
struct LocalWhisperProcess::State {
    std::mutex lock;
    pid_t child = 0;
    bool cancelled = false;
};

LocalWhisperProcess::LocalWhisperProcess() : m_state(std::make_shared<State>()) {}
LocalWhisperProcess::~LocalWhisperProcess() = default;

QString LocalWhisperProcess::sandboxTool() { return QString::fromLatin1(bwrapPath); }

bool LocalWhisperProcess::sandboxAvailable() {
    // The probe runs once per process and its answer is kept, so a change to the system's sandbox
    // support is noticed only after a restart. It starts /usr/bin/true in the same base sandbox,
    // because an executable bwrap may still be refused the namespaces it needs.
    static const bool available = [] {
        if (::access(bwrapPath, X_OK) != 0) return false;
        const QString folder = QStringLiteral("/");
        const pid_t pid = spawnSandbox(sandboxBase(folder)
                                           + QStringList{QStringLiteral("--remount-ro"), QStringLiteral("/"),
                                                         QStringLiteral("--"), QStringLiteral("/usr/bin/true")},
                                       environmentFor(folder), folder, -1);
        if (pid <= 0) return false;
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0) {
            if (errno != EINTR) return false;
        }
        return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
    }();
    return available;
}

// The blocking part captures its parameters by value and runs on a pool thread, while the
// coroutine frame keeps the stop callback registered until that part is done.
QCoro::Task<> LocalWhisperProcess::run(LocalWhisperHelper helper, QStringList arguments, QString directory,
                                       std::chrono::milliseconds timeout, QString outputFile, QStringList readOnlyFiles,
                                       std::stop_token stop) {
    const std::shared_ptr<State> state = m_state;
    // If the stop was already requested, the callback runs right here, and the worker then finds
    // `cancelled` set before it spawns anything.
    std::stop_callback hook(stop, [state] {
        std::lock_guard lock(state->lock);
        state->cancelled = true;
        // A negative pid addresses the whole process group, whose id equals the child's pid
        // because it leads its own session. The test matters: with 0, kill would hit this
        // program's own group.
        if (state->child >= 1) ::kill(-state->child, SIGKILL);
    });

    auto blocking = [state, helper, arguments, directory, timeout, outputFile, readOnlyFiles]() -> std::exception_ptr {
        try {
            if (::access(bwrapPath, X_OK) != 0 || !sandboxAvailable()) throw LocalSpeechError(Kind::sandboxUnavailable);
            int fd = LocalWhisperHelper::openChecked(helper.executable());
            // Keep the checked descriptor clear of 0-3, which the child's file actions reuse.
            if (fd <= helperDescriptor) {
                const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
                ::close(fd);
                if (moved < 0) throw LocalSpeechError(Kind::helperUnavailable);
                fd = moved;
            }
            const files::Descriptor checked(fd);
            char resolved[PATH_MAX];
            // The directory must exist. Its link-free path is used for the bind, the working
            // directory, HOME and TMPDIR alike.
            if (!::realpath(QFile::encodeName(directory).constData(), resolved)) throw LocalSpeechError(Kind::helperUnavailable);
            const QString folder = QFile::decodeName(resolved);

            QStringList args = sandboxBase(folder);
            args << QStringLiteral("--bind") << folder << folder;
            // bwrap applies its operations in order. These binds follow the writable one, so a
            // listed file that lies inside the job folder ends up read-only.
            for (const QString& file : readOnlyFiles) args << QStringLiteral("--ro-bind") << file << file;
            // The helper that runs is the very file checked above, bound from its descriptor.
            args << QStringLiteral("--ro-bind-fd") << QString::number(helperDescriptor) << helper.executable();
            // The sandbox's own root (and the mount points made in it) read-only too: the job
            // folder stays the one place the helper can write to.
            args << QStringLiteral("--remount-ro") << QStringLiteral("/");
            // bwrap adds PWD to what it passes on; env -i leaves the helper exactly the four entries.
            args << QStringLiteral("--chdir") << folder << QStringLiteral("--") << QStringLiteral("/usr/bin/env")
                 << QStringLiteral("-i") << environmentFor(folder) << helper.executable();
            // These land behind the helper's path, after env has taken its assignments, and so
            // reach the helper as its own arguments.
            args << arguments;

            pid_t pid = 0;
            {
                // The lock covers the check, the spawn and the storing of the pid. A stop
                // therefore comes either before, and nothing is started, or after, and the
                // callback finds a pid to kill.
                std::lock_guard lock(state->lock);
                if (state->cancelled) throw CancelledError();
                pid = spawnSandbox(args, environmentFor(folder), folder, fd);
                if (pid <= 0) throw LocalSpeechError(Kind::helperUnavailable);
                state->child = pid;
            }
            // Sleeps until something happens: the sandbox exits (its pidfd turns
            // readable; a stop kills the group, so a stop wakes it too), the job
            // folder changes (the output may have grown), or the time limit.
            const files::Descriptor exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
            if (!exited.isOpen()) {
                ::kill(-pid, SIGKILL);
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
                std::lock_guard lock(state->lock);
                state->child = 0;
                throw LocalSpeechError(Kind::helperUnavailable);
            }
            const files::Descriptor changes(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
            const QByteArray watched = QFile::encodeName(outputFile);
            // The folder is watched, not the output file, because the file need not exist yet and
            // inotify cannot watch a missing path.
            const bool watching =
                changes.isOpen()
                && ::inotify_add_watch(changes.get(), QFile::encodeName(QFileInfo(outputFile).absolutePath()).constData(),
                                       IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE)
                       >= 0;
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            // A condition found in a later pass replaces the one pending from an earlier pass;
            // the group is killed on every pass until the sandbox is reaped.
            std::exception_ptr pending;
            // Each pass picks a reason to end, kills if there is one and tries to reap without
            // blocking, all under the lock; it sleeps only after releasing the lock, so a stop can
            // get in. A stop outranks the time limit, which outranks the output size.
            for (;;) {
                bool reaped = false, reapFailed = false, cancelled = false;
                int raw = 0;
                {
                    std::lock_guard lock(state->lock);
                    if (state->cancelled) {
                        pending = std::make_exception_ptr(CancelledError());
                    } else if (std::chrono::steady_clock::now() >= deadline) {
                        pending = std::make_exception_ptr(LocalSpeechError(Kind::timeout));
                    } else {
                        struct stat st {};
                        // A failing stat, as before the output is created, is no error. Exactly
                        // outputLimit bytes are still accepted.
                        if (::stat(watched.constData(), &st) == 0 && st.st_size > outputLimit)
                            pending = std::make_exception_ptr(LocalSpeechError(Kind::invalidOutput));
                    }
                    if (pending && state->child >= 1) ::kill(-state->child, SIGKILL);
                    // Reaping and clearing the pid happen under one lock, so the callback cannot
                    // signal a number the system has since given to another process.
                    const pid_t result = ::waitpid(pid, &raw, WNOHANG);
                    if (result == pid) {
                        reaped = true;
                        state->child = 0;
                    } else if (result < 0 && errno != EINTR) {
                        reapFailed = true;
                        state->child = 0;
                    }
                    cancelled = state->cancelled;
                }
                if (reaped) {
                    // The pending reason comes before the exit status. A helper killed for running
                    // too long would otherwise be reported as failed with 137 instead of as a
                    // timeout.
                    if (pending) std::rethrow_exception(pending);
                    if (cancelled) throw CancelledError();
                    const int status = statusOf(raw);
                    if (status != 0) throw LocalSpeechError::helperFailed(status);
                    return {};
                }
                // The exit status is lost here. The -1 cannot be confused with a real status,
                // which lies between 0 and 255.
                if (reapFailed) throw LocalSpeechError::helperFailed(-1);
                // Once a kill is pending the deadline is dropped. An expired one would give a zero
                // wait and a busy loop until the sandbox is gone.
                waitForChange(exited.get(), watching ? changes.get() : -1,
                              pending ? std::chrono::steady_clock::time_point::max() : deadline);
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    const std::exception_ptr failure = co_await QtConcurrent::run(blocking);
    if (failure) std::rethrow_exception(failure);
}

QString LocalWhisperProcess::readTranscript(const QString& path) {
    const auto unusable = [] { return LocalSpeechError(Kind::invalidOutput); };
    // Non-blocking: a FIFO left in the job folder must not hang the reader.
    const files::Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen()) throw unusable();
    const int fd = file.get();
    struct stat st {};
    // The checks use the open descriptor, so they apply to the file that is then read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > outputLimit) throw unusable();
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means the file became shorter than its measured size, and the result is
        // refused instead of cut off. An empty file skips the loop and yields empty text.
        if (n <= 0) throw unusable();
        filled += n;
    }
    // Stateless makes an incomplete character at the end of the data an error; otherwise the
    // decoder would keep it for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw unusable();
    return normalizedTranscript(text);
}

QString LocalWhisperProcess::normalizedTranscript(const QString& text) {
    QStringList kept;
    for (QString line : utf8::nonEmptyLines(text)) {
        // The marker is removed before trimming, so a line holding only the marker and blanks
        // disappears. The lines "[BLANK_AUDIO]", "  Hello " and "world" become "Hello world". If
        // no line is left, the result is an empty string, not an error.
        line.remove(QStringLiteral("[BLANK_AUDIO]"));
        qsizetype begin = 0, end = line.size();
        while (begin < end && (line[begin] == QLatin1Char(' ') || line[begin] == QLatin1Char('\t'))) ++begin;
        while (end > begin && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t'))) --end;
        if (end > begin) kept.append(line.mid(begin, end - begin));
    }
    return kept.join(QLatin1Char(' '));
}

} // namespace vellora
