// The voice session history: the stored sessions newest first, a stored
// recording shown on the capture page, and the note it produced.
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraSupport/Error.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"

#include <algorithm>

namespace vellora {

namespace {

// Loads the stored voice sessions, shows a chosen one on the capture page and opens the note made
// from it. The coroutines copy m_alive before an await and test it first afterwards, because the
// model may be gone by then. A late result must also still match what was asked for, by
// m_historyGeneration for the list and by the id in m_selected for a transcript, or it is dropped.
constexpr qint64 historyPage = 100;

// Every stored session, read a page at a time on one connection.
std::vector<VoiceSession> storedSessions(LocalNotesStore& library) {
    std::vector<VoiceSession> result;
    QString cursor;
    for (;;) {
        std::vector<VoiceSession> page = library.voiceSessions(cursor, historyPage);
        if (page.empty()) break;
        // The last id and the size are taken before the move below empties the page's elements. A
        // short page ends the loop: 250 sessions take reads of 100, 100 and 50, while 200 take a
        // third read that comes back empty.
        cursor = page.back().id;
        const bool full = static_cast<qint64>(page.size()) >= historyPage;
        std::move(page.begin(), page.end(), std::back_inserter(result));
        if (!full) break;
    }
    return result;
}

} // namespace

QCoro::Task<> VoiceCaptureModel::refreshHistory() {
    if (!m_context.isLocal()) {
        m_sessions.clear();
        announce();
        co_return;
    }
    const auto alive = m_alive;
    // Each reload takes a fresh id, so when two overlap only the one started last publishes its
    // list or its error.
    m_historyGeneration = QUuid::createUuid();
    const QUuid generation = m_historyGeneration;
    std::vector<VoiceSession> result;
    std::optional<QString> failure;
    try {
        // After the session changes asked for before; a newer reload or a
        // change of library ends this one without publishing.
        QCoro::Task<std::vector<VoiceSession>> read =
            onOwnConnection(m_writes, m_context.localStore().directory(), storedSessions);
        result = co_await std::move(read);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    if (!*alive || m_historyGeneration != generation || !m_context.isLocal()) co_return;
    if (failure) {
        // A failed read keeps the list already shown, and its message must not replace the status
        // of work in progress.
        if (!isBusy()) setStatus(*failure);
        co_return;
    }
    // The id breaks ties between equal times, so such sessions keep the same order after each
    // reload.
    std::sort(result.begin(), result.end(), [](const VoiceSession& a, const VoiceSession& b) {
        if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        return a.id > b.id;
    });
    m_sessions = std::move(result);
    announce();
}

QCoro::Task<> VoiceCaptureModel::selectSession(VoiceSession session) {
    if (session.mode == VoiceSessionMode::talk) {
        co_await m_work.showLocalTalk(std::move(session));
        co_return;
    }
    if (!m_context.isLocal() || session.execution != VoiceExecution::local) co_return;
    if (isBusy()) {
        m_context.showSection(QStringLiteral("capture"));
        co_return;
    }
    const auto alive = m_alive;
    m_mode = VoiceSessionMode::record;
    // Set before the read, since the check after the await compares this id to see whether the
    // user has moved on.
    m_selected = session;
    m_preview.clear();
    m_seconds = 0;
    announce();
    QString transcript;
    std::optional<QString> failure;
    try {
        QCoro::Task<QString> read = storedTranscript(session.id);
        transcript = co_await std::move(read);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // A recording started or another session chosen meanwhile keeps the page.
    if (!*alive || isBusy() || !m_selected || m_selected->id != session.id) co_return;
    if (failure) {
        setStatus(*failure);
        co_return;
    }
    setTranscript(transcript);
    setPhase(session.noteReceipt ? Phase::saved : Phase::failed);
    // Waiting for the model applies only without a note: a pending id with a receipt still counts
    // as saved.
    setAwaitingSpeechModel(!session.noteReceipt && pendingSessionIDs().contains(session.id));
    if (session.noteReceipt)
        setStatus(QStringLiteral("Note saved"));
    else if (m_awaitingSpeechModel)
        setStatus(QStringLiteral("Recording saved · It becomes a note once the speech model is downloaded"));
    else
        setStatus(QStringLiteral("Saved source available · Retry to finish transcription"));
    m_context.showSection(QStringLiteral("capture"));
}

QCoro::Task<> VoiceCaptureModel::openSavedNote() {
    if (!m_context.isLocal() || !m_selected || m_selected->execution != VoiceExecution::local || !m_selected->noteReceipt)
        co_return;
    // Copied before the refresh, during which m_selected may change or be cleared.
    const QString noteID = m_selected->noteReceipt->noteID;
    const auto alive = m_alive;
    co_await m_context.refresh();
    if (!*alive) co_return;
    for (const LibraryNote& note : m_context.notes()) {
        if (note.id != noteID) continue;
        m_context.showNote(note);
        co_return;
    }
    setStatus(QStringLiteral("The saved note is no longer in this library. Its original transcript is kept here."));
}

} // namespace vellora
