/*
 * Builds the central notes model, keeps its published message and notice in step, and returns it
 * to an empty state when the workspace changes. Two public constructors settle where the library
 * lives and whether it is local, then both delegate to a private one that wires account, drafts
 * and voice work through callbacks into this object. Navigation changes feed back into the notice,
 * which is dropped once the user leaves its place. Loads and account work are cut off by replacing
 * a generation id: work begun under the old id finds a mismatch and discards its result. That is
 * why resets renew the ids before they clear any data.
 */
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraCloudIntegration/SessionVault.h"
#include "VelloraPlatform/FileChooser.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Models/Recording/SavedRecording.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraSupport/AssignIfChanged.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

namespace vellora {

namespace {

QString modeKeyFor(const QString& bundleID) { return bundleID + QStringLiteral(".workspaceMode"); }

// Anything but the exact string counts as the local library: missing defaults, an unset key,
// "Cloud" with a capital, or a byte array holding "cloud", which toString() alone would have
// accepted.
bool storedCloudMode(const std::shared_ptr<UserDefaults>& defaults, const QString& bundleID) {
    if (!defaults) return false;
    const QVariant value = defaults->value(modeKeyFor(bundleID));
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("cloud");
}

// Read afresh on each call, so a changed default locale shows in the next price request. A German
// locale for Germany gives "DE"; a locale without a territory gives none.
std::optional<QString> localeRegion() {
    const QLocale locale;
    if (locale.territory() == QLocale::AnyTerritory) return std::nullopt;
    const QString code = QLocale::territoryToCode(locale.territory());
    if (code.isEmpty()) return std::nullopt;
    return code;
}

std::optional<QString> chooseExportFile(const std::shared_ptr<FileChooser>& files) {
    if (!files) return std::nullopt;
    return files->chooseSaveFile(SavePanelRequest{QStringLiteral("Export notes"),
                                                  QStringLiteral("Includes saved notes, metadata and recoverable Trash."),
                                                  QStringLiteral("Vellora.json"),
                                                  {QStringLiteral("JSON (*.json)")},
                                                  true});
}

} // namespace

// `platform` goes on as a copy because `platform.browser` is read in the same argument list, whose
// evaluation order is unspecified; moving it could leave the browser null. The same holds for
// `defaults`.
NotesModel::NotesModel(const ServiceConfiguration& configuration, std::shared_ptr<UserDefaults> defaults, NotesPlatform platform,
                       QObject* parent)
    : NotesModel(Designated{}, ProductService(configuration, std::make_shared<SessionVault>(configuration, defaults)),
                 std::make_unique<LocalNotesStore>(LocalNotesStore::directory(configuration.bundleID())),
                 !storedCloudMode(defaults, configuration.bundleID()), defaults, BillingFollowUp::standard(platform.browser),
                 AccountCheckRetry::standard(), platform, SpeechSetup{}, parent) {}

// Without a folder the store still gets the bundle identifier's standard directory, although the
// library is then a cloud one. The null preferences make storeLibraryMode() do nothing.
NotesModel::NotesModel(ProductService service, std::optional<QString> localDirectory, bool cloud, BillingFollowUp billingFollowUp,
                       AccountCheckRetry accountRetry, NotesPlatform platform, SpeechSetup speech, QObject* parent)
    : NotesModel(Designated{}, service,
                 std::make_unique<LocalNotesStore>(
                     localDirectory ? *localDirectory : LocalNotesStore::directory(service.configuration().bundleID())),
                 localDirectory.has_value() && !cloud, nullptr, std::move(billingFollowUp), std::move(accountRetry),
                 std::move(platform), std::move(speech), parent) {}

// Members initialise in the header's declaration order, not the order written here: the account
// and drafts need m_service, and the voice work reads m_localStore. The hooks capture `this` while
// later members such as m_refreshGeneration do not exist yet, so they may run only after
// construction. The voice folder is a sibling of the library: /data/app/Local gives
// /data/app/CloudVoice.
NotesModel::NotesModel(Designated, ProductService service, std::unique_ptr<LocalNotesStore> localStore, bool isLocal,
                       std::shared_ptr<UserDefaults> preferences, BillingFollowUp billingFollowUp, AccountCheckRetry accountRetry,
                       NotesPlatform platform, SpeechSetup speech, QObject* parent)
    : NotesHost(parent), currentRegion(localeRegion), m_service(std::move(service)), m_localStore(std::move(localStore)),
      m_modeDefaults(std::move(preferences)), m_billingFollowUp(std::move(billingFollowUp)), m_platform(std::move(platform)),
      m_speechSetup(std::move(speech)),
      m_account(m_service, std::move(accountRetry), isLocal,
                AccountState::CheckSteps{[this](QUuid generation) { return confirmSavedAccount(generation); },
                                         [this](const std::exception& error) { accountRefused(error, std::nullopt); }}),
      m_library(m_account, m_service,
                DraftSaveHooks{[this]() -> LocalNotesWorker& { return localNotes(); }, [this] { cutOffLoads(); },
                               [this](const std::exception& error) { return safeMessage(error); },
                               [this] { actionSucceeded(); }}),
      m_voiceContext(*this),
      m_voiceWork(m_voiceContext,
                  QDir(QFileInfo(m_localStore->directory()).dir().path()).filePath(QStringLiteral("CloudVoice"))) {
    exportDestination = [files = m_platform.files] { return chooseExportFile(files); };
    if (m_platform.browserSessions) m_browser = std::make_unique<BrowserSignIn>(*m_platform.browserSessions);
    // These are the three values here() depends on. If here() comes to read another, its signal
    // must be connected too, or a notice would outlive its place.
    for (auto moved : {&WorkspaceNavigation::sectionChanged, &WorkspaceNavigation::selectionChanged,
                       &WorkspaceNavigation::settingsPaneChanged})
        connect(&m_navigation, moved, this, &NotesModel::leftPlace);
    showSavedAccount();
}

// m_localNotes is declared after m_library and so is destroyed before it; a save still pending
// could reach the worker through the drafts' hook.
NotesModel::~NotesModel() { m_library.cancelPendingSaves(); }

// ---- Published setters: each emits only on change ---------------------------

#define VELLORA_NOTES_SETTER(Name, member, signal)                                                                               \
    void NotesModel::Name(decltype(member) value) {                                                                              \
        if (assignIfChanged(member, std::move(value))) Q_EMIT signal();                                                          \
    }

VELLORA_NOTES_SETTER(setBusy, m_busy, busyChanged)
VELLORA_NOTES_SETTER(setLoading, m_loading, loadingChanged)
VELLORA_NOTES_SETTER(setAccountBusy, m_accountBusy, accountBusyChanged)
VELLORA_NOTES_SETTER(setLabelBusy, m_labelBusy, labelBusyChanged)
VELLORA_NOTES_SETTER(setDeletionInFlight, m_deletionInFlight, deletionInFlightChanged)
VELLORA_NOTES_SETTER(setSwitchingWorkspace, m_switchingWorkspace, switchingWorkspaceChanged)

#undef VELLORA_NOTES_SETTER

void NotesModel::setMessageText(const QString& value) {
    if (m_message == value) return;
    m_message = value;
    Q_EMIT messageChanged();
}

// An empty value clears sentence, notice and failed-action flag together, and the flag falls
// before any signal goes out.
void NotesModel::setMessage(const QString& value) {
    if (value.isEmpty()) {
        m_messageTellsFailedAction = false;
        setMessageText(value);
        if (m_notice) {
            m_notice.reset();
            Q_EMIT noticeChanged();
        }
        return;
    }
    // Until the account is confirmed, every refusal waits on its check,
    // which Try Again runs from any page.
    if (accountUnconfirmed())
        return publish(Notice{{}, value, Notice::Kind::failure, NoticePlace::window(), {NoticeAction::tryAgain}, true});
    publish(Notice{{}, value, Notice::Kind::failure, here()});
}

// The notice is stored before the sentence is announced, so a slot on messageChanged finds the
// matching notice. noticeChanged goes out even for an unchanged sentence, because place or actions
// may differ.
void NotesModel::publish(Notice notice) {
    m_messageTellsFailedAction = notice.failedAction.has_value();
    m_notice = std::move(notice);
    setMessageText(m_notice->sentence);
    Q_EMIT noticeChanged();
}

// The order decides. With note "n1" selected, section "notes" gives that note, but "capture" gives
// the page, since a selection can remain while another page shows.
NoticePlace NotesModel::here() const {
    const QString& page = section();
    if (page == QLatin1String("settings")) return NoticePlace::settingsPane(settingsPaneID(settingsPane()));
    if (page == QLatin1String("capture") || page == QLatin1String("sessions")) return NoticePlace::page(page);
    if (selection()) return NoticePlace::note(*selection());
    return NoticePlace::page(page);
}

// Drops the notice alone: `message` and its failed-action flag stay, so a sentence can exist
// without a notice.
void NotesModel::leftPlace() {
    if (!m_notice || m_notice->standing || m_notice->place.showsAt(here())) return;
    m_notice.reset();
    Q_EMIT noticeChanged();
}

// setLoading() emits nothing for an unchanged value, so calling this while idle waits for the next
// load to start. Check loading() first.
QCoro::Task<> NotesModel::loadingChange() { co_await qCoro(this, &NotesModel::loadingChanged); }

// ---- Construction steps and the workspace reset --------------------------------

void NotesModel::showSavedAccount() {
    // A local library returns before the keychain is touched.
    if (isLocal() || session()) return;
    try {
        auto restored = m_service.vault()->restore();
        if (!restored) return;
        setSession(std::move(restored));
        // Keeps cloudReady() false until the service has confirmed the restored session.
        setSessionConfirmed(false);
    } catch (const std::exception&) {
        // An unreadable keychain shows no account; the confirmation at launch
        // reads it again.
    }
}

// Must stay the key storedCloudMode() reads, or a stored mode would be lost at the next launch.
QString NotesModel::modeKey() const { return modeKeyFor(m_service.configuration().bundleID()); }

void NotesModel::storeLibraryMode(const QString& mode) {
    if (m_modeDefaults) m_modeDefaults->setValue(modeKey(), mode);
}

// Created without locking, which relies on the model's main-thread rule.
LocalNotesWorker& NotesModel::localNotes() {
    if (!m_localNotes) m_localNotes = std::make_unique<LocalNotesWorker>(m_localStore->directory());
    return *m_localNotes;
}

// `loading` is lowered here because a load that finds its generation replaced publishes nothing.
void NotesModel::cutOffLoads() {
    m_refreshGeneration = QUuid::createUuid();
    setLoading(false);
}

// Does not set the session or isLocal itself; that is the caller's part. Saves are cancelled and
// generations renewed before lists and drafts are emptied, so late results of the old workspace
// cannot refill them.
void NotesModel::resetWorkspace() {
    m_voiceWork.clearWorkspacePresentation(true);
    m_navigation.setTalkUsesWorkspace(false);
    m_navigation.setTalkWorkspaceVisible(false);
    m_library.cancelPendingSaves();
    m_account.renewGeneration();
    m_refreshGeneration = QUuid::createUuid();
    setLoading(false);
    m_account.dropHeldSignOut();
    setAccountCheckFailed(false);
    m_account.stopRetries();
    m_libraryRead = LibraryRead::notYet;
    setNotes({});
    setDrafts({});
    setLabels({});
    m_navigation.setSelection(std::nullopt);
    m_navigation.setSessionDetailID(std::nullopt);
    setBilling(std::nullopt);
    m_navigation.setSection(QStringLiteral("notes"));
    m_navigation.setSearch(QString());
    m_library.setConflictID(std::nullopt);
    setNeedsSignIn(false);
    // Also removes a standing notice, which leftPlace() keeps through the navigation changes
    // above.
    setMessage(QString());
    setSignOutNotice(std::nullopt);
    // Key and remembered body are renewed together, so neither carries over into the next
    // workspace.
    m_createKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_createKeyBody.reset();
}

// Arguments are evaluated first, so this builds the cloud talk model even for a local library. A
// saved session counts before it is confirmed.
TalkAvailability NotesModel::talkAvailability() {
    return TalkAvailability::current(isLocal(), session().has_value(), m_account.billingPlan(), cloudTalk().cloudVoiceEnabled());
}

} // namespace vellora
