/*
 * Drives the conversation part of the compact window. Each change of a voice model or of the
 * window layout runs refresh, which hands the newest entries to the timeline model and emits
 * changed; QML then reads scrollKey and mute again, both computed on each call. What is displayed
 * comes from the window's shown readings, while toggleMute and undo act on the models themselves.
 * Pinned readings block both of those actions.
 */
#include "VelloraProduct/Presenters/TalkViews/CompactTalkView.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/CompactSession.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"

namespace vellora {

CompactTalkView::CompactTalkView(QObject* parent) : WindowView(parent) {}

CompactTalkView::~CompactTalkView() = default;

void CompactTalkView::attach() {
    if (NotesHost* model = notes()) {
        // The running session of any of the voice models, and the window's layout.
        follow(&model->voice(), &VoiceCaptureModel::changed, &CompactTalkView::refresh);
        follow(&model->talk(), &LocalTalkCoordinator::changed, &CompactTalkView::refresh);
        follow(&model->cloudTalk(), &CloudTalkModel::changed, &CompactTalkView::refresh);
        follow(&model->cloudRecord(), &CloudRecordModel::changed, &CompactTalkView::refresh);
        follow(&model->navigation(), &WorkspaceNavigation::windowLayoutChanged, &CompactTalkView::refresh);
    }
    refresh();
}

// Gives the pinned talk reading, or null when there is none or no window; a non-null result stops
// toggleMute and undo.
const NotesWindowFixture::Talk* CompactTalkView::forced() const { return m_window ? m_window->shown().talk().pinned() : nullptr; }

std::vector<TalkEntry> CompactTalkView::newest(std::vector<TalkEntry> entries) {
    // Of 15 entries the first 3 are erased and 12 stay. The size test is needed because with fewer
    // than 12 entries, end minus 12 would lie before the beginning.
    if (entries.size() > shownEntries) entries.erase(entries.begin(), entries.end() - shownEntries);
    return entries;
}

void CompactTalkView::refresh() {
    if (notes()) {
        const auto session = m_window->shown().session();
        const bool live = session && session->live;
        const ShownTalk shown = m_window->shown().talk();
        m_timeline.setEntries(newest(shown.timeline()), {live, !shown.pinned(), false});
    }
    Q_EMIT changed();
}

// Three lines, the last one "Hello", and no changes give "3-5-0-". The length of the last line is
// included so that text growing within one line also gives a new key, and the state so that a
// change moving on does the same.
QString CompactTalkView::scrollKey(const std::vector<TalkLine>& lines, const std::vector<TalkChange>& changes) {
    const QString lastState = changes.empty() ? QString() : TalkChange::stateName(changes.back().state);
    return QStringLiteral("%1-%2-%3-%4")
        .arg(lines.size())
        .arg(lines.empty() ? 0 : lines.back().text.size())
        .arg(changes.size())
        .arg(lastState);
}

QString CompactTalkView::scrollKey() const {
    if (!notes()) return {};
    const ShownTalk shown = m_window->shown().talk();
    return scrollKey(shown.lines(), shown.changes());
}

// The first value is true only when the compact layout shows a talk and its session is live. Label
// and symbol follow the muted state: a muted session offers "Unmute" with the slashed microphone.
MuteFace CompactTalkView::mute() const {
    NotesHost* model = notes();
    if (!model) return {};
    const auto session = m_window->shown().session();
    const WindowLayout& layout = model->navigation().windowLayout();
    const bool talkView = layout.compact && layout.kind == CaptureKind::talk;
    const bool muted = session && session->muted;
    // The same choice as in toggleMute: a running cloud conversation decides, otherwise the local
    // one. While its mute is changing, the button's enabling value is false.
    const bool changing = model->cloudTalk().isRunning() ? model->cloudTalk().changingMute() : model->talk().changingMute();
    return {talkView && session && session->live,
            muted,
            muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
            muted ? QStringLiteral("mic.slash") : QStringLiteral("mic"),
            !changing,
            QStringLiteral("Mute keeps your microphone out of the conversation; it keeps running and using credits")};
}

void CompactTalkView::toggleMute() {
    NotesHost* model = notes();
    if (!model || forced()) return;
    CloudTalkModel& cloud = model->cloudTalk();
    // The cloud conversation comes first, and the return keeps one press from also switching the
    // local one.
    if (cloud.isRunning()) {
        (void)cloud.setMuted(!cloud.muted());
        return;
    }
    LocalTalkCoordinator& local = model->talk();
    (void)local.setMuted(!local.muted());
}

// Changes are undone on the cloud conversation only; the local one is not asked.
void CompactTalkView::undo(const QString& changeID) {
    NotesHost* model = notes();
    if (!model || forced()) return;
    (void)model->cloudTalk().undoChange(changeID);
}

} // namespace vellora
