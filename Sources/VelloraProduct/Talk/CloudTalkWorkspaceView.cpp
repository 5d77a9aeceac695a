#include "VelloraProduct/Talk/CloudTalkWorkspaceView.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraProduct/Window/NotesWindowView.h"
#include "VelloraProduct/qml/Window/NotesWindowCommand.h"

namespace vellora {

CloudTalkWorkspaceView::CloudTalkWorkspaceView(QObject* parent) : QObject(parent) {}

CloudTalkWorkspaceView::~CloudTalkWorkspaceView() = default;

void CloudTalkWorkspaceView::setWindow(NotesWindowView* window) {
    if (m_window == window) return;
    disconnect(m_connection);
    m_window = window;
    // The window view passes on every change of the notes model and its engine.
    if (window) m_connection = connect(window, &NotesWindowView::changed, this, &CloudTalkWorkspaceView::changed);
    Q_EMIT windowChanged();
    Q_EMIT changed();
}

NotesModel* CloudTalkWorkspaceView::notes() const { return m_window ? m_window->notesModel() : nullptr; }

WorkspaceTalkSnapshot CloudTalkWorkspaceView::snapshot() const {
    WorkspaceTalkSnapshot s;
    NotesModel* model = notes();
    if (!model) return s;
    const CloudTalkModel& talk = model->cloudTalk();
    s.phase = talk.phase();
    s.status = talk.status();
    s.timer = talk.timerText();
    s.level = talk.level();
    s.muted = talk.muted();
    s.changingMute = talk.changingMute();
    s.lineCount = int(talk.lines().size());
    s.lastLineLength = talk.lines().empty() ? 0 : int(talk.lines().back().text.size());
    s.changeCount = int(talk.changes().size());
    s.reconnecting = talk.reconnecting();
    s.continuationNotice = talk.continuationNotice();
    s.expiryWarning = talk.expiryWarning();
    s.renewalProblem = talk.renewalProblem();
    s.minutesLeft = talk.minutesLeft();
    s.settlementSummary = talk.settlementSummary();
    s.pendingReceipt = talk.pendingReceipt();
    if (const auto& fixed = m_window->fixture().talk) {
        s.phase = fixed->phase;
        s.timer = fixed->timer;
        s.status = fixed->status;
        s.level = fixed->level;
        s.muted = fixed->muted;
    }
    return s;
}

QVariantMap CloudTalkWorkspaceView::button() const { return WorkspaceTalkPresentation::button(snapshot()).toMap(); }

QVariantMap CloudTalkWorkspaceView::panel() const { return WorkspaceTalkPresentation::panel(snapshot()).toMap(); }

QString CloudTalkWorkspaceView::context() const {
    NotesModel* model = notes();
    if (!model) return {};
    const std::optional<NoteDraft> draft = model->currentDraft();
    return WorkspaceTalkPresentation::context(draft ? std::optional<QString>(draft->title) : std::nullopt,
                                              model->section());
}

bool CloudTalkWorkspaceView::live() const { return snapshot().phase == CloudTalkModel::Phase::live; }

bool CloudTalkWorkspaceView::real() const { return m_window && !m_window->fixture().talk; }

QVariantList CloudTalkWorkspaceView::entries() const {
    QVariantList list;
    NotesModel* model = notes();
    if (!model) return list;
    for (const TalkEntry& entry : model->cloudTalk().timeline()) {
        QVariantMap row{{QStringLiteral("id"), entry.id()}};
        if (const TalkLine* line = entry.line()) {
            row.insert(QStringLiteral("kind"), QStringLiteral("line"));
            row.insert(QStringLiteral("speaker"), line->speaker == VoiceTranscriptSpeaker::user ? QStringLiteral("You")
                                                                                               : QStringLiteral("Vellora"));
            row.insert(QStringLiteral("text"), line->text);
        } else if (const TalkChange* change = entry.change()) {
            row.insert(QStringLiteral("kind"), QStringLiteral("change"));
            row.insert(QStringLiteral("speaker"), QString());
            row.insert(QStringLiteral("text"), change->activity());
        }
        list.append(row);
    }
    return list;
}

void CloudTalkWorkspaceView::pressButton() {
    NotesModel* model = notes();
    if (!model) return;
    if (!snapshot().busy()) {
        model->startTalkInWorkspace();
        return;
    }
    model->setTalkUsesWorkspace(true);
    model->setTalkWorkspaceVisible(!model->talkWorkspaceVisible());
}

void CloudTalkWorkspaceView::start() {
    if (NotesModel* model = notes()) model->startTalkInWorkspace();
}

void CloudTalkWorkspaceView::stop() {
    if (NotesModel* model = notes()) model->cloudTalk().stop();
}

void CloudTalkWorkspaceView::toggleMute() {
    if (NotesModel* model = notes()) {
        CloudTalkModel& talk = model->cloudTalk();
        talk.setMuted(!talk.muted());
    }
}

void CloudTalkWorkspaceView::hide() {
    if (NotesModel* model = notes()) model->setTalkWorkspaceVisible(false);
}

void CloudTalkWorkspaceView::addCredits() { NotificationCenter::defaultCenter().post(NotesWindowCommand::showAddCredits); }

void CloudTalkWorkspaceView::openNote(const QString& id) {
    NotesModel* model = notes();
    if (!model) return;
    for (const notes::Note& note : model->notes()) {
        if (note.id != id) continue;
        model->setSection(note.deletedAt ? QStringLiteral("trash") : QStringLiteral("notes"));
        model->setSearch(QString());
        model->select(note);
        return;
    }
}

} // namespace vellora
