#pragma once

#include "NotesLib/ChangesPage.h"
#include "NotesLib/JSONValue.h"
#include "NotesLib/LabelMutation.h"
#include "NotesLib/LabelsPage.h"
#include "NotesLib/Note.h"
#include "NotesLib/NoteDeletion.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NotesAPIError.h"
#include "NotesLib/NotesExport.h"
#include "NotesLib/NotesPage.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace notes {

// The client of the notes service: an immutable value, copied freely and
// shared by any number of concurrent requests. Every operation sends exactly
// one bearer-authenticated JSON request through its own HTTPTransfer, keeps
// nothing afterwards, retries nothing and logs nothing.
//
// Operations run on the calling thread's event loop. They throw
// NotesAPIError (whose code, message and details never hold the bearer
// token), JSONError for a request body that cannot be encoded, or
// CancelledError once `stop` is requested: before the token is read, before
// the request is built, during the exchange (which is aborted) and after it.
class NotesClient {
public:
    // Returns the bearer token, nothing when nobody is signed in, or throws
    // when the token store cannot be read. Called once per request, possibly
    // from several requests at once.
    using Credential = std::function<std::optional<QString>()>;

    // Validates and normalises the base: "https" (or "http" to a loopback
    // host, when allowed; scheme and host compared exactly as written), a
    // host, no user, password, query or fragment, and a path ending in
    // exactly one "/". `timeout` (seconds) must be finite and above zero,
    // `maximumResponseBytes` at least 1. Throws NotesAPIError
    // "invalid_authority" otherwise.
    NotesClient(const QString& apiBase, bool allowHTTPLoopback, double timeout, qint64 maximumResponseBytes,
                Credential credential);
    // The same for a parsed URL. QUrl has already lower-cased its scheme and
    // host, so the exact-case rules apply to that form.
    NotesClient(const QUrl& apiBase, bool allowHTTPLoopback, double timeout, qint64 maximumResponseBytes, Credential credential);

    const QUrl& apiBase() const noexcept;
    double timeout() const noexcept;
    qint64 maximum() const noexcept;

    // GET notes?limit=…[&cursor=…][&include_deleted=1][&label=…][&search=…]
    QCoro::Task<NotesPage> list(qint64 limit, std::optional<QString> cursor, bool includeDeleted, std::optional<QString> label,
                                std::optional<QString> search, std::stop_token stop = {}) const;
    QCoro::Task<Note> get(QString id, std::stop_token stop = {}) const;
    QCoro::Task<Note> create(NoteInput input, std::optional<QString> idempotencyKey, std::stop_token stop = {}) const;
    QCoro::Task<Note> update(QString id, NoteInput input, std::optional<QString> idempotencyKey, std::stop_token stop = {}) const;
    // Sends {"baseRevision": n} only when a base revision is given.
    QCoro::Task<NoteDeletion> deleteNote(QString id, std::optional<qint64> baseRevision, std::optional<QString> idempotencyKey,
                                         std::stop_token stop = {}) const;
    QCoro::Task<Note> restore(QString id, std::optional<qint64> baseRevision, std::optional<QString> idempotencyKey,
                              std::stop_token stop = {}) const;
    QCoro::Task<ChangesPage> changes(std::optional<QString> cursor, qint64 limit, std::stop_token stop = {}) const;
    QCoro::Task<LabelsPage> labels(std::stop_token stop = {}) const;
    QCoro::Task<LabelMutation> renameLabel(QString name, QString to, std::optional<QString> idempotencyKey,
                                           std::stop_token stop = {}) const;
    QCoro::Task<LabelMutation> deleteLabel(QString name, std::optional<QString> idempotencyKey, std::stop_token stop = {}) const;
    QCoro::Task<NotesExport> exportNotes(std::stop_token stop = {}) const;

private:
    struct State;
    struct QueryItem {
        QString name;
        std::optional<QString> value;
    };
    struct Call {
        QByteArray method;
        QString path;
        std::optional<QByteArray> body;
        std::vector<QueryItem> query;
        std::optional<QString> idempotencyKey;
    };

    static QString segment(const QString& text);
    static std::optional<JSONValue> redact(const std::optional<JSONValue>& value, const QString& token);
    template <typename Result>
    static QCoro::Task<Result> request(std::shared_ptr<const State> state, Call call, std::stop_token stop);

    // The operations that encode a segment or a body do it inside the task,
    // so that every failure reaches the caller through co_await.
    static QCoro::Task<Note> sendGet(std::shared_ptr<const State> state, QString id, std::stop_token stop);
    static QCoro::Task<Note> sendCreate(std::shared_ptr<const State> state, NoteInput input, std::optional<QString> key,
                                        std::stop_token stop);
    static QCoro::Task<Note> sendUpdate(std::shared_ptr<const State> state, QString id, NoteInput input,
                                        std::optional<QString> key, std::stop_token stop);
    static QCoro::Task<NoteDeletion> sendDelete(std::shared_ptr<const State> state, QString id,
                                                std::optional<qint64> baseRevision, std::optional<QString> key,
                                                std::stop_token stop);
    static QCoro::Task<Note> sendRestore(std::shared_ptr<const State> state, QString id, std::optional<qint64> baseRevision,
                                         std::optional<QString> key, std::stop_token stop);
    static QCoro::Task<LabelMutation> sendRename(std::shared_ptr<const State> state, QString name, QString to,
                                                 std::optional<QString> key, std::stop_token stop);
    static QCoro::Task<LabelMutation> sendDeleteLabel(std::shared_ptr<const State> state, QString name,
                                                      std::optional<QString> key, std::stop_token stop);

    std::shared_ptr<const State> m_state;
};

} // namespace notes
