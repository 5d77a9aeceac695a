/*
 * Records crashes and hangs of the running program as small JSON files in a pending folder and
 * hands them over when asked for past reports. subscribe prepares the folder, installs the signal
 * handler and starts the watchdog; pastPayloads then reads and deletes what is waiting. The
 * handler takes its data from the global crashState, filled in before the handler is installed,
 * and formats it with Writer in stack buffers, whereas the watchdog runs on an ordinary thread and
 * can use Qt. Both write the same outer JSON layout, whose two arrays pastPayloads counts.
 */
#include "VelloraDiagnostics/LocalMetricsService.h"

#include "VelloraDiagnostics/PrivateDiagnosticsFolder.h"
#include "VelloraPlatform/BuildInfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace vellora {
namespace {

// ---- The fatal-signal handler. Everything it touches is prepared before it
// is installed; inside it only open, write, close, clock_gettime, getpid,
// sigaction and raise are called.

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t signalCount = sizeof(fatalSignals) / sizeof(fatalSignals[0]);

// Fixed storage that the signal handler can read without allocating or locking. It exists once per
// process, so one service at a time can hold the handlers. folder and metaData are filled before
// the handlers go in and must not change while they are installed.
struct CrashHandlerState {
    char folder[4096] = {};
    char metaData[1024] = {}; // "\"appBuildVersion\":…," prepared JSON members
    // Entry i belongs to fatalSignals[i]; uninstallCrashHandler relies on the same order.
    struct sigaction previous[signalCount] = {};
    // Kept after uninstalling and never freed, because the sigaltstack registration still points
    // to it.
    void* alternateStack = nullptr;
    std::atomic<bool> installed{false};
    std::atomic<bool> handling{false};
};

CrashHandlerState crashState;

// Appends to a caller's buffer without allocating. Each append stops one byte before the capacity,
// which leaves room for the terminator, so text that does not fit is cut without notice. The
// capacity must be at least 1.
class Writer {
public:
    Writer(char* buffer, size_t capacity) : m_buffer(buffer), m_capacity(capacity) {}
    void text(const char* value) {
        while (*value && m_size + 1 < m_capacity) m_buffer[m_size++] = *value++;
        m_buffer[m_size] = '\0';
    }
    // Digits are produced lowest first and then copied out backwards. number(7, 2) collects '7',
    // pads with '0' and writes "07". A 64-bit value needs at most 20 of the 24 places.
    void number(unsigned long long value, int minimumDigits = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 24);
        while (count < minimumDigits && count < 24) digits[count++] = '0';
        while (count > 0 && m_size + 1 < m_capacity) m_buffer[m_size++] = digits[--count];
        m_buffer[m_size] = '\0';
    }
    void signedNumber(long long value) {
        if (value < 0) {
            text("-");
            // Negating as unsigned also works for the lowest long long, whose positive counterpart
            // does not fit the signed type.
            number(0ull - static_cast<unsigned long long>(value));
        } else {
            number(static_cast<unsigned long long>(value));
        }
    }
    // Works like number, four bits at a time: 0x1f yields 'f', then '1', and is written as "0x1f".
    // Zero gives "0x0".
    void hex(unsigned long long value) {
        static const char digits[] = "0123456789abcdef";
        char out[16];
        int count = 0;
        do {
            out[count++] = digits[value & 0xf];
            value >>= 4;
        } while (value != 0 && count < 16);
        text("0x");
        while (count > 0 && m_size + 1 < m_capacity) m_buffer[m_size++] = out[--count];
        m_buffer[m_size] = '\0';
    }
    // ISO 8601 UTC from seconds since 1970, without the C library's time
    // functions (not async-signal-safe).
    void isoTime(long long seconds) {
        long long days = seconds / 86400;
        long long rest = seconds % 86400;
        // Division rounds toward zero, so times before 1970 leave a negative rest. Second -1 gives
        // day 0 and rest -1, corrected here to day -1 and 86399, which is 23:59:59.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        // Howard Hinnant's civil-from-days.
        days += 719468;
        // An era is 400 years or 146097 days, counted from 1 March of year 0; the shift above
        // moves the day count to that start. Subtracting 146096 makes the division round down for
        // negative days as well.
        const long long era = (days >= 0 ? days : days - 146096) / 146097;
        const long long dayOfEra = days - era * 146097;
        // The added and subtracted terms cancel the leap days, so that dividing by 365 gives a
        // year from 0 to 399. For 1970-01-01 days is 719468, era 4, dayOfEra 135080 and yearOfEra
        // 369, so year starts out as 1969.
        const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        long long year = yearOfEra + era * 400;
        const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        // Months count from March, which puts the leap day at the end of the year. In the example
        // dayOfYear is 306, monthIndex 10 and day 1, which makes month 1.
        const long long monthIndex = (5 * dayOfYear + 2) / 153;
        const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
        const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
        // January and February belong to the year that began the March before, so 1969 becomes
        // 1970 in the example.
        if (month <= 2) ++year;
        number(static_cast<unsigned long long>(year), 4);
        text("-");
        number(static_cast<unsigned long long>(month), 2);
        text("-");
        number(static_cast<unsigned long long>(day), 2);
        text("T");
        number(static_cast<unsigned long long>(rest / 3600), 2);
        text(":");
        number(static_cast<unsigned long long>(rest / 60 % 60), 2);
        text(":");
        number(static_cast<unsigned long long>(rest % 60), 2);
        text("Z");
    }
    const char* data() const { return m_buffer; }
    size_t size() const { return m_size; }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
};

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "UNKNOWN";
    }
}

// Runs inside the signal handler, so the name and the body are built in stack buffers. The path
// buffer is larger than crashState.folder by more than the longest file name needs.
void writeCrashReport(int signal, const siginfo_t* info) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = getpid();

    char path[4200];
    Writer name(path, sizeof path);
    name.text(crashState.folder);
    name.text("/crash-");
    name.number(static_cast<unsigned long long>(now.tv_sec));
    name.text("-");
    name.number(static_cast<unsigned long long>(pid));
    name.text("-");
    name.number(static_cast<unsigned long long>(signal));
    name.text(".json");

    char body[2048];
    Writer json(body, sizeof body);
    json.text("{\"crashDiagnostics\":[{\"diagnosticMetaData\":{");
    // The prepared members end with a comma, so the next member can follow directly.
    json.text(crashState.metaData);
    json.text("\"faultAddress\":\"");
    json.hex(info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0);
    json.text("\",\"pid\":");
    json.number(static_cast<unsigned long long>(pid));
    json.text(",\"signal\":");
    json.number(static_cast<unsigned long long>(signal));
    json.text(",\"signalCode\":");
    json.signedNumber(info ? info->si_code : 0);
    json.text(",\"signalName\":\"");
    json.text(signalName(signal));
    json.text("\"}}],\"hangDiagnostics\":[],\"timeStampBegin\":\"");
    json.isoTime(now.tv_sec);
    json.text("\",\"timeStampEnd\":\"");
    json.isoTime(now.tv_sec);
    json.text("\"}\n");

    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Without a file the report is given up, and onFatalSignal still goes on to let the process
    // die.
    if (fd < 0) return;
    const char* data = json.data();
    size_t left = json.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0) {
            // An interrupted write is repeated, and a short one continues with the remaining
            // bytes.
            if (errno == EINTR) continue;
            break;
        }
        data += written;
        left -= size_t(written);
    }
    close(fd);
}

// Writes the report, restores the default action and lets the signal strike again. A positive
// si_code means the kernel raised the fault, such as a bad memory access, and returning repeats
// it. abort() or kill() gives zero or less on Linux; nothing would repeat then, so the signal is
// raised by hand.
void onFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // Only the first fatal signal writes a report; a fault inside the handler
    // falls through to the default action.
    if (!crashState.handling.exchange(true)) writeCrashReport(signal, info);
    // The default action has to be back before the handler returns, or the repeated fault would
    // enter this handler again without end.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    errno = savedErrno;
    // A fault re-executes the faulting instruction on return and dies then;
    // a sent signal is raised again and delivered once the handler returns.
    if (!info || info->si_code <= 0) raise(signal);
}

// Builds the JSON members ahead of time, because QJsonDocument allocates memory and a signal
// handler must not.
void prepareMetaData() {
    QJsonObject meta{{QStringLiteral("appBuildVersion"), QString::fromUtf8(build::buildNumber)},
                     {QStringLiteral("appVersion"), QString::fromUtf8(build::version)},
                     {QStringLiteral("bundleIdentifier"), QString::fromUtf8(build::bundleIdentifier)}};
    QByteArray members = QJsonDocument(meta).toJson(QJsonDocument::Compact);
    // An object such as {"a":"b"} becomes "a":"b", with the comma kept for the member that
    // follows.
    members = members.mid(1, members.size() - 2) + ','; // without the braces
    const size_t length = std::min(size_t(members.size()), sizeof(crashState.metaData) - 1);
    std::memcpy(crashState.metaData, members.constData(), length);
    crashState.metaData[length] = '\0';
}

// Returns false, changing nothing, when handlers are already installed or the path is too long.
// The caller must then not uninstall, since the handlers in place are not its own.
bool installCrashHandler(const QString& folder) {
    if (crashState.installed.load()) return false;
    const QByteArray native = QFile::encodeName(folder);
    // A path of 4095 bytes still fits with its terminator; one of 4096 is refused.
    if (size_t(native.size()) >= sizeof(crashState.folder)) return false;
    std::memcpy(crashState.folder, native.constData(), size_t(native.size()));
    crashState.folder[native.size()] = '\0';
    prepareMetaData();

    // A stack overflow has no stack left to run the handler on.
    if (!crashState.alternateStack) {
        const size_t size = 64 * 1024;
        crashState.alternateStack = ::operator new(size);
        stack_t stack{};
        stack.ss_sp = crashState.alternateStack;
        stack.ss_size = size;
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_NODEFER is absent, so the signal stays blocked while its handler runs, and the raise in
    // onFatalSignal waits until the handler has returned.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Cleared before the handlers go in, so that a fresh installation can write a report again.
    crashState.handling.store(false);
    for (size_t i = 0; i < signalCount; ++i) sigaction(fatalSignals[i], &action, &crashState.previous[i]);
    crashState.installed.store(true);
    return true;
}

void uninstallCrashHandler() {
    // The exchange turns a repeated call into a no-op, so handlers that others have set since are
    // not overwritten.
    if (!crashState.installed.exchange(false)) return;
    for (size_t i = 0; i < signalCount; ++i) sigaction(fatalSignals[i], &crashState.previous[i], nullptr);
}

// A missing key or a value that is no array counts as 0.
int countOf(const QJsonObject& report, const QString& key) { return int(report.value(key).toArray().size()); }

} // namespace

// ---- The hang watchdog: a thread that pings the main thread's event loop.
class LocalMetricsService::Watchdog {
public:
    Watchdog(QString folder, std::chrono::milliseconds threshold) : m_folder(std::move(folder)), m_threshold(threshold) {
        // Started in the constructor body, when the members that run uses have all been
        // initialised.
        m_thread = std::thread([this] { run(); });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex, so that run cannot check the flag, miss the change and then
            // sleep through the notification. If a tick is in progress, taking the lock waits for
            // it to finish.
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    using Clock = std::chrono::steady_clock;

    void run() {
        // The default threshold of 2 s is checked every 250 ms. A threshold of 100 ms would give
        // 12 ms, so the lower bound of 20 ms applies.
        const auto interval = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(20), m_threshold / 8);
        std::unique_lock lock(m_mutex);
        // wait_for returns false on a timeout, which makes one tick, and true once m_stop is set,
        // which ends the thread without waiting out the interval.
        while (!m_wake.wait_for(lock, interval, [this] { return m_stop; })) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) continue;
            const auto now = Clock::now();
            // At most one ping is under way. A cleared flag means the event loop answered the last
            // one, so the next tick sends a new ping and allows a new report.
            if (!m_pending->load()) {
                m_pending->store(true);
                m_sentAt = now;
                m_recorded = false;
                // The flag is shared, so that a ping answered after the
                // watchdog is gone touches nothing of it.
                QMetaObject::invokeMethod(
                    app, [pending = m_pending] { pending->store(false); }, Qt::QueuedConnection);
            } else if (!m_recorded && now - m_sentAt >= m_threshold) {
                // One hang gives one report, even if writing it fails. The duration is the time
                // waited so far, not the full length of the hang: about 2000 ms at the default
                // threshold, however long the loop stays blocked.
                m_recorded = true;
                record(std::chrono::duration_cast<std::chrono::milliseconds>(now - m_sentAt));
            }
        }
    }

    void record(std::chrono::milliseconds duration) const {
        const QDateTime end = QDateTime::currentDateTimeUtc();
        // The duration comes from the steady clock, so the beginning is worked out backwards from
        // the current wall-clock time.
        const QDateTime begin = end.addMSecs(-duration.count());
        const QJsonObject meta{{QStringLiteral("appBuildVersion"), QString::fromUtf8(build::buildNumber)},
                               {QStringLiteral("appVersion"), QString::fromUtf8(build::version)},
                               {QStringLiteral("bundleIdentifier"), QString::fromUtf8(build::bundleIdentifier)},
                               {QStringLiteral("hangDurationMs"), qint64(duration.count())},
                               {QStringLiteral("pid"), qint64(::getpid())}};
        const QJsonObject report{
            {QStringLiteral("crashDiagnostics"), QJsonArray()},
            {QStringLiteral("hangDiagnostics"), QJsonArray{QJsonObject{{QStringLiteral("diagnosticMetaData"), meta}}}},
            {QStringLiteral("timeStampBegin"), begin.toString(Qt::ISODate)},
            {QStringLiteral("timeStampEnd"), end.toString(Qt::ISODate)}};
        const QString path = m_folder + QStringLiteral("/hang-") + QString::number(end.toSecsSinceEpoch()) + QLatin1Char('-')
                             + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QStringLiteral(".json");
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const QByteArray body = QJsonDocument(report).toJson(QJsonDocument::Compact);
        // A short write counts as a failure, and the file is removed so that no cut report waits
        // in the folder.
        const bool complete = ::write(fd, body.constData(), size_t(body.size())) == body.size();
        ::close(fd);
        if (!complete) ::unlink(QFile::encodeName(path).constData());
    }

    QString m_folder;
    std::chrono::milliseconds m_threshold;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::shared_ptr<std::atomic<bool>> m_pending = std::make_shared<std::atomic<bool>>(false);
    Clock::time_point m_sentAt{};
    bool m_recorded = false;
    std::thread m_thread;
};

LocalMetricsService::LocalMetricsService() : LocalMetricsService(Options{}) {}

LocalMetricsService::LocalMetricsService(Options options) : m_options(options) {}

// Only the service whose subscribe installed the handlers removes them; a second one alongside it
// leaves them alone.
LocalMetricsService::~LocalMetricsService() {
    m_watchdog.reset();
    if (m_handlersInstalled) uninstallCrashHandler();
}

void LocalMetricsService::subscribe(Delivery, const QString& payloadDirectory) {
    // Reports of this run are read at the next launch; nothing is delivered live.
    if (!m_pending.isEmpty()) return;
    const QString pending = QDir::cleanPath(payloadDirectory + QStringLiteral("/pending"));
    try {
        preparePrivateDiagnosticsFolder(pending);
    } catch (const std::exception&) {
        // m_pending stays empty here, so pastPayloads returns nothing and a later subscribe can
        // try again.
        return;
    }
    m_pending = pending;
    m_handlersInstalled = installCrashHandler(pending);
    // The watchdog runs even when the crash handlers could not be installed.
    if (m_options.hangThreshold) m_watchdog = std::make_unique<Watchdog>(pending, *m_options.hangThreshold);
}

std::vector<MetricPayload> LocalMetricsService::pastPayloads() {
    std::vector<MetricPayload> result;
    if (m_pending.isEmpty()) return result;
    QStringList names = QDir(m_pending).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString path = m_pending + QLatin1Char('/') + name;
        QFile file(path);
        MetricPayload payload;
        // The extra byte shows that a file is over the limit: it arrives with 4,194,305 bytes and
        // DiagnosticMetrics::store skips it, where a body cut at the limit would pass as whole.
        if (file.open(QIODevice::ReadOnly)) payload.json = file.read(maximumReportBytes + 1);
        file.close();
        // Removed even when it is empty or could not be opened, so that a bad file does not come
        // back at each launch.
        QFile::remove(path);
        if (payload.json.isEmpty()) continue;
        // A body that does not parse gives an empty object and counts of 0, but is still handed
        // over.
        const QJsonObject report = QJsonDocument::fromJson(payload.json).object();
        payload.crashCount = countOf(report, QStringLiteral("crashDiagnostics"));
        payload.hangCount = countOf(report, QStringLiteral("hangDiagnostics"));
        result.push_back(std::move(payload));
    }
    return result;
}

QString LocalMetricsService::pendingFolder() const { return m_pending; }

} // namespace vellora
