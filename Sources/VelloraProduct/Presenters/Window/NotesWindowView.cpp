#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Window/OnboardingStore.h"
#include "VelloraProduct/Presenters/Window/TalkPanelWidth.h"
#include "VelloraProduct/Presenters/Window/WorkspaceRouting.h"

#include <QAccessible>
#include <QKeySequence>

namespace vellora {

namespace {

const QString labelPrefix = QStringLiteral("label:");

} // namespace

NotesWindowView::NotesWindowView(NotesModel& model, NotesWindowFixture fixture, QObject* parent)
    : PresenterWindow(parent), m_model(model), m_fixture(std::move(fixture)), m_sidebar(model, m_commands),
      m_toasts(model, ShownReadings(model, m_fixture).pinnedToast()), m_chip(model, m_fixture, m_commands), m_labels(model),
      m_sheets(model) {
    m_announce = [](QAccessibleEvent& event) { QAccessible::updateAccessibility(&event); };
    const ShownReadings first = shown();
    m_accountMenuOpen = first.accountMenuOpen();
    m_talkWidth = first.talkPanelWidth();
    // The first-run guide shows while its version is unfinished, once its
    // page is part of the application.
    m_onboarding = !WorkspaceComponents::url(QStringLiteral("screen.onboarding")).isEmpty() && first.onboardingUnfinished();

    observeParts();
    observeModel();
    connect(&model.navigation(), &WorkspaceNavigation::sectionChanged, this, &NotesWindowView::sectionMoved);
    connect(&model.recordingSaved(), &SavedRecordingEvents::saved, this, &NotesWindowView::recordingSaved);
    observeCommands();
}

NotesWindowView::~NotesWindowView() = default;

void NotesWindowView::observeParts() {
    // Each part's change reaches the window's properties it shows (the
    // sidebar and the chip are read from their presenters).
    connect(&m_toasts, &ToastPresenter::changed, this, &NotesWindowView::toastChanged);
    for (auto change : {&NotesWindowView::editingLabelChanged, &NotesWindowView::presentsSheetChanged})
        connect(&m_labels, &LabelSheetsPresenter::editingChanged, this, change);
    for (auto change : {&NotesWindowView::labelNameChanged, &NotesWindowView::renameEnabledChanged})
        connect(&m_labels, &LabelSheetsPresenter::nameChanged, this, change);
    for (auto change : {&NotesWindowView::deletingLabelChanged, &NotesWindowView::presentsSheetChanged})
        connect(&m_labels, &LabelSheetsPresenter::deletingChanged, this, change);
    const auto sheet = [this](auto change, auto property) {
        connect(&m_sheets, change, this, property);
        connect(&m_sheets, change, this, &NotesWindowView::presentsSheetChanged);
    };
    sheet(&SheetsPresenter::showingPlansChanged, &NotesWindowView::showingPlansChanged);
    sheet(&SheetsPresenter::showingSignInChanged, &NotesWindowView::showingSignInChanged);
    sheet(&SheetsPresenter::showingAddCreditsChanged, &NotesWindowView::showingAddCreditsChanged);
    sheet(&SheetsPresenter::assistantRequestChanged, &NotesWindowView::assistantRequestChanged);
}

void NotesWindowView::observeModel() {
    using View = NotesWindowView;
    // Which of the window's properties each change of the model reaches;
    // the others are not read again.
    const auto reaches = [this](const auto* sender, auto change, std::initializer_list<void (View::*)()> properties) {
        connect(sender, change, this, [this, notify = std::vector(properties)] {
            for (const auto property : notify) (this->*property)();
        });
    };
    const AccountState* account = &m_model.account();
    const WorkspaceNavigation* navigation = &m_model.navigation();
    const LibraryDrafts* library = &m_model.library();
    reaches(account, &AccountState::stateChanged, {&View::screenChanged, &View::accountChanged, &View::presentsSheetChanged});
    reaches(account, &AccountState::isLocalChanged, {&View::detailPageChanged});
    reaches(account, &AccountState::billingChanged, {&View::accountChanged});
    reaches(navigation, &WorkspaceNavigation::windowLayoutChanged, {&View::compactChanged, &View::compactKindChanged});
    reaches(&m_model, &NotesModel::deletionInFlightChanged, {&View::inputBlockedChanged});
    reaches(&m_model, &NotesModel::switchingWorkspaceChanged, {&View::inputBlockedChanged});
    reaches(&m_model, &NotesModel::labelBusyChanged, {&View::labelBusyChanged});
    reaches(navigation, &WorkspaceNavigation::selectionChanged, {&View::detailPageChanged});
    reaches(library, &LibraryDrafts::draftsChanged, {&View::detailPageChanged, &View::conflictChanged});
    reaches(navigation, &WorkspaceNavigation::sessionDetailIDChanged, {&View::detailPageChanged});
    reaches(library, &LibraryDrafts::conflictIDChanged, {&View::conflictChanged, &View::presentsSheetChanged});
    reaches(navigation, &WorkspaceNavigation::talkWorkspaceVisibleChanged, {&View::talkPanelShownChanged});
    for (auto change : {&NotesModel::busyChanged, &NotesModel::messageChanged, &NotesModel::noticeChanged})
        reaches(&m_model, change, {&View::landingChanged});
    reaches(account, &AccountState::signOutNoticeChanged, {&View::landingChanged});
}

void NotesWindowView::observeCommands() {
    m_commands.observe(NotesWindowCommand::showAddCredits, this, [this] {
        if (!m_model.isLocal() && m_model.sessionConfirmed()) setShowingAddCredits(true);
    });
    m_commands.observe(NotesWindowCommand::showPlans, this, [this] { setShowingPlans(true); });
    m_commands.observe(NotesWindowCommand::showSpeechModelSettings, this, [this] {
        m_model.navigation().setSettingsPane(SettingsPane::models);
        m_model.navigation().show(QStringLiteral("settings"), {.sessionDetail = false});
    });
    m_commands.observe(NotesWindowCommand::showSignIn, this, [this] {
        if (m_model.showsSignIn()) return;
        setShowingSignIn(true);
    });
    m_commands.observe(NotesWindowCommand::showOnboarding, this, [this] {
        if (m_model.voice().isBusy()) return;
        if (WorkspaceComponents::url(QStringLiteral("screen.onboarding")).isEmpty()) return;
        m_onboarding = true;
        Q_EMIT screenChanged();
        Q_EMIT presentsSheetChanged();
    });
    m_commands.observe(NotesWindowCommand::startTalk, this, [this] { m_model.startTalkInWorkspace(); });
}

void NotesWindowView::finishOnboarding(bool startSession) {
    if (m_model.preferences())
        OnboardingStore(m_model.service().configuration().bundleID(), *m_model.preferences()).markComplete();
    m_onboarding = false;
    Q_EMIT screenChanged();
    Q_EMIT presentsSheetChanged();
    if (startSession && (m_model.isLocal() || m_model.session())) {
        m_model.navigation().show(QStringLiteral("capture"));
    }
}

void NotesWindowView::appeared() {
    if (m_appeared) return;
    m_appeared = true;
    m_model.restoreSession();
}

void NotesWindowView::sectionMoved() {
    m_accountMenuOpen = false;
    m_signOutRefusal.clear();
    Q_EMIT sectionChanged();
    Q_EMIT settingsShownChanged();
    Q_EMIT pageTitleChanged();
    Q_EMIT detailPageChanged();
    Q_EMIT talkPanelShownChanged();
    Q_EMIT toastChanged();
    Q_EMIT accountMenuOpenChanged();
    Q_EMIT accountChanged();
}

// ---- Screen -------------------------------------------------------------

QString NotesWindowView::screen() const {
    if (m_onboarding) return QStringLiteral("onboarding");
    if (m_model.showsSignIn() && !shown().accountPinned()) return QStringLiteral("landing");
    return QStringLiteral("workspace");
}

bool NotesWindowView::compact() const { return m_model.navigation().windowLayout().compact; }

QString NotesWindowView::compactKind() const {
    if (!compact()) return {};
    return m_model.navigation().windowLayout().kind == CaptureKind::talk ? QStringLiteral("talk") : QStringLiteral("record");
}

bool NotesWindowView::inputBlocked() const { return m_model.deletionInFlight() || m_model.switchingWorkspace(); }

QString NotesWindowView::section() const { return m_model.navigation().section(); }

bool NotesWindowView::settingsShown() const { return m_model.navigation().section() == QLatin1String("settings"); }

// ---- Account ------------------------------------------------------------

bool NotesWindowView::labelBusy() const { return m_model.labelBusy(); }

ShownReadings NotesWindowView::shown() const { return {m_model, m_fixture}; }

bool NotesWindowView::signInGoogleHint() const { return m_model.signInGoogleHint(); }

AccountPresentation NotesWindowView::accountPresentation() const { return shown().account(); }

AccountFace NotesWindowView::account() const {
    const AccountPresentation p = accountPresentation();
    QList<AccountItemRow> items;
    for (const auto item : p.items()) {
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

QString NotesWindowView::accountMove(const QString& highlighted, int offset) const {
    const auto next = AccountPresentation::move(accountPresentation().items(), AccountPresentation::item(highlighted), offset);
    return next ? AccountPresentation::rawValue(*next) : QString();
}

void NotesWindowView::closeAccountMenu() {
    if (!m_accountMenuOpen) return;
    m_accountMenuOpen = false;
    m_signOutRefusal.clear();
    Q_EMIT accountMenuOpenChanged();
    Q_EMIT accountChanged();
}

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

void NotesWindowView::perform(const QString& item) {
    if (item == QLatin1String("usage") || item == QLatin1String("settings")) {
        if (item == QLatin1String("usage")) m_model.navigation().setSettingsPane(SettingsPane::usage);
        m_model.navigation().show(QStringLiteral("settings"), {.sessionDetail = false});
    } else if (item == QLatin1String("upgrade") || item == QLatin1String("managePlan")) {
        setShowingPlans(true);
    } else if (item == QLatin1String("signOut")) {
        // A refusal is told here, in the menu the user chose from, rather
        // than left in the model's message for whichever page shows it next.
        if (const auto refusal = m_model.signOutRefusal()) {
            m_signOutRefusal = *refusal;
            m_accountMenuOpen = true;
            Q_EMIT accountMenuOpenChanged();
            Q_EMIT accountChanged();
            return;
        }
        m_model.signOut();
    }
}

// ---- Sheets -------------------------------------------------------------

bool NotesWindowView::presentsSheet() const {
    return m_labels.shown() || m_model.conflictID() || m_sheets.assistantRequest().shown
           || (m_sheets.accountSheetShown() && screen() == QLatin1String("workspace"));
}

// ---- Landing ------------------------------------------------------------

LandingFace NotesWindowView::landing() const {
    const QString message = m_model.busy() ? QString() : m_model.message();
    // A deletion the service scheduled is done: there is nothing to try again.
    const auto& notice = m_model.notice();
    const bool retry = !message.isEmpty() && !(notice && notice->kind == Notice::Kind::success);
    return {m_model.busy(), message, m_model.signOutNoticeText(), retry};
}

void NotesWindowView::tryAgain() { m_model.restoreSession(); }

// ---- Workspace ----------------------------------------------------------

QString NotesWindowView::detailPage() const {
    const QString& section = m_model.navigation().section();
    const auto& selection = m_model.navigation().selection();
    const bool hasDraft = selection && m_model.drafts().count(*selection) > 0;
    const WorkspaceRoute route = WorkspaceRouting::route(
        {section, selection.has_value(), hasDraft, m_model.navigation().sessionDetailID().has_value(), m_model.isLocal()});
    return WorkspaceRouting::routeKey(route);
}

QString NotesWindowView::pageTitle() const {
    const QString& section = m_model.navigation().section();
    if (section.startsWith(labelPrefix)) return section.mid(labelPrefix.size());
    if (section == QLatin1String("settings")) return QStringLiteral("Settings");
    if (section == QLatin1String("trash")) return QStringLiteral("Trash");
    if (const auto owner = Sidebar::owning(section)) return Sidebar::destination(*owner).title;
    return {};
}

double NotesWindowView::talkPanelWidth() const { return WorkspaceRouting::talkWidthShown(m_talkWidth, m_detailWidth); }

double NotesWindowView::talkPanelUpperBound() const { return TalkPanelWidth::range(m_detailWidth).upper; }

void NotesWindowView::setTalkPanelWidth(double width) {
    if (m_talkWidth == width) return;
    m_talkWidth = width;
    Q_EMIT talkPanelWidthChanged();
}

void NotesWindowView::commitTalkPanelWidth(double width) {
    TalkPanelWidth::store(width, m_model.service().configuration().bundleID(), m_model.preferences().get());
}

bool NotesWindowView::talkPanelShown() const {
    return m_model.navigation().talkWorkspaceVisible() && m_model.navigation().section() != QLatin1String("capture");
}

void NotesWindowView::setDetailWidth(double width) {
    if (m_detailWidth == width) return;
    m_detailWidth = width;
    Q_EMIT detailWidthChanged();
    Q_EMIT talkPanelWidthChanged();
    Q_EMIT talkPanelUpperBoundChanged();
}

QUrl NotesWindowView::componentUrl(const QString& key) const { return WorkspaceComponents::url(key); }

// ---- Toast --------------------------------------------------------------

ToastFace NotesWindowView::toast() const { return m_toasts.face(); }

void NotesWindowView::recordingSaved(SavedRecording where) {
    m_toasts.recordingSaved(where);
    // Qt has no announcement of its own: an alert of the toast, which is
    // named by its text, stands for it.
    if (m_announcementTarget) {
        QAccessibleEvent alert(m_announcementTarget.data(), QAccessible::Alert);
        m_announce(alert);
    }
}

void NotesWindowView::toastPressed() { m_toasts.pressed(); }

} // namespace vellora
