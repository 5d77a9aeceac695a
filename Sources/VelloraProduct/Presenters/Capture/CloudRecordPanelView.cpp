/*
 * Feeds the cloud record panel. Each read takes the source's readings afresh, lays the window's
 * pinned stage over them if there is one, and lets CloudRecordRules decide what is shown. Actions
 * come back as string keys; press and menuAction run the same rules again and go on only when the
 * key is offered and enabled at that moment, so a late click does nothing. An accepted key becomes
 * an operation on the source, a command posted to the window or a change on the notes model.
 */
#include "VelloraProduct/Presenters/Capture/CloudRecordPanelView.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <algorithm>

namespace vellora {

using Operation = CloudRecordSource::Operation;

namespace {

// Names match one to one except idle, which the panel knows as ready. The switch has no default,
// so a compiler can warn about a phase left out; a value outside the named ones reads as ready.
CloudRecordModel::Phase phaseOf(CloudRecordStage::Phase phase) {
    switch (phase) {
    case CloudRecordStage::Phase::idle:
        return CloudRecordModel::Phase::ready;
    case CloudRecordStage::Phase::preparing:
        return CloudRecordModel::Phase::preparing;
    case CloudRecordStage::Phase::capturing:
        return CloudRecordModel::Phase::capturing;
    case CloudRecordStage::Phase::uploading:
        return CloudRecordModel::Phase::uploading;
    case CloudRecordStage::Phase::working:
        return CloudRecordModel::Phase::working;
    case CloudRecordStage::Phase::processing:
        return CloudRecordModel::Phase::processing;
    case CloudRecordStage::Phase::saved:
        return CloudRecordModel::Phase::saved;
    case CloudRecordStage::Phase::attention:
        return CloudRecordModel::Phase::attention;
    case CloudRecordStage::Phase::cancelled:
        return CloudRecordModel::Phase::cancelled;
    }
    return CloudRecordModel::Phase::ready;
}

} // namespace

CloudRecordPanelView::CloudRecordPanelView(QObject* parent) : CloudRecordPresenter(parent) {}

// Null means either no window or a window that pins nothing; both count as live. The pointer
// belongs to the window's side, so fetch it for each use and do not keep it.
const CloudRecordStage* CloudRecordPanelView::pinnedStage() const {
    return windowView() ? windowView()->shown().pinnedCloudRecord() : nullptr;
}

bool CloudRecordPanelView::fromFixture() const { return pinnedStage() != nullptr; }

// Only the stage's own fields are replaced. signedIn, history, canOpen and the rest stay as the
// source gives them, which is why the rules take the fixture flag as a separate argument.
CloudRecordReadings CloudRecordPanelView::shownReadings() const {
    CloudRecordReadings r = readings();
    const CloudRecordStage* pinned = pinnedStage();
    if (!pinned) return r;
    const CloudRecordStage& stage = *pinned;
    r.phase = phaseOf(stage.phase);
    r.timer = stage.timer;
    r.status = stage.status;
    r.levels = stage.levels;
    r.transcript = stage.transcript;
    r.provisional = stage.provisional;
    r.notesSaved = stage.notesSaved;
    return r;
}

// The face is filled by position, so this order must follow the order of its fields. Neighbouring
// flags such as busy and live could be swapped without a compile error.
CloudRecordPanelFace CloudRecordPanelView::panel() const {
    const auto r = shownReadings();
    const auto p = CloudRecordRules::panel(r, fromFixture());
    const auto steps = CloudRecordRules::steps(r.phase);
    return {p.intro,
            r.timer,
            p.status,
            p.tone,
            p.busy,
            p.live,
            {r.levels.begin(), r.levels.end()},
            p.showsWords,
            p.finalWords,
            p.partialWords,
            p.listening,
            p.showsSteps,
            {steps.begin(), steps.end()},
            {p.banners.begin(), p.banners.end()},
            p.showsChanges,
            {p.buttons.begin(), p.buttons.end()},
            p.actionRow,
            p.menuVisible,
            {p.menu.begin(), p.menu.end()}};
}

QList<CloudRecordChangeRow> CloudRecordPanelView::changes() const {
    QList<CloudRecordChangeRow> list;
    for (const auto& entry : readings().history) {
        const auto shown = CloudRecordRules::change(entry.titles, entry.createdAt, entry.undone, entry.disposition);
        list.append({entry.batchID, shown.title, shown.detail, shown.canUndo});
    }
    return list;
}

// The same two conditions under which the rules enable Open Note and the session items of the
// menu.
bool CloudRecordPanelView::undoEnabled() const {
    const auto r = readings();
    return r.canOpen && r.sessionConfirmed;
}

QString CloudRecordPanelView::microphoneFixture() const {
    return windowView() ? windowView()->shown().microphoneName() : QString();
}

void CloudRecordPanelView::stageShown() {
    if (fromFixture() || !source()) return;
    soon([this] {
        // Checked again because this runs on a later turn of the event loop, when a stage may have
        // been pinned or the source removed.
        if (fromFixture() || !source()) return;
        // The source is a parameter, not a capture: parameters are kept in the coroutine's frame,
        // while captures would die with this temporary lambda at the first suspension. History is
        // asked for only after the preferences have finished.
        [](std::shared_ptr<CloudRecordSource> source) -> QCoro::Task<> {
            QCoro::Task<> preferences = source->run(Operation::loadPreferences);
            co_await std::move(preferences);
            QCoro::Task<> history = source->run(Operation::refreshHistory);
            co_await std::move(history);
        }(sourceHandle());
    });
}

void CloudRecordPanelView::press(const QString& key) {
    const auto p = CloudRecordRules::panel(shownReadings(), fromFixture());
    const auto found = std::find_if(p.buttons.begin(), p.buttons.end(), [&](const auto& b) { return b.key == key; });
    if (found == p.buttons.end() || !found->enabled) return;
    // Handled before the fixture check, so Close also works on a fixed screen.
    if (key == QLatin1String("close")) {
        if (NotesHost* model = notes()) model->navigation().setCaptureSurface(CaptureSurface::hidden);
        return;
    }
    // A fixed screen's Stop and Open Note start nothing.
    if (fromFixture()) return;
    if (key == QLatin1String("stop"))
        start(Operation::stop);
    else if (key == QLatin1String("retrySave"))
        start(Operation::retrySaveNote);
    else if (key == QLatin1String("openNote")) {
        // The main window is asked for only once the open operation has finished. The source is
        // held by the coroutine, while the view may be gone by then, hence the QPointer. The
        // source is not null here: without one the readings are signed out, and the panel then has
        // no buttons to match.
        [](std::shared_ptr<CloudRecordSource> source, QPointer<CloudRecordPanelView> self) -> QCoro::Task<> {
            co_await source->run(Operation::openSavedNote);
            if (self) self->post(NotesWindowCommand::showMainWindow);
        }(sourceHandle(), QPointer<CloudRecordPanelView>(this));
    }
}

// Only the fallback and credits banners carry a button label; the keys of the others match nothing
// here.
void CloudRecordPanelView::bannerAction(const QString& key) {
    if (key == QLatin1String("fallback"))
        start(Operation::recordOnThisComputer);
    else if (key == QLatin1String("credits")) {
        // Where credits are added: the plans offer none.
        post(NotesWindowCommand::showAddCredits);
        // Posted second, as in signIn, so the destination has already been requested when the main
        // window is asked to show.
        post(NotesWindowCommand::showMainWindow);
    }
}

void CloudRecordPanelView::menuAction(const QString& key) {
    const auto items = CloudRecordRules::menuItems(readings());
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.key == key; });
    if (found == items.end() || !found->enabled) return;
    if (key == QLatin1String("recover"))
        start(Operation::recover);
    else if (key == QLatin1String("refresh"))
        start(Operation::refreshSelected);
    else if (key == QLatin1String("resume"))
        start(Operation::resume);
    else if (key == QLatin1String("retry"))
        start(Operation::retry);
    else if (key == QLatin1String("cancel"))
        start(Operation::cancel);
}

// The check is repeated at the moment of the call, since the session may have stopped being
// confirmed after the button was drawn.
void CloudRecordPanelView::undo(const QString& batchID) {
    if (source() && undoEnabled()) (void)source()->undo(batchID);
}

void CloudRecordPanelView::loadEarlierChanges() { start(Operation::loadEarlierChanges); }

// Goes through the notes model and needs no source, unlike the fallback banner, which runs an
// operation on the source.
void CloudRecordPanelView::recordOnThisComputer() {
    if (NotesHost* model = notes()) (void)model->useLocalLibrary();
}

void CloudRecordPanelView::signIn() {
    post(NotesWindowCommand::showSignIn);
    post(NotesWindowCommand::showMainWindow);
}

} // namespace vellora
