/*
 * Turns the engine's state, or a state pinned by the window, into the map, timeline and scroll key
 * a Talk panel is drawn from, and turns the panel's button keys into calls on the models.
 * refresh() takes a snapshot, passes it through TalkPanelPresentation and signals only when the
 * map or the scroll key differs from the last one published. Putting the panel on screen starts a
 * task that loads the preferences and the receipt, and taking it off cancels that task. While a
 * state is pinned, starting, undoing and opening notes are refused.
 */
#include "VelloraProduct/Talk/TalkPanelView.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/qml/Window/NotesWindowCommand.h"

#include <QVariantList>

namespace vellora {

namespace P = TalkPanelPresentation;

namespace {

// These names, like those of bodyName() and footerName(), go into the panel map as plain strings,
// so renaming one changes what the map's reader receives.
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
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new enumerator is left out of the switch.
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
    }
    return {};
}

QVariantMap receiptMap(const std::optional<P::Receipt>& receipt) {
    // Without a receipt the other keys are absent, so a reader has to test "shown" first.
    if (!receipt) return {{QStringLiteral("shown"), false}};
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("text"), receipt->text},
            {QStringLiteral("pending"), receipt->pending},
            {QStringLiteral("settling"), receipt->settling},
            {QStringLiteral("checkAgain"), receipt->checkAgain}};
}

QVariantMap panelMap(const TalkPanelSnapshot& s) {
    const P::Body body = P::body(s);
    const P::Gate gate = P::gate(s);
    const P::Footer footer = P::footer(s);
    QVariantList notices;
    for (const auto& notice : P::notices(s))
        notices.append(QVariantMap{{QStringLiteral("key"), notice.key},
                                   {QStringLiteral("warning"), notice.warning},
                                   {QStringLiteral("symbol"), notice.symbol},
                                   {QStringLiteral("message"), notice.message}});
    // The gate's title and text are passed whatever the body is, but its progress and check-again
    // flags are masked, so that neither turns on beside an introduction or a conversation.
    return {{QStringLiteral("body"), bodyName(body)},
            {QStringLiteral("gateTitle"), gate.title},
            {QStringLiteral("gateText"), gate.text},
            {QStringLiteral("gateProgress"), body == P::Body::gate && gate.progress},
            {QStringLiteral("gateCheckAgain"), body == P::Body::gate && gate.checkAgain},
            {QStringLiteral("notices"), notices},
            {QStringLiteral("introReceipt"), receiptMap(P::introductionReceipt(s))},
            {QStringLiteral("receipt"), receiptMap(P::conversationReceipt(s))},
            {QStringLiteral("undoNote"), P::showsUndoNote(s)},
            {QStringLiteral("indicator"), indicatorName(P::indicator(s))},
            {QStringLiteral("status"), s.status},
            {QStringLiteral("clock"), P::clock(s)},
            {QStringLiteral("footer"), footerName(footer.kind)},
            {QStringLiteral("footerEnabled"), footer.enabled},
            {QStringLiteral("muteLabel"), footer.muteLabel},
            {QStringLiteral("muteSymbol"), footer.muteSymbol},
            {QStringLiteral("forced"), s.forced}};
}

} // namespace

TalkPanelView::TalkPanelView(QObject* parent) : WindowView(parent) {}

TalkPanelView::~TalkPanelView() = default;

void TalkPanelView::attach() {
    if (NotesModel* model = notes()) {
        // The panel reads the engine, the recording's microphone and the Talk availability.
        follow(&model->cloudTalk(), &CloudTalkModel::changed, &TalkPanelView::refresh);
        follow(&model->voice(), &VoiceCaptureModel::changed, &TalkPanelView::refresh);
        follow(model, &NotesModel::accountStateChanged, &TalkPanelView::refresh);
        follow(model, &NotesModel::billingChanged, &TalkPanelView::refresh);
    }
    refresh();
}

const NotesWindowFixture::Talk* TalkPanelView::forced() const { return m_window ? m_window->shownTalk().pinned() : nullptr; }

TalkPanelSnapshot TalkPanelView::snapshot() const {
    NotesModel* model = notes();
    if (!model) return {};
    const ShownTalk shown = m_window->shownTalk();
    // A pinned state supplies its own phase, texts, flags, changes and receipt, and the account's
    // Talk availability is not consulted for it.
    if (const auto* talk = shown.pinned())
        return TalkPanelSnapshot::forcedBy(talk->phase, talk->timer, talk->status, talk->muted, talk->working, talk->speaking,
                                           shown.lines(), talk->changes, talk->receipt);
    return TalkPanelSnapshot::of(model->cloudTalk(), model->talkAvailability());
}

void TalkPanelView::refresh() {
    NotesModel* model = notes();
    // Nothing is published without a model; the last map and scroll key stay.
    if (!model) return;
    const TalkPanelSnapshot s = snapshot();
    const ShownTalk shown = m_window->shownTalk();
    const bool live = s.phase == CloudTalkModel::Phase::live;
    // Set on each refresh, ahead of the comparison below, because the entries are not part of what
    // is compared. The second flag is off for a pinned state, in line with undo().
    m_timeline.setEntries(shown.timeline(), {live, !shown.pinned(), true});
    QVariantMap panel = panelMap(s);
    QString key = P::scrollKey(s);
    // Many signals lead here, and one that alters nothing in the map or the scroll key ends
    // without changed(), which spares the page an update. The key is compared separately because
    // the map does not contain it.
    if (panel == m_panel && key == m_scrollKey) return;
    m_panel = std::move(panel);
    m_scrollKey = std::move(key);
    Q_EMIT changed();
}

QString TalkPanelView::microphoneFixture() const { return fixture().microphoneName(); }

bool TalkPanelView::microphoneCapturing() const {
    NotesModel* model = notes();
    // A conversation and a recording both count, as either one uses the microphone.
    return model && (model->cloudTalk().isBusy() || model->voice().isRecordingBusy());
}

void TalkPanelView::setOnScreen(bool onScreen) {
    NotesModel* model = notes();
    // A pinned state needs no stored preferences or receipt, so it is treated like a hidden panel
    // and a running task is cancelled.
    if (!onScreen || !model || forced()) {
        m_appearance.cancel();
        return;
    }
    // Repeated calls while shown keep the running task. One that is cancelled but not yet finished
    // does not count, so hiding and quickly showing the panel again starts a new task.
    if (m_appearance.isRunning() && !m_appearance.isCancelled()) return;
    // Held weakly, since the engine may be gone by the time the task runs.
    QPointer<CloudTalkModel> engine = &model->cloudTalk();
    m_appearance = TaskHandle::start([engine](std::stop_token stop) -> QCoro::Task<> {
        if (!engine) co_return;
        engine->loadPreferences();
        // A panel hidden by now gets no receipt request; the preferences are loaded in any case.
        if (stop.stop_requested()) co_return;
        co_await engine->refreshReceipt();
    });
}

// An unknown key does nothing. The results of the engine's calls are dropped here, and the panel
// follows the engine through its changed signal. A pinned state holds back only "start"; "mute"
// flips the engine's own flag, not the one a pinned state shows.
void TalkPanelView::press(const QString& key) {
    NotesModel* model = notes();
    if (!model) return;
    CloudTalkModel& engine = model->cloudTalk();
    if (key == QLatin1String("start")) {
        if (!forced()) (void)engine.start();
    } else if (key == QLatin1String("cancel") || key == QLatin1String("end")) {
        (void)engine.stop();
    } else if (key == QLatin1String("mute")) {
        (void)engine.setMuted(!engine.muted());
    } else if (key == QLatin1String("newConversation")) {
        engine.newConversation();
    } else if (key == QLatin1String("checkAvailability")) {
        (void)engine.refreshAvailability(true);
    } else if (key == QLatin1String("checkReceipt")) {
        (void)engine.refreshReceipt();
    } else if (key == QLatin1String("recordInstead")) {
        // Only switches the voice model to recording and hides the capture surface; no recording
        // is started here.
        model->voice().setMode(VoiceSessionMode::record);
        model->setCaptureSurface(CaptureSurface::hidden);
    } else if (key == QLatin1String("manageCredits")) {
        // Both commands go to this window's own command centre, so they need a window as well as a
        // model.
        if (!m_window) return;
        m_window->commands()->post(NotesWindowCommand::showPlans);
        m_window->commands()->post(NotesWindowCommand::showMainWindow);
    }
}

void TalkPanelView::undo(const QString& changeID) {
    NotesModel* model = notes();
    if (!model || forced()) return;
    CloudTalkModel& engine = model->cloudTalk();
    for (const TalkChange& change : engine.changes())
        if (change.id == changeID) {
            (void)engine.undo(change);
            // Leaves at once, because undoing may change the list under the loop. An id that is
            // not found undoes nothing.
            return;
        }
}

void TalkPanelView::open(const QString& noteID) {
    NotesModel* model = notes();
    if (!model || forced()) return;
    for (const auto& note : model->notes()) {
        if (note.id != noteID) continue;
        // Copied because changing the section or the search may replace the list that the loop's
        // reference points into.
        const notes::Note found = note;
        model->setSection(found.isDeleted() ? QStringLiteral("trash") : QStringLiteral("notes"));
        model->setSearch(QString());
        model->select(found);
        // Posted last, after the section, search and selection have been set for the note.
        if (m_window) m_window->commands()->post(NotesWindowCommand::showMainWindow);
        return;
    }
}

} // namespace vellora
