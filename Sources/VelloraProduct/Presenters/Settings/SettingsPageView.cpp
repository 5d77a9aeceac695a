/*
 * Backs the settings page: it mirrors stored preferences in members, derives the rest from the
 * notes model on each read, and passes the page's actions on to that model or the window.
 * Attaching to a window subscribes to the model's signals, loads the preferences and schedules a
 * billing refresh. Two signals divide the work: one for the preferences held here, the other for
 * state derived from the models and for the deletion dialog. Most getters and actions test for the
 * notes model first, since the page can exist without one.
 */
#include "VelloraProduct/Presenters/Settings/SettingsPageView.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Presenters/Library/EditorTextSize.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Onboarding/SystemRequirements.h"
#include "VelloraProduct/Presenters/Settings/SettingsRules.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/Sidebar.h"
#include "VelloraProduct/Presenters/Settings/AppAppearance.h"
#include "VelloraProduct/Models/Notes/MenuBarItemPreference.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace vellora {

namespace {

// The file manager's own window on the folder, else the desktop's handler.
void openFolder(const QString& folder) {
    const QUrl url = QUrl::fromLocalFile(folder);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no file manager can be asked, so the desktop's handler opens the
    // folder directly.
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(url);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    // The interface takes a list of URIs, not paths, followed by a startup id, so the folder goes
    // in as an encoded file URL.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // The call is asynchronous, so the window does not wait up to the 5000 ms allowed for an
    // answer. The watcher has no parent and must delete itself once finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [url](QDBusPendingCallWatcher* finished) {
        // No file manager on the bus and a timeout both arrive as an error, and the desktop's
        // handler then takes over. The URL is captured by value because openFolder() has long
        // returned.
        if (QDBusPendingReply<>(*finished).isError()) QDesktopServices::openUrl(url);
        finished->deleteLater();
    });
}

// The inverse of the cast in load(): system is 0, light 1 and dark 2. Reordering the enum means
// changing this switch and the range check in setAppearance() with it.
AppAppearance::Choice choiceAt(int index) {
    switch (index) {
    case 1:
        return AppAppearance::Choice::light;
    case 2:
        return AppAppearance::Choice::dark;
    default:
        return AppAppearance::Choice::system;
    }
}

} // namespace

// The folder opener is held as a member, and the actions that use it test that it is set before
// calling it.
SettingsPageView::SettingsPageView(QObject* parent) : WindowView(parent), m_openFolder(openFolder) {
    connect(&m_assistant, &LocalWritingAssistant::changed, this, &SettingsPageView::changed);
}

SettingsPageView::~SettingsPageView() = default;

void SettingsPageView::attach() {
    // Without a window there is no model to follow, but the change is still announced below so the
    // view reads the empty state.
    if (m_window) {
        NotesHost* model = notes();
        for (auto change : {&AccountState::stateChanged, &AccountState::billingChanged})
            follow(&model->account(), change, &SettingsPageView::changed);
        for (auto change : {&NotesHost::accountBusyChanged, &NotesHost::busyChanged})
            follow(model, change, &SettingsPageView::changed);
        follow(model, &NotesHost::noticeChanged, &SettingsPageView::changed);
        follow(&model->navigation(), &WorkspaceNavigation::settingsPaneChanged, &SettingsPageView::changed);
        follow(&model->cloudTalk(), &CloudTalkModel::changed, &SettingsPageView::changed);
        load();
    }
    Q_EMIT changed();
}

// Once per page: the stored settings, then the billing status.
void SettingsPageView::load() {
    // Dereferenced without a test, so this may be called only once a window is attached, as
    // attach() does.
    NotesHost& model = *notes();
    // Without preferences the three settings keep the values they already have.
    if (const auto& defaults = model.preferences()) {
        m_appearance = static_cast<int>(AppAppearance::stored(bundleID(), *defaults).choice());
        m_menuBarItem = MenuBarItemPreference::isEnabled(bundleID(), *defaults);
        m_editorTextSize = EditorTextSize::stored(bundleID(), defaults.get());
    }
    Q_EMIT settingsChanged();
    // Once the page is on screen: the refresh publishes as it starts.
    QTimer::singleShot(0, this, [this] {
        // The model is asked for again because the page may have lost its window before the timer
        // fires. With the page as the timer's context, the call is dropped if the page is
        // destroyed first.
        if (notes()) (void)notes()->refreshBilling();
    });
}

QUrl SettingsPageView::audioSettings() const {
    // The recording views' pane, once the application has it.
    const QString file = QStringLiteral(":/qt/qml/Vellora/Product/qml/Capture/AudioSettings.qml");
    // The file test uses the ":/" form of the resource path and the view needs a URL, so "qrc" is
    // put in front, giving "qrc:/qt/qml/…". An empty URL tells the view there is no such pane.
    return QFile::exists(file) ? QUrl(QStringLiteral("qrc") + file) : QUrl();
}

QString SettingsPageView::bundleID() const { return notes()->service().configuration().bundleID(); }

QString SettingsPageView::pane() const {
    if (!notes()) return {};
    // The pane asked for is first resolved against the kind of library in use, so the key can
    // differ from the one navigation holds.
    return Sidebar::paneKey(Sidebar::currentPane(notes()->navigation().settingsPane(), notes()->isLocal()));
}

bool SettingsPageView::isLocal() const { return notes() && notes()->isLocal(); }
const Notice* SettingsPageView::notice() const {
    if (!notes()) return nullptr;
    // The pane's own notice; an unconfirmed account's stays with its Try
    // Again on every pane.
    const auto& notice = notes()->notice();
    const bool ours =
        notice && notice->place.showsAt(NoticePlace::settingsPane(settingsPaneID(notes()->navigation().settingsPane())));
    // Points into the model's own notice, so callers use it at once and do not keep it.
    return ours ? &*notice : nullptr;
}

QString SettingsPageView::message() const {
    const Notice* shown = notice();
    return shown ? shown->sentence : QString();
}

SettingsBannerFace SettingsPageView::banner() const {
    SettingsBannerFace face;
    face.message = message();
    // Visibility follows from the sentence alone, so a notice with an empty sentence shows no
    // banner.
    face.visible = !face.message.isEmpty();
    face.symbol = QStringLiteral("exclamationmark.triangle");
    if (!face.visible) return face;
    // Not null here: a visible banner has a sentence, and message() gets one only from this same
    // notice.
    const Notice* shown = notice();
    if (shown->kind == Notice::Kind::success) {
        face.success = true;
        face.symbol = QStringLiteral("checkmark.circle");
    }
    // Tested apart from the kind, so it is the offered action and not the success tone that adds
    // the file to the sentence.
    if (shown->offers(NoticeAction::showInFolder)) {
        face.message = SettingsRules::exportedSentence(face.message, shown->file);
        face.showsFolder = true;
    }
    return face;
}
bool SettingsPageView::offersTryAgain() const { return notes() && notes()->accountUnconfirmed(); }
bool SettingsPageView::busy() const { return notes() && notes()->busy(); }
bool SettingsPageView::accountBusy() const { return notes() && notes()->accountBusy(); }

// ---- General ----------------------------------------------------------------------

void SettingsPageView::setAppearance(int choice) {
    // Choosing the current value again ends here, so it causes no write and no signal.
    if (choice < 0 || choice > 2 || choice == m_appearance || !notes()) return;
    m_appearance = choice;
    const AppAppearance appearance(choiceAt(choice));
    // Without preferences the choice still takes effect below, but it is not written anywhere.
    if (const auto& defaults = notes()->preferences()) appearance.store(bundleID(), *defaults);
    appearance.apply();
    Q_EMIT settingsChanged();
}

void SettingsPageView::setMenuBarItem(bool shown) {
    if (shown == m_menuBarItem || !notes()) return;
    m_menuBarItem = shown;
    if (const auto& defaults = notes()->preferences()) defaults->setValue(MenuBarItemPreference::key(bundleID()), shown);
    // Posted after the write, so a listener that reads the preference in response finds the new
    // value.
    m_window->post(MenuBarItemPreference::changed);
    Q_EMIT settingsChanged();
}

int SettingsPageView::editorTextSizeIndex() const { return SettingsRules::textSizeIndex(m_editorTextSize); }

void SettingsPageView::chooseTextSize(int index) {
    // The index comes from the view and is checked against the table before it is used; -1, a
    // list's usual "nothing selected", is turned away.
    if (index < 0 || index >= static_cast<int>(EditorTextSize::choices.size()) || !notes()) return;
    const double size = EditorTextSize::choices[static_cast<std::size_t>(index)];
    // Picking the same entry again yields the identical double, so an exact comparison is enough
    // to skip a second write.
    if (size == m_editorTextSize) return;
    m_editorTextSize = size;
    EditorTextSize::store(size, bundleID(), notes()->preferences().get());
    Q_EMIT settingsChanged();
}

QStringList SettingsPageView::textSizeLabels() const { return SettingsRules::textSizeLabels(); }
QString SettingsPageView::libraryFooter() const { return SettingsRules::libraryFooter(isLocal()); }
QString SettingsPageView::appearanceDetail() const { return SettingsRules::appearanceDetail(m_appearance); }
QString SettingsPageView::editorFooter() const { return SettingsRules::editorFooter(); }
QString SettingsPageView::menuBarFooter() const { return SettingsRules::menuBarFooter(); }

bool SettingsPageView::assistantSupported() const { return SystemRequirements::writingAssistantSupported(); }
QString SettingsPageView::assistantFooter() const { return SettingsRules::writingAssistantFooter(assistantSupported()); }

QString SettingsPageView::cloudAccountFooter() const {
    if (!notes()) return {};
    // Talk is in this app: only an account whose service turned it off reads
    // that it is still to come; without an account nothing says so.
    const CloudTalkModel& talk = notes()->cloudTalk();
    // Nor is instant transcription said to be coming before it is known.
    const bool known = talk.cloudVoiceEnabled().has_value();
    // While the service's answer is unknown, both arguments are true. Once it is known, the first
    // is the answer itself and the second follows whether instant transcription is available.
    return ProFeaturesCopy::cloudAccountFooter(talk.cloudVoiceEnabled().value_or(true),
                                               !known || talk.instantTranscriptionAvailable());
}

// ---- Account ----------------------------------------------------------------------

QString SettingsPageView::plan() const {
    // Without a model the plan reads as free, so the account face and the upgrade test have a
    // value to work with.
    return notes() ? SettingsRules::plan(notes()->billing(), notes()->session()) : QStringLiteral("free");
}

bool SettingsPageView::upgradeOffered() const { return notes() && SettingsRules::upgradeOffered(notes()->billing(), plan()); }

SettingsAccountFace SettingsPageView::account() const {
    SettingsAccountFace face;
    if (!notes()) return face;
    const auto& session = notes()->session();
    const auto& billing = notes()->billing();
    // Session and billing are filled in independently, since either can be known without the
    // other.
    if (session) {
        face.hasEmail = true;
        face.email = session->user.email;
    }
    face.planPro = SettingsRules::isPro(plan());
    // While this is false, the zero balance and grant are placeholders and not amounts to show.
    face.billingKnown = billing.has_value();
    if (billing) {
        face.balance = billing->credits.balance;
        face.monthlyGrant = billing->credits.monthlyGrant;
        if (billing->subscription) {
            face.hasSubscription = true;
            face.subscription = SettingsRules::subscriptionText(billing->subscription->status);
        }
    }
    // The label comes from the same test that openBilling() passes on, so the button and what it
    // opens agree.
    face.billingButton = upgradeOffered() ? QStringLiteral("Upgrade…") : QStringLiteral("Manage Billing…");
    return face;
}

void SettingsPageView::setDeletionConfirmation(const QString& text) {
    // Setting the same text again ends here, so a two-way binding does not go round in circles.
    if (text == m_deletionConfirmation) return;
    m_deletionConfirmation = text;
    Q_EMIT changed();
}

bool SettingsPageView::deletionAllowed() const {
    // Depends on the typed text, which is why setDeletionConfirmation() announces a change on each
    // edit.
    return notes() && SettingsRules::deletionAllowed(notes()->accountBusy(), notes()->session(), m_deletionConfirmation);
}

// ---- Actions ----------------------------------------------------------------------

void SettingsPageView::tryAgain() {
    if (notes()) (void)notes()->restoreSession();
}

void SettingsPageView::showLibraryFolder() {
    // Opens the local store's folder whichever library is in use.
    if (notes() && m_openFolder) m_openFolder(notes()->localStore().directory());
}

void SettingsPageView::exportNotes() {
    if (notes()) (void)notes()->exportNotes();
}

void SettingsPageView::showExportedFile() {
    if (!notes() || !m_openFolder) return;
    // The notice is looked up again at the click, since another may have replaced it after the
    // banner was drawn. The containing folder is opened, so "/a/b/notes.zip" leads to "/a/b".
    if (const Notice* shown = notice(); shown && shown->offers(NoticeAction::showInFolder))
        m_openFolder(QFileInfo(shown->file).absolutePath());
}

void SettingsPageView::openSavedAccount() {
    if (notes()) (void)notes()->restoreCloudSession(true);
}

void SettingsPageView::signIn() {
    // Only posts a command to the window; the sign-in view is not opened from here.
    if (m_window) m_window->post(NotesWindowCommand::showSignIn);
}

void SettingsPageView::viewPlans() {
    if (m_window) m_window->showPlans();
}

void SettingsPageView::signOut() {
    if (notes()) (void)notes()->signOut();
}

void SettingsPageView::useLocalLibrary() {
    if (notes()) (void)notes()->useLocalLibrary();
}

void SettingsPageView::refreshBilling() {
    if (notes()) (void)notes()->refreshBilling();
}

void SettingsPageView::openBilling() {
    // The flag is worked out at the click, so billing news that arrived since the page was drawn
    // is taken into account.
    if (notes()) (void)notes()->openBilling(upgradeOffered());
}

void SettingsPageView::openDeletion() {
    m_showAccountDeletion = true;
    Q_EMIT changed();
}

void SettingsPageView::cancelDeletion() {
    m_showAccountDeletion = false;
    // The typed text goes with the dialog, so reopening it starts from an empty field and the
    // confirmation must be typed again.
    m_deletionConfirmation.clear();
    Q_EMIT changed();
}

void SettingsPageView::requestDeletion() {
    if (notes()) (void)notes()->requestDeletion(m_deletionConfirmation);
}

} // namespace vellora
