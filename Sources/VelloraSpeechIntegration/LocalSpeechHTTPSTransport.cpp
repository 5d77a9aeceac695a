/*
 * Downloads a speech model into a partial file, resuming after the bytes that file already holds.
 * A ModelTransfer opens and checks the file, then run makes one exchange per redirect hop. During
 * an exchange, respond judges the head and receive writes the body; they leave a failure or a
 * redirect target in members that run reads afterwards. m_offset ties the steps together: it sets
 * the Range header, the write position, the body limit and the test for completion. Completion is
 * judged by length, and no checksum is computed here.
 */
#include "VelloraSpeechIntegration/LocalSpeechHTTPSTransport.h"

#include "VelloraSpeechIntegration/LocalSpeechDownloadPolicy.h"
#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/HttpExchange.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vellora {
namespace {

using Kind = LocalSpeechError::Kind;
// Hops count from 0, so a download makes at most 17 requests: the first one and 16 redirects.
constexpr int maximumHops = 16;

// One download into one partial file.
class ModelTransfer {
public:
    ModelTransfer(const LocalSpeechModel& model, const QString& partialPath, LocalSpeechModelTransport::Progress progress)
        : m_model(model), m_progress(std::move(progress)), m_path(partialPath) {
        const qsizetype slash = partialPath.lastIndexOf(QLatin1Char('/'));
        // For a file directly under the root, such as "/model", the slash is at 0 and the folder
        // is "/" instead of an empty string.
        SpeechFiles::directory(slash <= 0 ? QStringLiteral("/") : partialPath.left(slash), false);
        const QString name = SpeechFiles::lastComponent(partialPath);
        // There is no O_TRUNC because existing bytes are the resume point. O_NOFOLLOW makes the
        // open fail when the last path component is a symbolic link.
        m_fd = ::open(QFile::encodeName(partialPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) throw LocalSpeechError::unsafeFile(name);
        struct stat st {};
        // The checks run on the open descriptor, so they describe the very file that will be
        // written: a regular one, with a single link, owned by the effective user.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid())
            throw LocalSpeechError::unsafeFile(name);
        m_offset = static_cast<std::int64_t>(st.st_size);
        // More bytes than the model has cannot be a prefix of it, so nothing is kept.
        if (m_offset > m_model.bytes) startOver();
    }

    ~ModelTransfer() {
        if (m_fd < 0) return;
        // A transfer that kept no byte leaves nothing to resume from.
        if (m_offset == 0) ::unlink(QFile::encodeName(m_path).constData());
        ::fsync(m_fd);
        ::close(m_fd);
    }
    // The object owns the descriptor, and a copy would close it a second time.
    ModelTransfer(const ModelTransfer&) = delete;
    ModelTransfer& operator=(const ModelTransfer&) = delete;

    QCoro::Task<> run(const LocalSpeechTransportConfiguration& configuration, std::stop_token stop) {
        // A file that already has full length needs no request; progress is reported once so the
        // caller still sees the final count.
        if (m_offset == m_model.bytes) {
            report();
            co_return;
        }
        wait::throwIfStopped(stop);
        QElapsedTimer clock;
        clock.start();
        QUrl address = m_model.source();
        for (int hop = 0;; ++hop) {
            if (hop > maximumHops) throw LocalSpeechError(Kind::downloadRefused);
            // A target left over from the previous hop would otherwise be followed again after the
            // final answer.
            m_redirect.reset();
            // The total timeout spans all hops: with 60 s allowed and 45 s used, the next request
            // gets 15 s.
            const auto left = configuration.totalTimeout - std::chrono::milliseconds(clock.elapsed());
            if (left.count() <= 0) throw LocalSpeechError(Kind::downloadFailed);
            try {
                co_await http::exchange(request(address, configuration, left),
                                        http::Reader{[this](const http::Head& head) { return respond(head); },
                                                     [this](QByteArrayView piece) { return receive(piece); }},
                                        stop);
            } catch (const http::ExchangeError& error) {
                // The body ran past the limit given by respond, so the bytes written do not belong
                // to this model. They are dropped, and the next attempt starts from 0.
                if (error.kind() == http::ExchangeError::Kind::tooLarge) {
                    startOver();
                    throw LocalSpeechError(Kind::integrityMismatch);
                }
                ::fsync(m_fd);
                throw LocalSpeechError(Kind::downloadFailed);
            }
            // The callbacks record failures instead of throwing, so this test must come before the
            // redirect and length checks.
            if (m_failure) throw *m_failure;
            if (m_redirect) {
                address = *m_redirect;
                continue;
            }
            ::fsync(m_fd);
            // Coming before the length test, this reports a requested stop as a stop, even when
            // the file is short or just complete.
            wait::throwIfStopped(stop);
            if (m_offset == m_model.bytes) co_return;
            throw LocalSpeechError(Kind::downloadFailed);
        }
    }

private:
    http::Request request(const QUrl& address, const LocalSpeechTransportConfiguration& configuration,
                          std::chrono::milliseconds left) const {
        http::Request request;
        request.url = address.toString(QUrl::FullyEncoded);
        request.timeout = left;
        request.idleTimeout = configuration.idleTimeout;
        request.proxy = configuration.proxy;
        request.tls = configuration.ssl;
        // The body must arrive as the file's own bytes.
        request.headers.append(http::Header("Accept-Encoding", "identity"));
        // With 400 bytes kept this sends "bytes=400-". An empty file sends no Range and so expects
        // status 200.
        if (m_offset >= 1) request.headers.append(http::Header("Range", "bytes=" + QByteArray::number(m_offset) + "-"));
        return request;
    }

    void record(LocalSpeechError error) {
        // The first failure wins: on status 416 the refusal stays the reported error even if the
        // truncation after it fails too.
        if (!m_failure) m_failure = std::move(error);
    }

    void startOver() {
        if (::ftruncate(m_fd, 0) != 0) record(LocalSpeechError(Kind::downloadFailed));
        // Writes take their position from m_offset, so resetting it is enough and the descriptor
        // needs no seek.
        m_offset = 0;
    }

    void report() {
        if (m_progress) m_progress(m_offset);
    }

    // The next hop of a redirect: the raw Location resolved against the
    // address that answered (Qt's parsed header drops a relative one).
    static std::optional<QUrl> redirectTarget(const http::Head& head) {
        const auto location = head.header("location");
        if (!location || location->isEmpty()) return std::nullopt;
        const QUrl reference(QString::fromUtf8(*location), QUrl::StrictMode);
        if (!reference.isValid()) return std::nullopt;
        return head.url.resolved(reference);
    }

    // Judges the head: the bytes this answer may still bring, or none to end
    // the exchange here (a redirect to follow or a refusal recorded).
    std::optional<qint64> respond(const http::Head& head) {
        if (!LocalSpeechDownloadPolicy::allowsRedirect(head.url)) {
            record(LocalSpeechError(Kind::downloadRefused));
            return std::nullopt;
        }
        const int status = head.status;
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            const auto target = redirectTarget(head);
            if (target && target->isValid() && LocalSpeechDownloadPolicy::allowsRedirect(*target))
                m_redirect = target;
            else
                record(LocalSpeechError(Kind::downloadRefused));
            return std::nullopt;
        }
        if (status == 200) {
            // Status 200 brings the whole file even if a range was requested, so kept bytes must
            // go or the body would be appended to them.
            startOver();
            const auto length = head.contentLength();
            if (length && *length != m_model.bytes) {
                record(LocalSpeechError(Kind::integrityMismatch));
                return std::nullopt;
            }
        } else if (status == 206 && m_offset >= 1) {
            std::optional<QString> range;
            // A missing header leaves the range empty, which acceptsContentRange refuses.
            if (const auto value = head.header("content-range")) range = QString::fromLatin1(*value);
            if (!LocalSpeechDownloadPolicy::acceptsContentRange(range, m_offset, m_model.bytes)) {
                record(LocalSpeechError(Kind::downloadRefused));
                return std::nullopt;
            }
        } else {
            record(LocalSpeechError(Kind::downloadRefused));
            // The server cannot serve the requested range, so the kept bytes are dropped; keeping
            // them would repeat the same request on the next attempt.
            if (status == 416) startOver();
            return std::nullopt;
        }
        report();
        // For a model of 1000 bytes with 400 kept, the answer may bring 600 more.
        return m_model.bytes - m_offset;
    }

    bool receive(QByteArrayView piece) {
        qsizetype written = 0;
        // pwrite may take fewer bytes than offered, so the loop continues from what was written.
        while (written < piece.size()) {
            const ssize_t n = ::pwrite(m_fd, piece.data() + written, static_cast<size_t>(piece.size() - written),
                                       static_cast<off_t>(m_offset + written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Bytes written before the error still count, so the next attempt resumes right
                // after them.
                m_offset += written;
                record(LocalSpeechError(Kind::downloadFailed));
                return false;
            }
            written += n;
        }
        m_offset += written;
        report();
        return true;
    }

    LocalSpeechModel m_model;
    LocalSpeechModelTransport::Progress m_progress;
    QString m_path;
    int m_fd = -1;
    // The number of leading model bytes held in the file, and the place where the next piece goes.
    std::int64_t m_offset = 0;
    std::optional<QUrl> m_redirect;
    std::optional<LocalSpeechError> m_failure;
};

} // namespace

LocalSpeechHTTPSTransport::LocalSpeechHTTPSTransport() : m_configuration([] { return LocalSpeechTransportConfiguration{}; }) {}

LocalSpeechHTTPSTransport::LocalSpeechHTTPSTransport(Configuration configuration) : m_configuration(std::move(configuration)) {}

QCoro::Task<> LocalSpeechHTTPSTransport::download(const LocalSpeechModel& model, const QString& partialPath, Progress progress,
                                                  std::stop_token stop) {
    // The configuration is fetched anew for each download and stays fixed across its hops.
    const LocalSpeechTransportConfiguration configuration = m_configuration();
    // The caller's model is copied before the first suspension, as the reference may not outlive
    // it.
    const LocalSpeechModel record = model;
    // The transfer lives in the coroutine until run ends, which the callbacks need because they
    // hold its address. Its destructor also runs when run throws.
    auto transfer = std::make_unique<ModelTransfer>(record, partialPath, std::move(progress));
    co_await transfer->run(configuration, stop);
}

} // namespace vellora
