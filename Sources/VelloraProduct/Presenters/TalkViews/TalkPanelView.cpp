/*
 * Connects the Talk panel to its source: it builds a snapshot, turns it into one face of plain
 * values plus the timeline entries, and passes button presses back as operations that it does not
 * await. `refresh` is where the cached face and scroll key are replaced; it runs on attach, after
 * a source is set and from the source slot's callback. A forced state from the window's fixture
 * takes the place of the source's readings and turns some of the actions off.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkPanelView.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"

namespace vellora {

namespace P = TalkPanelPresentation;

namespace {

// The enumerators reach the face as text. A value without a case gives an empty string, here and
// in the two functions below.
QString indicatorName(P::Indicator indicator) {
    switch (indicator) {
    case P::Indicator::none:
        return QStringLiteral("none");
    case P::Indicator::progress:
        return QStringLiteral("progress");
    case P::Indicator::mutedDot:
        return QStringLiteral("mutedDot");
    case P::Indicator::accentDot:
        return QStringLiteral("accentDot");
    case P::Indicator::speaking:
        return QStringLiteral("speaking");
    }
    return {};
}

QString bodyName(P::Body body) {
    switch (body) {
    case P::Body::gate:
        return QStringLiteral("gate");
    case P::Body::introduction:
        return QStringLiteral("introduction");
    case P::Body::conversation:
        return QStringLiteral("conversation");
    }
    return {};
}

QString footerName(P::Footer::Kind kind) {
    switch (kind) {
    case P::Footer::Kind::recordInstead:
        return QStringLiteral("recordInstead");
    case P::Footer::Kind::startTalking:
        return QStringLiteral("startTalking");
    case P::Footer::Kind::connecting:
        return QStringLiteral("connecting");
    case P::Footer::Kind::live:
        return QStringLiteral("live");
    case P::Footer::Kind::newConversation:
        return QStringLiteral("newConversation");
    case P::Footer::Kind::tryAgain:
        return QStringLiteral("tryAgain");
    }
    return {};
}

TalkReceiptFace receiptFace(const std::optional<P::Receipt>& receipt) {
    // No receipt becomes a default face; the leading `true` below marks one that is present.
    if (!receipt) return {};
    return {true, receipt->text, receipt->pending, receipt->settling, receipt->checkAgain};
}

TalkPanelFace panelFace(const TalkPanelSnapshot& s) {
    const P::Body body = P::body(s);
    // The gate is worked out whatever the body is, so its two flags are masked with the body
    // below. Its title and text are passed on unmasked.
    const P::Gate gate = P::gate(s);
    const P::Footer footer = P::footer(s);
    const std::vector<P::Notice> notices = P::notices(s);
    // The values are matched to the face's fields by position. Swapping two neighbours of the same
    // type, such as the two receipts, would still compile and show the wrong one.
    return {bodyName(body),
            gate.title,
            gate.text,
            body == P::Body::gate && gate.progress,
            body == P::Body::gate && gate.checkAgain,
            {notices.begin(), notices.end()},
            receiptFace(P::introductionReceipt(s)),
            receiptFace(P::conversationReceipt(s)),
            P::showsUndoNote(s),
            indicatorName(P::indicator(s)),
            s.status,
            P::clock(s),
            footerName(footer.kind),
            footer.enabled,
            footer.muteLabel,
            footer.muteSymbol,
            s.forced,
            s.phase == TalkPanelSnapshot::Phase::failed && !s.status.isEmpty()};
}

} // namespace

TalkPanelView::TalkPanelView(QObject* parent) : WindowView(parent) {}

TalkPanelView::~TalkPanelView() = default;

void TalkPanelView::attach() {
    // The slot has to follow the window's model before the refresh, which reads through it.
    m_source.follow(notes());
    refresh();
}

void TalkPanelView::setSource(std::shared_ptr<CloudTalkSource> source) {
    m_source.give(std::move(source));
    refresh();
}

// Null means real readings, either because there is no window yet or because its fixture pins no
// conversation.
const NotesWindowFixture::Talk* TalkPanelView::forced() const { return m_window ? m_window->shown().talk().pinned() : nullptr; }

TalkPanelSnapshot TalkPanelView::snapshot() const {
    // Without notes the result is the default snapshot: idle, ready and not forced.
    if (!notes()) return {};
    if (const auto* talk = forced())
        return TalkPanelSnapshot::forcedBy(talk->phase, talk->timer, talk->status, talk->muted, talk->working, talk->speaking,
                                           talk->lines(), talk->changes, talk->receipt);
    return TalkPanelSnapshot::of(m_source.readings());
}

void TalkPanelView::refresh() {
    if (!notes()) return;
    const TalkPanelSnapshot s = snapshot();
    const auto* pinned = forced();
    const bool live = s.phase == CloudTalkModel::Phase::live;
    std::vector<TalkEntry> entries;
    if (pinned) {
        entries = m_window->shown().talk().timeline();
    } else {
        const CloudTalkReadings r = m_source.readings();
        entries = CloudTalkModel::timeline(r.lines, r.changes);
    }
    // Must stay ahead of the early return below. Text can change without altering the face or the
    // scroll key, for example when the last line is replaced by one of equal length, and the
    // timeline still has to receive it.
    m_timeline.setEntries(entries, {live, !pinned, true});
    TalkPanelFace panel = panelFace(s);
    QString key = P::scrollKey(s);
    // Readings that alter neither value end here without a signal. Both are compared because a
    // last line that grows may change only the key.
    if (panel == m_panel && key == m_scrollKey) return;
    m_panel = std::move(panel);
    m_scrollKey = std::move(key);
    Q_EMIT changed();
}

QString TalkPanelView::microphoneFixture() const { return m_window ? m_window->shown().microphoneName() : QString(); }

bool TalkPanelView::microphoneCapturing() const {
    NotesHost* model = notes();
    return model && (model->cloudTalk().isBusy() || model->voice().isRecordingBusy());
}

void TalkPanelView::setOnScreen(bool onScreen) {
    const std::shared_ptr<CloudTalkSource> source = m_source.handle();
    // Going off screen cancels the task, and so does a call while the state is forced or while the
    // source or the notes are absent.
    if (!onScreen || !source || !notes() || forced()) {
        m_appearance.cancel();
        return;
    }
    // Repeated calls keep the task that is running. One that is cancelled but not yet finished
    // does not count, so leaving and coming straight back starts a new one.
    if (m_appearance.isRunning() && !m_appearance.isCancelled()) return;
    m_appearance = TaskHandle::start([source](std::stop_token stop) -> QCoro::Task<> {
        co_await source->run(CloudTalkSource::Operation::loadPreferences);
        // Cancellation takes effect between the two operations. The first is not given the stop
        // token, so it is awaited to its end before the receipt refresh is skipped.
        if (stop.stop_requested()) co_return;
        co_await source->run(CloudTalkSource::Operation::refreshReceipt);
    });
}

// An unknown key does nothing. Both the model and the source must exist, even for "recordInstead",
// which uses only the model. "mute" flips the source's current reading, not the value on the face.
void TalkPanelView::press(const QString& key) {
    NotesHost* model = notes();
    CloudTalkSource* source = m_source.get();
    if (!model || !source) return;
    using Operation = CloudTalkSource::Operation;
    if (key == QLatin1String("start")) {
        // "start" is the one key that a forced state ignores; the others still act.
        if (!forced()) (void)source->run(Operation::start);
    } else if (key == QLatin1String("cancel") || key == QLatin1String("end")) {
        (void)source->run(Operation::stop);
    } else if (key == QLatin1String("mute")) {
        (void)source->setMuted(!source->readings().muted);
    } else if (key == QLatin1String("newConversation")) {
        (void)source->run(Operation::newConversation);
    } else if (key == QLatin1String("checkAvailability")) {
        (void)source->run(Operation::checkAvailability);
    } else if (key == QLatin1String("checkReceipt")) {
        (void)source->run(Operation::refreshReceipt);
    } else if (key == QLatin1String("recordInstead")) {
        model->voice().setMode(VoiceSessionMode::record);
        model->navigation().setCaptureSurface(CaptureSurface::hidden);
    } else if (key == QLatin1String("manageCredits")) {
        if (!m_window) return;
        // Where credits are added: the plans offer none.
        m_window->post(NotesWindowCommand::showAddCredits);
        m_window->post(NotesWindowCommand::showMainWindow);
    }
}

void TalkPanelView::undo(const QString& changeID) {
    // In a forced state the changes on show come from the fixture, so their ids are not passed to
    // the source.
    if (!notes() || !m_source.get() || forced()) return;
    (void)m_source.get()->undo(changeID);
}

// An id that matches no note leaves navigation and selection as they are.
void TalkPanelView::open(const QString& noteID) {
    NotesHost* model = notes();
    if (!model || forced()) return;
    for (const auto& note : model->notes()) {
        if (note.id != noteID) continue;
        // A copy, so that the calls below do not depend on a reference into the model's list.
        const LibraryNote found = note;
        model->navigation().show(found.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"),
                                 {.selection = false, .sessionDetail = false, .search = true});
        model->select(found);
        if (m_window) m_window->post(NotesWindowCommand::showMainWindow);
        return;
    }
}

} // namespace vellora
