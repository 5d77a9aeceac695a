// The voice session history: the stored sessions newest first, a stored
// recording shown on the capture page, and the note it produced.
#include "VelloraProduct/Recording/VoiceCaptureModel.h"

#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Notes/NotesHost.h"
#include "VelloraProduct/Notes/VoiceWork.h"
#include "VelloraSupport/Error.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QCoro/QCoroTimer>
#include <algorithm>

namespace vellora {

namespace {

constexpr qint64 historyPage = 100;

} // namespace

// Reads the history page by page, using the last id of a page as the cursor for the next, and
// publishes only the complete, sorted list. Outside a local library the list is emptied.
QCoro::Task<> VoiceCaptureModel::refreshHistory() {
    if (!m_notes.isLocal()) {
        m_sessions.clear();
        announce();
        co_return;
    }
    // The copy can still be read after the model is gone. It is tested first after each
    // suspension, before any member is touched.
    const auto alive = m_alive;
    m_historyGeneration = QUuid::createUuid();
    const QUuid generation = m_historyGeneration;
    std::vector<VoiceSession> result;
    QString cursor;
    std::optional<QString> failure;
    for (;;) {
        std::vector<VoiceSession> page;
        try {
            LocalNotesStore& store = m_notes.localStore();
            store.open();
            page = store.voiceSessions(cursor, historyPage);
        } catch (const std::exception& error) {
            failure = sentenceOf(error);
            break;
        }
        if (page.empty()) break;
        // The cursor must be taken before the page's sessions are moved into the result, since
        // their ids are moved out with them.
        cursor = page.back().id;
        // A short page is the last one: 250 sessions come as 100, 100 and 50. With exactly 200, a
        // third, empty page ends the loop.
        const bool full = static_cast<qint64>(page.size()) >= historyPage;
        std::move(page.begin(), page.end(), std::back_inserter(result));
        if (!full) break;
        // A long history gives the interface room between pages; a newer
        // reload or a change of library ends this one without publishing.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!*alive || m_historyGeneration != generation || !m_notes.isLocal()) co_return;
    }
    // A failure drops the pages read so far and leaves the former list in place. Its sentence must
    // not replace the status of voice work that is running.
    if (failure) {
        if (!isBusy()) setStatus(*failure);
        co_return;
    }
    // Sessions created at the same moment are ordered by id, so the list keeps one order across
    // reloads.
    std::sort(result.begin(), result.end(), [](const VoiceSession& a, const VoiceSession& b) {
        if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
        return a.id > b.id;
    });
    m_sessions = std::move(result);
    announce();
}

void VoiceCaptureModel::selectSession(const VoiceSession& session) {
    if (session.mode == VoiceSessionMode::talk) {
        m_work.talk().select(session);
        return;
    }
    if (!m_notes.isLocal() || session.execution != VoiceExecution::local) return;
    // Running work keeps its selection, transcript and status; the click only brings the capture
    // page forward.
    if (isBusy()) {
        m_notes.setSection(QStringLiteral("capture"));
        return;
    }
    m_mode = VoiceSessionMode::record;
    m_selected = session;
    m_preview.clear();
    m_seconds = 0;
    // The selection is published before the transcript is read, so a failed read still leaves the
    // session selected, with the error as its status.
    announce();
    QString transcript;
    try {
        transcript = storedTranscript(session.id);
    } catch (const std::exception& error) {
        setStatus(sentenceOf(error));
        return;
    }
    setTranscript(transcript);
    // The note receipt alone decides the phase. A recording that merely waits for the speech model
    // is also shown as failed; the status sentence tells the two apart.
    setPhase(session.noteReceipt ? Phase::saved : Phase::failed);
    setAwaitingSpeechModel(!session.noteReceipt && pendingSessionIDs().contains(session.id));
    if (session.noteReceipt)
        setStatus(QStringLiteral("Note saved"));
    else if (m_awaitingSpeechModel)
        setStatus(QStringLiteral("Recording saved · It becomes a note once the speech model is downloaded"));
    else
        setStatus(QStringLiteral("Saved source available · Retry to finish transcription"));
    m_notes.setSection(QStringLiteral("capture"));
}

QCoro::Task<> VoiceCaptureModel::openSavedNote() {
    if (!m_notes.isLocal() || !m_selected || m_selected->execution != VoiceExecution::local || !m_selected->noteReceipt)
        co_return;
    // Copied before the refresh suspends, because the selection may change or be cleared
    // meanwhile.
    const QString noteID = m_selected->noteReceipt->noteID;
    const auto alive = m_alive;
    co_await m_notes.refresh();
    if (!*alive) co_return;
    for (const LibraryNote& note : m_notes.notes()) {
        if (note.id != noteID) continue;
        m_notes.setSection(note.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"));
        m_notes.select(note);
        co_return;
    }
    setStatus(QStringLiteral("The saved note is no longer in this library. Its original transcript is kept here."));
}

} // namespace vellora
