/*
 * Carries out the session, history and undo calls of the client. Each call checks its arguments,
 * builds a path and, for a POST, a JSON body, awaits Pipeline::request for the decoded answer, and
 * then compares that answer with the request before returning it. Close-input, cancel, retry and
 * resume share one helper, since they differ only in the action name and body. Paged calls also
 * check that the returned cursor can move the caller forward. Any mismatch throws, so a caller
 * never receives a partly accepted answer.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

#include "VelloraRecordVoiceIntegration/CloudVoiceRequestRules.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <set>

namespace vellora {

using namespace cloudvoice;

namespace {

// Upper bounds on what is accepted, all inclusive. Those compared with a std::vector size are
// std::size_t and those compared with Qt sizes are qsizetype, which keeps the comparisons free of
// mixed signs.
constexpr std::size_t maximumPageSessions = 50;
constexpr std::size_t maximumSnapshotSources = 64;
constexpr qsizetype maximumSavedNotes = 16;
// Must stay in step with the limit=25 written into the path in history(); raising only that one
// would make full pages fail.
constexpr std::size_t maximumHistoryEntries = 25;
// Counted in UTF-8 bytes, not characters: a text of "é" alone takes two bytes each, so 8,192 of
// them are the most that fit.
constexpr qsizetype maximumInstructionBytes = 16'384;
constexpr qint64 maximumGeneration = 31;

const QByteArray emptyObject = QByteArrayLiteral("{}");

CloudVoiceError differentRecording() { return CloudVoiceError(QStringLiteral("The service returned a different recording.")); }

// A whole number of at least 1 written canonically: no sign, no leading zero.
bool isCanonicalPositive(const QString& text) {
    // Printing the number again and comparing exposes other spellings: "007" reads as 7 and prints
    // as "7", and "+5" prints as "5", so both are refused. "0" fails the lower bound, and a number
    // too big for qint64 gives no value at all.
    const auto value = readDecimal(text);
    return value && *value >= 1 && QString::number(*value) == text;
}

// True when key gives a different value for each item; it stops at the first repeat. An empty list
// counts as distinct.
template <typename Item, typename Key>
bool allDistinct(const std::vector<Item>& items, Key key) {
    // The call inside decltype is never evaluated, so front() is harmless on an empty vector. The
    // key type needs an ordering for std::set.
    std::set<decltype(key(items.front()))> seen;
    for (const Item& item : items)
        if (!seen.insert(key(item)).second) return false;
    return true;
}

// POST sessions/{id}/{action}; the answer must be for that session.
QCoro::Task<CloudVoiceSession> sessionAction(ClientState state, QString action, QString sessionID, QByteArray body,
                                             std::stop_token stop) {
    // The result is dropped, so this call matters only for throwing. It must come before the path
    // is built, because the identifier is pasted in without escaping.
    cloudVoiceUUID(sessionID);
    const QString path = QStringLiteral("sessions/") + sessionID + QLatin1Char('/') + action;
    const auto envelope =
        co_await Pipeline::request<CloudVoiceSessionEnvelope>(state, Call("POST", path, std::move(body), jsonTimeout), stop);
    // A well-formed answer about another session is still an error; returning it would make the
    // caller apply the wrong state.
    if (envelope.session.id != sessionID) throw differentRecording();
    co_return envelope.session;
}

} // namespace

QCoro::Task<CloudVoiceSession> CloudVoiceClient::create(QString operationID, QString language, QString instructions,
                                                        std::stop_token stop) const {
    // The shared state is copied into the coroutine before the first suspension. After a co_await
    // the client object may be gone, so code below must use this copy and not m_state.
    const ClientState state = m_state;
    cloudVoiceUUID(operationID);
    static const QStringList languages{QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("ro")};
    // Exact, case-sensitive match: "en" passes, "EN" does not. Instructions of exactly 16,384
    // bytes still pass, and an empty text is accepted.
    if (!languages.contains(language) || utf8::byteLength(instructions) > maximumInstructionBytes
        || instructions.contains(QChar(u'\0')))
        throw CloudVoiceError(
            QStringLiteral("Choose automatic, English or Romanian transcription and instructions under 16 KB."));

    json::OrderedObject body;
    body.insert(QStringLiteral("operationId"), operationID)
        .insert(QStringLiteral("mode"), QStringLiteral("record"))
        .insert(QStringLiteral("language"), language)
        .insert(QStringLiteral("instructions"), instructions);
    const auto envelope = co_await Pipeline::request<CloudVoiceSessionEnvelope>(
        state, Call("POST", QStringLiteral("sessions"), body.toJson(), jsonTimeout), stop);
    const CloudVoiceSession& session = envelope.session;
    // This identifier was chosen by the service and later calls put it into their paths, so its
    // form is checked before it is handed out.
    cloudVoiceUUID(session.id);
    // The service must echo the whole request unchanged. Even instructions altered only in white
    // space would count as a different recording.
    if (session.operationId != operationID || session.mode != QStringLiteral("record") || session.language != language
        || session.instructions != instructions)
        throw CloudVoiceError(
            QStringLiteral("The service returned a different recording. The original request can be retried safely."));
    co_return session;
}

QCoro::Task<CloudVoiceSessionPage> CloudVoiceClient::sessions(std::optional<QString> cursor, std::stop_token stop) const {
    const ClientState state = m_state;
    QString path = QStringLiteral("sessions");
    // A valid cursor needs no escaping.
    if (cursor) path += QStringLiteral("?cursor=") + cloudVoiceUUID(*cursor);
    CloudVoiceSessionPage page =
        co_await Pipeline::request<CloudVoiceSessionPage>(state, Call("GET", path, std::nullopt, jsonTimeout), stop);

    const CloudVoiceError cannotContinue(QStringLiteral("Cloud session pagination could not continue."));
    if (page.sessions.size() > maximumPageSessions
        || !allDistinct(page.sessions, [](const CloudVoiceSession& s) { return s.id; }))
        throw cannotContinue;
    // A cursor and hasMore must come together, and a page with a cursor must hold sessions. So 50
    // sessions with a cursor and hasMore true pass, while hasMore true without a cursor, or a
    // cursor on an empty page, is refused.
    if (page.cursor ? (page.sessions.empty() || !page.hasMore) : page.hasMore) throw cannotContinue;
    if (!page.cursor && page.sessions.empty()) co_return page;
    for (const CloudVoiceSession& session : page.sessions) cloudVoiceUUID(session.id);
    if (page.cursor) {
        cloudVoiceUUID(*page.cursor);
        // Getting back the cursor just sent would make a caller that follows cursors ask for the
        // same page forever.
        if (cursor && *cursor == *page.cursor) throw CloudVoiceError(QStringLiteral("Cloud session pagination repeated a page."));
    }
    co_return page;
}

QCoro::Task<CloudVoiceSnapshot> CloudVoiceClient::snapshot(QString sessionID, std::stop_token stop) const {
    const ClientState state = m_state;
    cloudVoiceUUID(sessionID);
    CloudVoiceSnapshot snapshot = co_await Pipeline::request<CloudVoiceSnapshot>(
        state, Call("GET", QStringLiteral("sessions/") + sessionID, std::nullopt, jsonTimeout), stop);

    const auto& sources = snapshot.sources;
    const bool foreignSource = std::any_of(sources.begin(), sources.end(),
                                           [&](const CloudVoiceSource& source) { return source.sessionId != sessionID; });
    // The sources and the transcript carry their own session identifiers, so matching the outer
    // session alone is not enough. Ordinals must be distinct as well as ids, or two sources would
    // claim the same place in the recording.
    if (snapshot.session.id != sessionID || sources.size() > maximumSnapshotSources || foreignSource
        || (snapshot.transcript && snapshot.transcript->sessionId != sessionID)
        || !allDistinct(sources, [](const CloudVoiceSource& s) { return s.id; })
        || !allDistinct(sources, [](const CloudVoiceSource& s) { return s.ordinal; }))
        throw CloudVoiceError(QStringLiteral("The service returned a different recording. Your source was kept."));
    for (const CloudVoiceSource& source : sources) cloudVoiceUUID(source.id);
    if (snapshot.recordResult) {
        const QStringList& notes = snapshot.recordResult->noteIDs;
        // The set drops repeats, so a smaller set reveals them: three notes with one listed twice
        // give a set of two.
        if (notes.size() > maximumSavedNotes || notes.size() != QSet<QString>(notes.begin(), notes.end()).size())
            throw CloudVoiceError(QStringLiteral("Invalid saved-note receipt."));
        for (const QString& note : notes) cloudVoiceUUID(note);
    }
    co_return snapshot;
}

QCoro::Task<CloudVoiceSession> CloudVoiceClient::closeInput(QString sessionID, std::stop_token stop) const {
    // Not a coroutine itself: it returns the helper's task directly. The helper takes its
    // arguments by value, so the state and the strings live on in its frame after this function
    // returns. The same holds for cancel and retry.
    return sessionAction(m_state, QStringLiteral("close-input"), std::move(sessionID), emptyObject, std::move(stop));
}

QCoro::Task<CloudVoiceSession> CloudVoiceClient::cancel(QString sessionID, std::stop_token stop) const {
    return sessionAction(m_state, QStringLiteral("cancel"), std::move(sessionID), emptyObject, std::move(stop));
}

QCoro::Task<CloudVoiceSession> CloudVoiceClient::retry(QString sessionID, std::stop_token stop) const {
    return sessionAction(m_state, QStringLiteral("retry"), std::move(sessionID), emptyObject, std::move(stop));
}

QCoro::Task<CloudVoiceSession> CloudVoiceClient::resume(QString sessionID, QString operationID, qint64 expectedGeneration,
                                                        std::stop_token stop) const {
    const ClientState state = m_state;
    // Only operationID is checked here; sessionAction checks sessionID before it sends anything.
    cloudVoiceUUID(operationID);
    // Both ends are allowed, so 0 and 31 pass while -1 and 32 are refused before a request is
    // made.
    if (expectedGeneration < 0 || expectedGeneration > maximumGeneration)
        throw CloudVoiceError(QStringLiteral("This recording cannot start another paid continuation."));
    json::OrderedObject body;
    body.insert(QStringLiteral("operationId"), operationID).insert(QStringLiteral("expectedGeneration"), expectedGeneration);
    co_return co_await sessionAction(state, QStringLiteral("resume"), std::move(sessionID), body.toJson(), std::move(stop));
}

QCoro::Task<CloudVoiceHistory> CloudVoiceClient::history(QString sessionID, std::optional<QString> beforeSequence,
                                                         std::stop_token stop) const {
    const ClientState state = m_state;
    cloudVoiceUUID(sessionID);
    // Besides rejecting bad cursors, this keeps the query intact: a canonical number has only
    // digits and needs no escaping.
    if (beforeSequence && !isCanonicalPositive(*beforeSequence))
        throw CloudVoiceError(QStringLiteral("Invalid voice history cursor."));
    QString path = QStringLiteral("sessions/") + sessionID + QStringLiteral("/changes?limit=25");
    if (beforeSequence) path += QStringLiteral("&beforeSequence=") + *beforeSequence;
    CloudVoiceHistory page =
        co_await Pipeline::request<CloudVoiceHistory>(state, Call("GET", path, std::nullopt, jsonTimeout), stop);

    // An undo names its session separately from the receipt it belongs to, so both are compared.
    const bool foreignEntry = std::any_of(page.data.begin(), page.data.end(), [&](const CloudVoiceHistory::Entry& entry) {
        return entry.receipt.sessionID != sessionID || (entry.undo && entry.undo->sessionID != sessionID);
    });
    if (page.data.size() > maximumHistoryEntries || foreignEntry || (page.hasMore && !page.nextCursor)
        || (page.nextCursor && (!page.hasMore || page.data.empty())))
        throw CloudVoiceError(QStringLiteral("Invalid voice history page."));
    for (const CloudVoiceHistory::Entry& entry : page.data) {
        for (const auto& change : entry.receipt.changes) cloudVoiceUUID(change.noteID);
        if (entry.undo)
            for (const auto& change : entry.undo->changes) cloudVoiceUUID(change.noteID);
    }
    if (!page.nextCursor) co_return page;
    // Both cursors are canonical by now, so comparing the texts is the same as comparing the
    // numbers. An equal cursor would fetch this page again.
    if (!isCanonicalPositive(*page.nextCursor) || (beforeSequence && *beforeSequence == *page.nextCursor))
        throw CloudVoiceError(QStringLiteral("Voice history pagination could not continue."));
    co_return page;
}

QCoro::Task<CloudVoiceUndoReceipt> CloudVoiceClient::undo(QString sessionID, QString batchID, QString operationID,
                                                          std::stop_token stop) const {
    const ClientState state = m_state;
    cloudVoiceUUID(sessionID);
    cloudVoiceUUID(operationID);
    // ASCII ranges are spelled out because QChar's own letter test also accepts letters of other
    // scripts. With this set a batch identifier cannot contain "/", "?" or "%", so it stays one
    // path segment.
    const auto isBatchCharacter = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
    };
    if (batchID.isEmpty() || batchID.size() > 128 || !std::all_of(batchID.begin(), batchID.end(), isBatchCharacter))
        throw CloudVoiceError(QStringLiteral("Invalid saved-note batch."));
    json::OrderedObject body;
    body.insert(QStringLiteral("operationId"), operationID);
    const QString path =
        QStringLiteral("sessions/") + sessionID + QStringLiteral("/changes/") + batchID + QStringLiteral("/undo");
    CloudVoiceUndoReceipt receipt =
        co_await Pipeline::request<CloudVoiceUndoReceipt>(state, Call("POST", path, body.toJson(), jsonTimeout), stop);
    // All three identifiers must match, so a receipt for another batch or another undo attempt is
    // not taken as proof that this one happened. A schemaVersion other than 1 is refused too.
    if (receipt.sessionID != sessionID || receipt.batchID != batchID || receipt.operationId != operationID
        || receipt.schemaVersion != 1)
        throw CloudVoiceError(QStringLiteral("The service returned a different undo receipt. Refresh before trying again."));
    for (const auto& change : receipt.changes) cloudVoiceUUID(change.noteID);
    co_return receipt;
}

} // namespace vellora
