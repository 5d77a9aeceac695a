/*
 * Turns the notes model's state, and a few fields of its own, into the values the main window's
 * views read, and turns clicks, keys and posted commands into model calls. Getters compute their
 * answer afresh on each read, so a view updates only when the matching notify signal goes out. The
 * constructor wires the model's signals to those notify signals; a getter that starts to read
 * something new needs an entry there too. Section changes also pass through one handler, which
 * closes the account menu and remembers where settings was entered from. Toasts are timed by id,
 * so an old timer cannot remove a newer toast.
 */
#include "VelloraProduct/Window/NotesWindowView.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"
#include "VelloraProduct/Window/OnboardingStore.h"
#include "VelloraProduct/Window/TalkPanelWidth.h"
#include "VelloraProduct/Window/WorkspaceRouting.h"

#include <QAccessible>
#include <QKeySequence>
#include <QTimer>

namespace vellora {

namespace {

// A label's section is this prefix plus its name, so the label Work is the section "label:Work".
const QString labelPrefix = QStringLiteral("label:");
// How long a toast stays before its first check for removal.
constexpr int toastMilliseconds = 4000;
// How soon that check is repeated while the pointer rests on the toast.
constexpr int hoverCheckMilliseconds = 300;

} // namespace

// m_lastSection starts as the model's present section, so the first section change already has a
// true previous section to compare with.
NotesWindowView::NotesWindowView(NotesModel& model, NotesWindowFixture fixture, QObject* parent)
    : PresenterWindow(parent), m_model(model), m_fixture(std::move(fixture)), m_lastSection(model.section()) {
    // Every toast delay goes through this function. The context object matters: Qt drops a
    // single-shot timer whose context has been destroyed.
    m_schedule = [](int milliseconds, QObject* context, std::function<void()> run) {
        QTimer::singleShot(milliseconds, context, std::move(run));
    };
    m_announce = [](QAccessibleEvent& event) { QAccessible::updateAccessibility(&event); };
    // One reading supplies all the starting values below. Later getters build a new one through
    // shown().
    const ShownReadings first = shown();
    m_accountMenuOpen = first.accountMenuOpen();
    m_talkWidth = first.talkPanelWidth();
    // The first-run guide shows while its version is unfinished, once its
    // page is part of the application.
    m_onboarding = !WorkspaceComponents::url(QStringLiteral("screen.onboarding")).isEmpty() && first.onboardingUnfinished();

    // First, so that the recent notes follow a new list before any view reads them.
    observeSidebar();
    // Qt runs slots in the order they were connected. On a section change the notify signals wired
    // by these two calls therefore go out before sectionMoved() has updated the window's own
    // fields, which is why sectionMoved() signals again at its end.
    observeModel();
    connect(&model, &NotesModel::sectionChanged, this, &NotesWindowView::sectionMoved);
    connect(&model.recordingSaved(), &SavedRecordingEvents::saved, this, &NotesWindowView::recordingSaved);
    observeCommands();
    // A pinned toast is stored directly instead of through showToast(), so no timer is started for
    // it. Its action text is empty and its action does nothing.
    if (const auto& toast = first.pinnedToast()) m_toast = Toast{QUuid::createUuid(), *toast, {}, [] {}};
}

NotesWindowView::~NotesWindowView() = default;

// m_recent keeps positions in the model's note list, not notes, so it must be rebuilt whenever
// that list is replaced and before sidebarChanged makes a view read the rows.
void NotesWindowView::observeSidebar() {
    m_recent.reset(m_model.notes(), m_model.noteIndex().instants());
    connect(&m_model, &NotesModel::notesChanged, this, [this] {
        m_recent.reset(m_model.notes(), m_model.noteIndex().instants());
        Q_EMIT sidebarChanged();
    });
    // A change to one note redraws the sidebar only if the note is still in the index and m_recent
    // reports that the change matters to it.
    connect(&m_model, &NotesModel::noteChanged, this, [this](const QString& id) {
        const auto at = m_model.noteIndex().find(id);
        if (at && m_recent.changed(*at, m_model.notes(), m_model.noteIndex().instants())) Q_EMIT sidebarChanged();
    });
    // These changes alter only which rows are highlighted or which labels are listed, so the
    // recent positions stay as they are.
    for (auto signal : {&NotesModel::sectionChanged, &NotesModel::selectionChanged, &NotesModel::labelsChanged})
        connect(&m_model, signal, this, &NotesWindowView::sidebarChanged);
}

void NotesWindowView::observeModel() {
    using View = NotesWindowView;
    // Which of the window's properties each change of the model reaches;
    // the others are not read again.
    const auto reaches = [this](auto change, std::initializer_list<void (View::*)()> properties) {
        // The list is copied into a vector because the array behind an initializer_list is gone
        // once the call to reaches() ends, while the slot runs much later.
        connect(&m_model, change, this, [this, notify = std::vector(properties)] {
            for (const auto property : notify) (this->*property)();
        });
    };
    // The account state decides screen(), and presentsSheet() depends on screen(), so both must be
    // signalled together.
    reaches(&NotesModel::accountStateChanged,
            {&View::screenChanged, &View::accountChanged, &View::presentsSheetChanged, &View::chipChanged});
    reaches(&NotesModel::isLocalChanged, {&View::settingsRowsChanged, &View::detailPageChanged, &View::chipChanged});
    reaches(&NotesModel::billingChanged, {&View::accountChanged});
    reaches(&NotesModel::windowLayoutChanged, {&View::compactChanged, &View::compactKindChanged, &View::chipChanged});
    // inputBlocked() is true if either a deletion or a workspace switch is running, so both
    // signals lead to it.
    reaches(&NotesModel::deletionInFlightChanged, {&View::inputBlockedChanged});
    reaches(&NotesModel::switchingWorkspaceChanged, {&View::inputBlockedChanged});
    reaches(&NotesModel::settingsPaneChanged, {&View::settingsRowsChanged});
    reaches(&NotesModel::labelsChanged, {&View::showAllTitleChanged});
    reaches(&NotesModel::labelBusyChanged, {&View::labelBusyChanged});
    reaches(&NotesModel::selectionChanged, {&View::detailPageChanged, &View::chipChanged});
    // detailPage() asks whether the selected note has a draft, and conflict() reads its texts from
    // the draft, so a change of the drafts touches both.
    reaches(&NotesModel::draftsChanged, {&View::detailPageChanged, &View::conflictChanged});
    reaches(&NotesModel::sessionDetailIDChanged, {&View::detailPageChanged});
    reaches(&NotesModel::conflictIDChanged, {&View::conflictChanged, &View::presentsSheetChanged});
    reaches(&NotesModel::talkWorkspaceVisibleChanged, {&View::talkPanelShownChanged});
    // The landing face shows the busy flag, the message and the sign-out notice as one value, so
    // any of the three renews it whole.
    for (auto change : {&NotesModel::busyChanged, &NotesModel::messageChanged, &NotesModel::signOutNoticeChanged})
        reaches(change, {&View::landingChanged});
    // The running-session chip follows the recording and conversation models.
    connect(&m_model.voice(), &VoiceCaptureModel::changed, this, &View::chipChanged);
    connect(&m_model.talk(), &LocalTalkCoordinator::changed, this, &View::chipChanged);
    connect(&m_model.cloudTalk(), &CloudTalkModel::changed, this, &View::chipChanged);
    connect(&m_model.cloudRecord(), &CloudRecordModel::changed, this, &View::chipChanged);
}

// Each handler is tied to this window as its context and ends with its life. Conditions are tested
// when the command arrives, so a command that cannot be met is dropped and not kept for later.
void NotesWindowView::observeCommands() {
    // Credits are offered only for a confirmed session of a model that is not local; otherwise the
    // command has no effect.
    m_commands.observe(NotesWindowCommand::showAddCredits, this, [this] {
        if (!m_model.isLocal() && m_model.sessionConfirmed()) setShowingAddCredits(true);
    });
    m_commands.observe(NotesWindowCommand::showPlans, this, [this] { setShowingPlans(true); });
    // The pane is chosen before the section, so the settings page already has the right pane when
    // the section change makes it appear.
    m_commands.observe(NotesWindowCommand::showSpeechModelSettings, this, [this] {
        m_model.setSettingsPane(SettingsPane::models);
        m_model.setSection(QStringLiteral("settings"));
        m_model.setSelection(std::nullopt);
    });
    // While the model itself asks for sign-in, the sheet is not raised on top of that.
    m_commands.observe(NotesWindowCommand::showSignIn, this, [this] {
        if (m_model.showsSignIn()) return;
        setShowingSignIn(true);
    });
    // The guide would cover the whole window, so it is refused while the voice model is busy, and
    // also when its page is not part of the application.
    m_commands.observe(NotesWindowCommand::showOnboarding, this, [this] {
        if (m_model.voice().isBusy()) return;
        if (WorkspaceComponents::url(QStringLiteral("screen.onboarding")).isEmpty()) return;
        m_onboarding = true;
        Q_EMIT screenChanged();
        Q_EMIT presentsSheetChanged();
    });
    m_commands.observe(NotesWindowCommand::startTalk, this, [this] { m_model.startTalkInWorkspace(); });
}

// The guide closes even if there are no preferences to record that in; it is then simply not
// marked complete. With startSession the window only moves to the capture section, and only for a
// local model or one with a session. No recording is started here.
void NotesWindowView::finishOnboarding(bool startSession) {
    if (m_model.preferences())
        OnboardingStore(m_model.service().configuration().bundleID(), *m_model.preferences()).markComplete();
    m_onboarding = false;
    Q_EMIT screenChanged();
    Q_EMIT presentsSheetChanged();
    if (startSession && (m_model.isLocal() || m_model.session())) {
        m_model.setSection(QStringLiteral("capture"));
        m_model.setSelection(std::nullopt);
        m_model.setSessionDetailID(std::nullopt);
    }
}

// Only the first call restores the session; a view that appears again changes nothing. A later
// retry goes through tryAgain().
void NotesWindowView::appeared() {
    if (m_appeared) return;
    m_appeared = true;
    m_model.restoreSession();
}

// Runs after the model has already changed its section, so the old one is known only from
// m_lastSection. It must be read before it is overwritten.
void NotesWindowView::sectionMoved() {
    const QString previous = m_lastSection;
    const QString now = m_model.section();
    m_lastSection = now;
    m_accountMenuOpen = false;
    m_signOutRefusal.clear();
    // Only entering settings from elsewhere is remembered. Going from "notes" to "settings" stores
    // "notes" for backToApp(); a repeated "settings" must not replace it, or the way back would
    // lead to settings itself.
    if (now == QLatin1String("settings") && previous != QLatin1String("settings")) {
        m_sectionBeforeSettings = previous;
        if (previous == QLatin1String("capture") && m_model.isLocal()) m_model.setSettingsPane(SettingsPane::models);
    }
    // The fields above are all settled by now, so a view that reads back during any of these
    // signals sees the new state. Each signal stands for a value that reads the section, the menu
    // flag or the refusal text.
    Q_EMIT sectionChanged();
    Q_EMIT settingsShownChanged();
    Q_EMIT pageTitleChanged();
    Q_EMIT detailPageChanged();
    Q_EMIT talkPanelShownChanged();
    Q_EMIT chipChanged();
    Q_EMIT toastChanged();
    Q_EMIT accountMenuOpenChanged();
    Q_EMIT accountChanged();
}

// ---- Screen -------------------------------------------------------------

QString NotesWindowView::screen() const {
    // The order is the priority: the guide covers everything, then the landing page shows while
    // sign-in is needed, unless the account is pinned. The workspace is what remains.
    if (m_onboarding) return QStringLiteral("onboarding");
    if (m_model.showsSignIn() && !shown().accountPinned()) return QStringLiteral("landing");
    return QStringLiteral("workspace");
}

bool NotesWindowView::compact() const { return m_model.windowLayout().compact; }

// Empty for the full window. In the compact one, any kind other than talk counts as "record".
QString NotesWindowView::compactKind() const {
    if (!compact()) return {};
    return m_model.windowLayout().kind == CaptureKind::talk ? QStringLiteral("talk") : QStringLiteral("record");
}

bool NotesWindowView::inputBlocked() const { return m_model.deletionInFlight() || m_model.switchingWorkspace(); }

QString NotesWindowView::section() const { return m_model.section(); }

bool NotesWindowView::settingsShown() const { return m_model.section() == QLatin1String("settings"); }

// ---- Sidebar ------------------------------------------------------------

std::vector<LibraryNote> NotesWindowView::recentNotes() const {
    std::vector<LibraryNote> recent;
    // Positions beyond the end of the current list are skipped, so a list that has become shorter
    // cannot lead to a read outside it. The notes are copied out.
    for (const std::size_t at : m_recent.positions())
        if (at < m_model.notes().size()) recent.push_back(m_model.notes()[at]);
    return recent;
}

QList<DestinationRow> NotesWindowView::destinations() const {
    const auto recent = recentNotes();
    // An open note that is listed among the recent ones is highlighted there. The notes
    // destination then gives up its own highlight, so the same note is not marked in two places.
    const bool recentSelected = Sidebar::recentSelection(m_model.section(), m_model.selection(), recent).has_value();
    const auto owner = Sidebar::owning(m_model.section());
    QList<DestinationRow> rows;
    for (const auto& destination : Sidebar::destinations()) {
        bool selected = owner == destination.destination;
        if (destination.destination == SidebarDestination::notes && recentSelected) selected = false;
        rows.append({destination.title, destination.symbol, destination.section, selected});
    }
    return rows;
}

// Shows either the short or the full list, as m_labelsExpanded says. A row is selected when the
// section is exactly the prefix plus its name.
QList<LabelRow> NotesWindowView::labelRows() const {
    QList<LabelRow> rows;
    for (const auto& label : Sidebar::shownLabels(m_model.labels(), m_labelsExpanded))
        rows.append({label.name, m_model.section() == labelPrefix + label.name});
    return rows;
}

// An empty title means that there is nothing to expand and no button is needed.
QString NotesWindowView::showAllTitle() const {
    if (!Sidebar::offersShowAll(m_model.labels())) return {};
    return m_labelsExpanded ? QStringLiteral("Show Less") : QStringLiteral("Show All");
}

// With no recent note selected, the optional is empty and equals no id, so no row is marked.
QList<RecentRow> NotesWindowView::recentRows() const {
    const auto recent = recentNotes();
    const auto selected = Sidebar::recentSelection(m_model.section(), m_model.selection(), recent);
    QList<RecentRow> rows;
    for (const auto& note : recent)
        rows.append({note.id, note.title.isEmpty() ? QStringLiteral("Untitled") : note.title, selected == note.id});
    return rows;
}

QList<SettingsRow> NotesWindowView::settingsRows() const {
    // The current pane is worked out from the stored pane and the local flag, not taken directly
    // from the model, so it is judged by the same flag as the list of panes below.
    const SettingsPane current = Sidebar::currentPane(m_model.settingsPane(), m_model.isLocal());
    QList<SettingsRow> rows;
    for (const SettingsPane pane : Sidebar::availablePanes(m_model.isLocal()))
        rows.append({Sidebar::paneKey(pane), Sidebar::paneTitle(pane), Sidebar::paneSymbol(pane), pane == current});
    return rows;
}

bool NotesWindowView::labelBusy() const { return m_model.labelBusy(); }

ShownReadings NotesWindowView::shown() const { return {m_model, m_fixture}; }

bool NotesWindowView::signInGoogleHint() const { return m_model.signInGoogleHint(); }

AccountPresentation NotesWindowView::accountPresentation() const { return shown().account(); }

// Builds the whole account row and its menu as one value. The refusal text is part of it, which is
// why each change of m_signOutRefusal is followed by accountChanged.
AccountFace NotesWindowView::account() const {
    const AccountPresentation p = accountPresentation();
    QList<AccountItemRow> items;
    for (const auto item : p.items()) {
        // Only two items have trailing text: usage shows the usage figure, and settings shows its
        // shortcut in the platform's own notation, for example "Ctrl+," on Windows.
        QString trailing;
        if (item == AccountPresentation::Item::usage) trailing = p.usage;
        if (item == AccountPresentation::Item::settings)
            trailing = QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText);
        items.append({AccountPresentation::rawValue(item), AccountPresentation::title(item), AccountPresentation::symbol(item),
                      trailing, item == AccountPresentation::Item::upgrade, p.accessibilityLabel(item)});
    }
    return {p.signedIn,  p.name,          p.isPro, p.usage, items, p.rowAccessibilityLabel(), p.rowAccessibilityHint(),
            p.rowHelp(), m_signOutRefusal};
}

// Returns the key of the item that lies `offset` steps from the highlighted one, or empty text if
// there is no such item. The highlight itself is kept by the caller.
QString NotesWindowView::accountMove(const QString& highlighted, int offset) const {
    const auto next = AccountPresentation::move(accountPresentation().items(), AccountPresentation::item(highlighted), offset);
    return next ? AccountPresentation::rawValue(*next) : QString();
}

// The refusal belongs to the open menu and goes with it, so it is not shown again at the next
// opening.
void NotesWindowView::closeAccountMenu() {
    if (!m_accountMenuOpen) return;
    m_accountMenuOpen = false;
    m_signOutRefusal.clear();
    Q_EMIT accountMenuOpenChanged();
    Q_EMIT accountChanged();
}

// Does nothing only if the section is already bare. Choosing "notes" while a note is open in it
// still clears the selection and so leaves the note.
void NotesWindowView::open(const QString& section) {
    if (m_model.section() == section && !m_model.selection() && !m_model.sessionDetailID()) return;
    m_model.setSection(section);
    m_model.setSelection(std::nullopt);
    m_model.setSessionDetailID(std::nullopt);
}

// An id that is no longer in the index is ignored. The note is copied before the setters run, so
// it stays valid even if one of them changes the list. The search is cleared and the section set
// first; the note is selected last.
void NotesWindowView::openRecent(const QString& id) {
    const auto at = m_model.noteIndex().find(id);
    if (!at) return;
    const LibraryNote note = m_model.notes()[*at];
    m_model.setSearch(QString());
    m_model.setSessionDetailID(std::nullopt);
    m_model.setSection(QStringLiteral("notes"));
    m_model.select(note);
}

namespace {
// Views pass the move as a plain number. Only 0 to 3 are cast; -1 or 4 gives nothing, so no value
// outside that range reaches the enum.
std::optional<Sidebar::Move> moveOf(int move) {
    if (move < 0 || move > 3) return std::nullopt;
    return static_cast<Sidebar::Move>(move);
}
} // namespace

// Works on the labels that are shown, so the arrows pass over those hidden by the collapsed list.
// With no target the section stays.
void NotesWindowView::arrow(int move) {
    const auto m = moveOf(move);
    if (!m) return;
    const auto shown = Sidebar::shownLabels(m_model.labels(), m_labelsExpanded);
    if (const auto target = Sidebar::arrowTarget(m_model.section(), shown, *m)) open(*target);
}

// Moves among the panes from the computed current pane, and only within those the local flag
// allows.
void NotesWindowView::settingsArrow(int move) {
    const auto m = moveOf(move);
    if (!m) return;
    const SettingsPane current = Sidebar::currentPane(m_model.settingsPane(), m_model.isLocal());
    if (const auto pane = Sidebar::arrowPane(current, m_model.isLocal(), *m)) m_model.setSettingsPane(*pane);
}

void NotesWindowView::choosePane(const QString& key) {
    if (const auto pane = Sidebar::paneFromKey(key)) m_model.setSettingsPane(*pane);
}

void NotesWindowView::backToApp() { m_model.setSection(m_sectionBeforeSettings); }

// sidebarChanged is needed as well as the title's signal, since labelRows() gives a different list
// after the switch.
void NotesWindowView::toggleLabels() {
    m_labelsExpanded = !m_labelsExpanded;
    Q_EMIT showAllTitleChanged();
    Q_EMIT sidebarChanged();
}

void NotesWindowView::goTo(int position) {
    // The Go menu's rows through the keyboard, as the menu does.
    if (m_model.deletionInFlight() || m_model.switchingWorkspace() || m_model.showsSignIn()) return;
    // The index is the position: 0 opens "capture" and 3 opens "trash". The range is checked
    // before the array is read.
    static const QString sections[] = {QStringLiteral("capture"), QStringLiteral("notes"), QStringLiteral("sessions"),
                                       QStringLiteral("trash")};
    if (position < 0 || position > 3) return;
    // Posting runs the observers at once, so they have handled the return to the main window
    // before the section changes.
    if (compact()) m_commands.post(NotesWindowCommand::showMainWindow);
    m_model.setSection(sections[position]);
    m_model.setSelection(std::nullopt);
    m_model.setSessionDetailID(std::nullopt);
}

// Signed in, the click opens or closes the menu; signed out, it opens the sign-in sheet. Billing
// is loaded again only on opening, and not for a pinned account, whose readings do not come from
// the service.
void NotesWindowView::accountClicked() {
    if (accountPresentation().signedIn) {
        m_accountMenuOpen = !m_accountMenuOpen;
        m_signOutRefusal.clear();
        if (m_accountMenuOpen && !shown().accountPinned()) m_model.reloadBilling();
        Q_EMIT accountMenuOpenChanged();
        Q_EMIT accountChanged();
        return;
    }
    setShowingSignIn(true);
}

// Takes the keys that account() gave its items. A key that matches none of the branches does
// nothing.
void NotesWindowView::perform(const QString& item) {
    if (item == QLatin1String("usage") || item == QLatin1String("settings")) {
        if (item == QLatin1String("usage")) m_model.setSettingsPane(SettingsPane::usage);
        m_model.setSection(QStringLiteral("settings"));
        m_model.setSelection(std::nullopt);
    } else if (item == QLatin1String("upgrade") || item == QLatin1String("managePlan")) {
        setShowingPlans(true);
    } else if (item == QLatin1String("signOut")) {
        // A refusal is told here, in the menu the user chose from, rather
        // than left in the model's message for whichever page shows it next.
        if (const auto refusal = m_model.signOutRefusal()) {
            // signOut() is not reached in this case. The menu is set open even if choosing the
            // item had closed it, so that the reason can be read.
            m_signOutRefusal = *refusal;
            m_accountMenuOpen = true;
            Q_EMIT accountMenuOpenChanged();
            Q_EMIT accountChanged();
            return;
        }
        m_model.signOut();
    }
}

// ---- Labels -------------------------------------------------------------

void NotesWindowView::beginRename(const QString& name) {
    // No new label change may begin while the model is still busy with one.
    if (m_model.labelBusy()) return;
    // Two copies of the name are kept: m_editingLabel stays the old name, by which the model finds
    // the label, while m_labelName follows the typing.
    m_editingLabel = name;
    m_labelName = name;
    Q_EMIT editingLabelChanged();
    Q_EMIT labelNameChanged();
    Q_EMIT renameEnabledChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::beginRemove(const QString& name) {
    if (m_model.labelBusy()) return;
    m_deletingLabel = name;
    Q_EMIT deletingLabelChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::setLabelName(const QString& name) {
    if (m_labelName == name) return;
    m_labelName = name;
    Q_EMIT labelNameChanged();
    Q_EMIT renameEnabledChanged();
}

// A name of spaces only counts as empty and cannot be confirmed.
bool NotesWindowView::renameEnabled() const { return !m_labelName.trimmed().isEmpty(); }

void NotesWindowView::renameLabel() {
    if (!m_editingLabel || !renameEnabled()) return;
    // A copy, so the old name does not depend on m_editingLabel while the model handles the call.
    const QString old = *m_editingLabel;
    // The model trims the name and checks its length; the sheet closes at once.
    m_model.renameLabel(old, m_labelName);
    m_editingLabel.reset();
    Q_EMIT editingLabelChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::cancelRename() {
    m_editingLabel.reset();
    Q_EMIT editingLabelChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::removeLabel() {
    // Removal is a rename to no name: the empty optional tells the model to take the label away.
    if (m_deletingLabel) m_model.renameLabel(*m_deletingLabel, std::nullopt);
    m_deletingLabel.reset();
    Q_EMIT deletingLabelChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::cancelRemove() {
    m_deletingLabel.reset();
    Q_EMIT deletingLabelChanged();
    Q_EMIT presentsSheetChanged();
}

// ---- Sheets -------------------------------------------------------------

void NotesWindowView::setShowingPlans(bool shown) {
    // An unchanged value must not signal again, or a view bound both ways could keep setting it.
    // presentsSheetChanged follows because that flag is computed from this one. The two setters
    // below work the same way.
    if (m_showingPlans == shown) return;
    m_showingPlans = shown;
    Q_EMIT showingPlansChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::setShowingSignIn(bool shown) {
    if (m_showingSignIn == shown) return;
    m_showingSignIn = shown;
    Q_EMIT showingSignInChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::setShowingAddCredits(bool shown) {
    if (m_showingAddCredits == shown) return;
    m_showingAddCredits = shown;
    Q_EMIT showingAddCreditsChanged();
    Q_EMIT presentsSheetChanged();
}

// Offered only for a local model with an open draft of a note that is not deleted. The request
// holds the body and generation as they are now, so later typing does not alter it.
void NotesWindowView::showAssistant() {
    const auto draft = m_model.currentDraft();
    if (!m_model.isLocal() || !draft || draft->base.isDeleted()) return;
    m_assistantRequest = {true, draft->base.id, draft->body, draft->generation};
    Q_EMIT assistantRequestChanged();
    Q_EMIT presentsSheetChanged();
}

void NotesWindowView::dismissAssistant() {
    if (!m_assistantRequest.shown) return;
    m_assistantRequest = {};
    Q_EMIT assistantRequestChanged();
    Q_EMIT presentsSheetChanged();
}

bool NotesWindowView::presentsSheet() const {
    // The rename, remove, conflict and assistant sheets count on any screen, but plans, sign-in
    // and credits only over the workspace. With m_showingPlans set on the landing page this is
    // false, and it turns true once the workspace shows. Code that changes the screen must
    // therefore signal this property too.
    return m_editingLabel || m_deletingLabel || m_model.conflictID() || m_assistantRequest.shown
           || ((m_showingPlans || m_showingSignIn || m_showingAddCredits) && screen() == QLatin1String("workspace"));
}

ConflictFace NotesWindowView::conflict() const {
    // There are three outcomes: no conflict id gives an empty face; an id whose draft or conflict
    // is gone gives a sheet without versions; otherwise both versions are filled in.
    const auto& id = m_model.conflictID();
    if (!id) return {};
    ConflictFace sheet;
    sheet.shown = true;
    const auto found = m_model.drafts().find(*id);
    if (found == m_model.drafts().end() || !found->second.conflict) return sheet;
    const NoteDraft& draft = found->second;
    const notes::Note& saved = *draft.conflict;
    const auto titled = [](const QString& title) { return title.isEmpty() ? QStringLiteral("Untitled") : title; };
    sheet.versions = true;
    sheet.draftTitle = titled(draft.title);
    sheet.draftBody = draft.body;
    sheet.savedTitle = titled(saved.title);
    sheet.savedBody = saved.bodyMarkdown;
    // The draft can be kept only while the saved note is not deleted.
    sheet.keepEnabled = !saved.deletedAt.has_value();
    return sheet;
}

// Closes the sheet by clearing the id alone; neither version is chosen.
void NotesWindowView::decideLater() { m_model.setConflictID(std::nullopt); }

void NotesWindowView::resolveConflict(bool keepDraft) {
    // Copied by value, since resolving may change the id that the model holds. The rule for
    // keeping the draft is tested again here, whatever the button showed.
    const auto id = m_model.conflictID();
    if (!id) return;
    if (keepDraft && !conflict().keepEnabled) return;
    m_model.resolveConflict(*id, keepDraft);
}

// ---- Landing ------------------------------------------------------------

LandingFace NotesWindowView::landing() const {
    // While the model is busy its message is held back, so an old error does not stand beside the
    // progress.
    return {m_model.busy(), m_model.busy() ? QString() : m_model.message(), m_model.signOutNoticeText(),
            WorkspaceComponents::url(QStringLiteral("card.signIn"))};
}

void NotesWindowView::tryAgain() { m_model.restoreSession(); }

// ---- Workspace ----------------------------------------------------------

QUrl NotesWindowView::detailPage() const {
    const QString& section = m_model.section();
    const auto& selection = m_model.selection();
    // A note can be selected before it has a draft, so the route is given both facts separately.
    const bool hasDraft = selection && m_model.drafts().count(*selection) > 0;
    const WorkspaceRoute route = WorkspaceRouting::route(
        {section, selection.has_value(), hasDraft, m_model.sessionDetailID().has_value(), m_model.isLocal()});
    return WorkspaceComponents::url(WorkspaceRouting::routeKey(route));
}

QString NotesWindowView::pageTitle() const {
    const QString& section = m_model.section();
    // The prefix is cut off for display: "label:Work" gives "Work". Sections that neither match
    // here nor belong to a destination get an empty title.
    if (section.startsWith(labelPrefix)) return section.mid(labelPrefix.size());
    if (section == QLatin1String("settings")) return QStringLiteral("Settings");
    if (section == QLatin1String("trash")) return QStringLiteral("Trash");
    if (const auto owner = Sidebar::owning(section)) return Sidebar::destination(*owner).title;
    return {};
}

// The chosen width stays in m_talkWidth and is only fitted for display. A narrow window therefore
// does not overwrite it, and it can return when there is room again.
double NotesWindowView::talkPanelWidth() const { return WorkspaceRouting::talkWidthShown(m_talkWidth, m_detailWidth); }

double NotesWindowView::talkPanelUpperBound() const { return TalkPanelWidth::range(m_detailWidth).upper; }

// Changes the width in memory only; commitTalkPanelWidth() is what stores it.
void NotesWindowView::setTalkPanelWidth(double width) {
    if (m_talkWidth == width) return;
    m_talkWidth = width;
    Q_EMIT talkPanelWidthChanged();
}

void NotesWindowView::commitTalkPanelWidth(double width) {
    TalkPanelWidth::store(width, m_model.service().configuration().bundleID(), m_model.preferences().get());
}

// The capture section never shows the panel, even if the model has it marked visible.
bool NotesWindowView::talkPanelShown() const {
    return m_model.talkWorkspaceVisible() && m_model.section() != QLatin1String("capture");
}

// The panel's shown width and its upper limit are both computed from this width, so they are
// signalled with it.
void NotesWindowView::setDetailWidth(double width) {
    if (m_detailWidth == width) return;
    m_detailWidth = width;
    Q_EMIT detailWidthChanged();
    Q_EMIT talkPanelWidthChanged();
    Q_EMIT talkPanelUpperBoundChanged();
}

QUrl NotesWindowView::componentUrl(const QString& key) const { return WorkspaceComponents::url(key); }

// ---- Chip ---------------------------------------------------------------

ChipFace NotesWindowView::chip() const {
    const auto state = shown().session();
    // The header places it only here; the compact window always shows it.
    const bool placed = compact()
                        || WorkspaceRouting::showsChip(m_model.section(), m_model.selection().has_value(), m_model.isLocal(),
                                                       shown().talk().pinned() != nullptr);
    // An empty face hides the chip. It needs a session that can be stopped as well as a place to
    // show it.
    if (!state || !state->canStop || !placed) return {};
    const bool talk = state->kind == CompactSessionState::Kind::talk;
    return {true, talk ? QStringLiteral("Talk") : QStringLiteral("Recording"), state->timer, state->live, talk};
}

void NotesWindowView::chipClicked() {
    const auto state = shown().session();
    if (!state || !state->canStop) return;
    // A conversation of a model that is not local lives in the side panel, so the click opens or
    // closes that. A recording or a local conversation goes to the capture window instead.
    if (state->kind == CompactSessionState::Kind::talk && !m_model.isLocal()) {
        m_model.setTalkUsesWorkspace(true);
        m_model.setTalkWorkspaceVisible(!m_model.talkWorkspaceVisible());
        return;
    }
    m_commands.post(NotesWindowCommand::showCapture);
}

// ---- Toast --------------------------------------------------------------

ToastFace NotesWindowView::toast() const {
    if (!m_toast) return {};
    // The last value depends on the section, so sectionMoved() signals toastChanged even though
    // the toast itself has not changed.
    return {true, m_toast->text, m_toast->action, m_model.section() == QLatin1String("capture") ? 132 : 24};
}

std::optional<QString> NotesWindowView::toastText() const {
    if (!m_toast) return std::nullopt;
    return m_toast->text;
}

void NotesWindowView::recordingSaved(SavedRecording where) {
    const QString text = QStringLiteral("Saved to Notes");
    // The action is stored in the toast and may be called later; the guarded pointer is null once
    // the window is gone, and the action then does nothing.
    QPointer<NotesWindowView> self(this);
    const auto openNote = [self, where] {
        if (self) self->openSavedNote(where);
    };
    // In the full window the user may be busy elsewhere, so the note is only offered through the
    // toast's Open action. In the compact layout the capture surface is hidden and the note opened
    // at once, so that toast has no action.
    if (m_model.windowLayout().isFull()) {
        showToast({QUuid::createUuid(), text, QStringLiteral("Open"), openNote});
    } else {
        m_model.setCaptureSurface(CaptureSurface::hidden);
        openNote();
        showToast({QUuid::createUuid(), text, QString(), [] {}});
    }
    // Qt has no announcement of its own: an alert of the toast, which is
    // named by its text, stands for it.
    if (m_announcementTarget) {
        QAccessibleEvent alert(m_announcementTarget.data(), QAccessible::Alert);
        m_announce(alert);
    }
}

void NotesWindowView::openSavedNote(SavedRecording where) {
    // Each recording model opens the note its own saved recording produced;
    // the task runs on by itself and reports through its model.
    if (where == SavedRecording::cloud)
        (void)m_model.cloudRecord().openSavedNote();
    else
        (void)m_model.voice().openSavedNote();
}

void NotesWindowView::showToast(Toast toast) {
    // The id is read before the toast is moved from. The timer needs it to recognise this toast
    // later.
    const QUuid id = toast.id;
    m_toast = std::move(toast);
    Q_EMIT toastChanged();
    // A pinned toast gets no timer and stays until it is pressed or replaced.
    if (!shown().pinnedToast()) toastTimer(id, toastMilliseconds);
}

void NotesWindowView::toastTimer(QUuid id, int milliseconds) {
    QPointer<NotesWindowView> self(this);
    m_schedule(milliseconds, this, [self, id] {
        // A replaced or removed toast's timer ends without touching the new one.
        if (!self || !self->m_toast || self->m_toast->id != id) return;
        // Hovering only puts off the removal. If the pointer rests on the toast at 4000 ms, the
        // next check comes at 4300 ms; if it has left by then, the toast goes, without a new full
        // wait.
        if (self->m_toastHovering) {
            self->toastTimer(id, hoverCheckMilliseconds);
            return;
        }
        self->m_toast.reset();
        Q_EMIT self->toastChanged();
    });
}

void NotesWindowView::toastPressed() {
    if (!m_toast) return;
    // The action is copied and the toast cleared before it runs, so a toast that the action shows
    // is not wiped out by this one's removal.
    const auto perform = m_toast->perform;
    m_toast.reset();
    Q_EMIT toastChanged();
    if (perform) perform();
}

// Only noted here; the running timer reads it when it fires, so no signal is needed.
void NotesWindowView::setToastHovering(bool hovering) { m_toastHovering = hovering; }

} // namespace vellora
