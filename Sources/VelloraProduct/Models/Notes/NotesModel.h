#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/BrowserSignIn.h"
#include "VelloraCloudIntegration/EmailCodeSignIn.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/SignInCapabilities.h"
#include "VelloraProduct/Models/Notes/AccountPresentation.h"
#include "VelloraProduct/Models/Notes/AccountCheckRetry.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/BillingFollowUp.h"
#include "VelloraProduct/Models/Notes/CaptureSurface.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesVoiceContext.h"
#include "VelloraProduct/Models/Notes/NotesVoiceWork.h"
#include "VelloraProduct/Models/Notes/LibraryEmptyState.h"
#include "VelloraProduct/Models/Notes/NoteDraft.h"
#include "VelloraProduct/Models/Notes/NoteIndex.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/Notice.h"
#include "VelloraProduct/Models/Notes/SettingsPane.h"
#include "VelloraSupport/SharedTask.h"
#include "VelloraProduct/Models/Notes/VoiceBusyNotice.h"
#include "VelloraProduct/Models/Notes/WindowLayout.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/SpeechSetup.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"

#include "NotesLib/Note.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NoteLabel.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

namespace vellora {

class AlertPresenter;
class BrowserAuthenticationSessionFactory;
class CloudRecordModel;
class CloudTalkModel;
class CloudVoiceOpenSessions;
class FileChooser;
class LocalNotesStore;
class LocalNotesWorker;
class LocalTalkCoordinator;
class SavedRecordingEvents;
class UrlOpener;
class UserDefaults;
class VoiceCaptureModel;
class VoiceOrganizationModel;

// What the desktop gives the notes model: the browser sign-in sessions,
// modal alerts, the export file chooser and the browser for payment pages.
// An absent alert presenter answers every alert with its default (first)
// button; an absent file chooser cancels every export; an absent browser
// opens nothing.
struct NotesPlatform {
    std::shared_ptr<BrowserAuthenticationSessionFactory> browserSessions; // required
    std::shared_ptr<AlertPresenter> alerts;
    std::shared_ptr<FileChooser> files;
    std::shared_ptr<UrlOpener> browser;
};

// The one central model of the application: the library (local store or
// cloud notes service), the note drafts and their saving, the account with
// its confirmation, renewal, sign-in and sign-out, billing, the page and
// window state several views share, and the voice sub-models it builds on
// first use. Main thread only. Operations never throw unless their comment
// says so: refusals and failures become `message` (or a draft's status).
// Every asynchronous operation copies the account or library generation
// before it suspends and publishes nothing when it changed meanwhile.
// The state lives in three parts it owns and hands out, whose signals are
// the changes of what they hold: WorkspaceNavigation (the window's place),
// AccountState (the account, its check and retries) and LibraryDrafts (the
// list, the drafts and their saving); this class runs the operations that
// cross them. A fourth, NotesVoiceWork, owns the voice sub-models. The page
// presenters see this model through NotesHost, which declares its own
// signals.
class NotesModel final : public NotesHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
    Q_PROPERTY(vellora::AccountState* account READ accountObject CONSTANT)
    Q_PROPERTY(vellora::WorkspaceNavigation* navigation READ navigationObject CONSTANT)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool accountBusy READ accountBusy NOTIFY accountBusyChanged)
    Q_PROPERTY(bool labelBusy READ labelBusy NOTIFY labelBusyChanged)
    Q_PROPERTY(bool deletionInFlight READ deletionInFlight NOTIFY deletionInFlightChanged)
    Q_PROPERTY(bool switchingWorkspace READ switchingWorkspace NOTIFY switchingWorkspaceChanged)

public:
    using Drafts = LibraryDrafts::Drafts;

    // The application's model (launch): the keychain session vault, the
    // library folder "Local" of the bundle identifier, the library mode
    // stored under "<bundle id>.workspaceMode" in `defaults` ("cloud" exactly
    // for the cloud library), the standard follow-up and retry values. The
    // defaults also receive the library mode and the sign-in hint. Shows a
    // saved cloud account at once, unconfirmed; sends no request and opens
    // no database. Throws only when the platform names no data folder.
    NotesModel(const ServiceConfiguration& configuration, std::shared_ptr<UserDefaults> defaults, NotesPlatform platform,
               QObject* parent = nullptr);

    // A model around a given service client and library folder, without user
    // defaults (nothing is persisted): the library is local only when a
    // folder is given and `cloud` is false. Tests and disposable libraries.
    // `speech` is what the recording model records and transcribes with.
    NotesModel(ProductService service, std::optional<QString> localDirectory, bool cloud, BillingFollowUp billingFollowUp,
               AccountCheckRetry accountRetry, NotesPlatform platform, SpeechSetup speech = {}, QObject* parent = nullptr);

    ~NotesModel() override;

    // ---- Published state ---------------------------------------------------
    const std::optional<AccountSession>& session() const noexcept override { return m_account.session(); }
    bool hasSession() const noexcept override { return m_account.hasSession(); }
    void setSession(std::optional<AccountSession> value) { m_account.setSession(std::move(value)); }
    bool sessionConfirmed() const noexcept override { return m_account.sessionConfirmed(); }
    void setSessionConfirmed(bool value) { m_account.setSessionConfirmed(value); }
    // Not local, with a session the service has confirmed.
    bool cloudReady() const noexcept { return m_account.cloudReady(); }
    // A cloud account is signed in, confirmed or not.
    bool signedIn() const noexcept { return !isLocal() && session().has_value(); }
    const std::vector<LibraryNote>& notes() const noexcept override { return m_library.notes(); }
    // The list's parsed instants, identifiers and section orders.
    const NoteIndex& noteIndex() const noexcept override { return m_library.noteIndex(); }
    void setNotes(std::vector<LibraryNote> value) { m_library.setNotes(std::move(value)); }
    void setNotes(std::vector<LibraryNote> value, std::optional<NoteIndex::Prepared> prepared) {
        m_library.setNotes(std::move(value), std::move(prepared));
    }
    const std::vector<notes::NoteLabel>& labels() const noexcept { return m_library.labels(); }
    void setLabels(std::vector<notes::NoteLabel> value) { m_library.setLabels(std::move(value)); }
    const Drafts& drafts() const noexcept override { return m_library.drafts(); }
    void setDrafts(Drafts value) { m_library.setDrafts(std::move(value)); }
    LibraryDrafts& library() noexcept override { return m_library; }
    const LibraryDrafts& library() const noexcept override { return m_library; }
    const std::optional<QString>& selection() const noexcept { return m_navigation.selection(); }
    QString selectionText() const { return m_navigation.selectionText(); }
    const QString& section() const noexcept { return m_navigation.section(); }
    const QString& search() const noexcept { return m_navigation.search(); }
    const QString& message() const noexcept override { return m_message; }
    // A failure's sentence, told where the user is (with Try Again on every
    // page while the account is unconfirmed); an empty one takes back the notice.
    void setMessage(const QString& value);
    const std::optional<Notice>& notice() const noexcept override { return m_notice; }
    // Publishes `notice` and its sentence as `message`.
    void publish(Notice notice);
    // The place the user is at: the open note, the settings pane, the page.
    NoticePlace here() const;
    // A sentence of a billing request, told with its own action.
    void setBillingMessage(const QString& sentence);
    std::optional<NoteActionFailure> failedAction() const override;
    bool busy() const noexcept override { return m_busy; }
    void setBusy(bool value);
    bool loading() const noexcept override { return m_loading; }
    void setLoading(bool value);
    // Ends at the next change of loading().
    QCoro::Task<> loadingChange();
    const std::optional<QString>& conflictID() const noexcept { return m_library.conflictID(); }
    const QSet<QString>& noteActions() const noexcept override { return m_library.noteActions(); }
    bool needsSignIn() const noexcept override { return m_account.needsSignIn(); }
    void setNeedsSignIn(bool value) { m_account.setNeedsSignIn(value); }
    const std::optional<BillingStatus>& billing() const noexcept override { return m_account.billing(); }
    const NotesPlatform& platform() const noexcept { return m_platform; }
    // The account row's and menu's value: the session's user, the plan and
    // credits of the loaded billing status (else the tenant's plan).
    AccountPresentation accountPresentation() const override;
    void setBilling(std::optional<BillingStatus> value) { m_account.setBilling(std::move(value)); }
    bool accountBusy() const noexcept override { return m_accountBusy; }
    void setAccountBusy(bool value);
    bool labelBusy() const noexcept override { return m_labelBusy; }
    void setLabelBusy(bool value);
    bool deletionInFlight() const noexcept { return m_deletionInFlight; }
    void setDeletionInFlight(bool value);
    bool isLocal() const noexcept override { return m_account.isLocal(); }
    void setIsLocal(bool value) { m_account.setIsLocal(value); }
    bool switchingWorkspace() const noexcept { return m_switchingWorkspace; }
    void setSwitchingWorkspace(bool value);
    const std::optional<QString>& sessionDetailID() const noexcept { return m_navigation.sessionDetailID(); }
    QString sessionDetailIDText() const { return m_navigation.sessionDetailIDText(); }
    const std::optional<SettingsPane>& settingsPane() const noexcept { return m_navigation.settingsPane(); }
    CaptureSurface captureSurface() const noexcept { return m_navigation.captureSurface(); }
    WindowLayout windowLayout() const noexcept { return m_navigation.windowLayout(); }
    bool talkUsesWorkspace() const noexcept { return m_navigation.talkUsesWorkspace(); }
    bool talkWorkspaceVisible() const noexcept { return m_navigation.talkWorkspaceVisible(); }
    WorkspaceNavigation& navigation() noexcept override { return m_navigation; }
    const WorkspaceNavigation& navigation() const noexcept override { return m_navigation; }
    const std::optional<QString>& signOutNotice() const noexcept { return m_account.signOutNotice(); }
    QString signOutNoticeText() const { return m_account.signOutNoticeText(); }
    void setSignOutNotice(std::optional<QString> value) { m_account.setSignOutNotice(std::move(value)); }
    bool accountCheckFailed() const noexcept { return m_account.accountCheckFailed(); }
    void setAccountCheckFailed(bool value) { m_account.setAccountCheckFailed(value); }
    // The account, its generation and its sessions' renewal.
    AccountState& account() noexcept override { return m_account; }
    const AccountState& account() const noexcept override { return m_account; }

    // ---- Fixed at construction ----------------------------------------------
    const ProductService& service() const noexcept override { return m_service; }
    LocalNotesStore& localStore() const noexcept override { return *m_localStore; }
    // The user defaults of the model; none for a model built without them.
    const std::shared_ptr<UserDefaults>& preferences() const noexcept override { return m_modeDefaults; }
    // Gives a model built without user defaults a store for the settings
    // the views keep (the guide's completion, the page's settings); tests
    // and fixed renderings.
    void setPreferences(std::shared_ptr<UserDefaults> preferences) { m_modeDefaults = std::move(preferences); }
    const BillingFollowUp& billingFollowUp() const noexcept { return m_billingFollowUp; }
    const AccountCheckRetry& accountRetry() const noexcept { return m_account.retry(); }
    // The speech catalog, model transport, helper and microphone the
    // recording model uses: the application's defaults unless a test gave its own.
    const SpeechSetup& speechSetup() const noexcept { return m_speechSetup; }

    // ---- Sub-models, each built on first reading and kept -------------------
    NotesVoiceWork& voiceWork() noexcept override { return m_voiceWork; }
    // What the voice models read and ask of this model.
    VoiceContext& voiceContext() noexcept { return m_voiceContext; }
    VoiceCaptureModel& voice() override { return m_voiceWork.voice(); }
    LocalTalkCoordinator& talk() override { return m_voiceWork.talk(); }
    CloudTalkModel& cloudTalk() override { return m_voiceWork.cloudTalk(); }
    CloudRecordModel& cloudRecord() override { return m_voiceWork.cloudRecord(); }
    VoiceOrganizationModel& organization() override { return m_voiceWork.organization(); }
    CloudVoiceOpenSessions& openCloudVoice() { return m_voiceWork.openCloudVoice(); }
    SavedRecordingEvents& recordingSaved() { return m_voiceWork.recordingSaved(); }
    QObject* object() noexcept override { return this; }

    // ---- Library (loading, list, failures) ----------------------------------
    // Loads the current library: the local store at once, the cloud in pages
    // of 100 (or, while the account is unconfirmed, its confirmation).
    QCoro::Task<> refresh() override;
    std::vector<LibraryNote> visibleNotes() const;
    // The same notes as positions in notes().
    NoteIndex::Rows visibleRows() const;
    LibraryEmptyState libraryEmptyState() const override;
    void select(const LibraryNote& note) override;
    void select(const notes::Note& note);
    // The user sentence of a library or account failure; logs one line and
    // may set needsSignIn or start a billing reload.
    QString safeMessage(const std::exception& error);

    // ---- Drafts and saving --------------------------------------------------
    // Replaces the field's text in the selected note's draft. False when the
    // edit was refused (no selected draft, a note in Trash, a note action, a
    // label change or an account deletion running).
    bool edit(NoteField::Value field, const QString& value) override;
    QCoro::Task<> save(QString id) override { return m_library.save(std::move(id)); }
    void resolveConflict(const QString& id, bool keepDraft) { m_library.resolveConflict(id, keepDraft); }
    bool hasUnsavedDrafts();
    std::optional<NoteDraft> currentDraft() const override;
    static QString title(const QString& text);

    // ---- Quit, close and sign-out confirmation ------------------------------
    std::optional<VoiceBusyNotice> voiceBusyNotice(const QString& action);
    // Runs the alerts modally; true when the action may go on.
    bool confirmDiscard(const QString& action);

    // ---- Account ------------------------------------------------------------
    QCoro::Task<> signOut() override;
    // The sentence with which signOut() would refuse now (voice work, or a
    // note or account request in flight), so the control the user chose can
    // show it; none when it would go on, defer or stop silently.
    std::optional<QString> signOutRefusal();
    QCoro::Task<> restoreSession() override;
    bool accountUnconfirmed() const noexcept override { return m_account.accountUnconfirmed(); }
    static inline const QString& unconfirmedAccountMessage = VoiceContext::unconfirmedAccountMessage;
    static inline const QString deletionRequestedMessage =
        QStringLiteral("Account deletion requested. Access is disabled while data removal is processed.");
    static inline const QString sessionNotEndedMessage =
        QStringLiteral("You are signed out on this computer, but Vellora could not end your session on its service. The session "
                       "still works there until it expires or is revoked.");
    // Ends a service session from a detached task: true when the service
    // ended it or no longer knew it (401).
    static QCoro::Task<bool> endSession(QString token, ProductService service) {
        return AccountState::endSession(std::move(token), std::move(service));
    }

    // ---- Sign-in (each throws CloudError or the account services' errors) ---
    // A stop ends the request or the check with CancelledError.
    QCoro::Task<EmailCodeRequest> requestEmailCode(QString email, std::stop_token stop = {});
    QCoro::Task<> signIn(EmailCodeRequest emailCode, QString code, std::stop_token stop = {});
    QCoro::Task<> browserSignIn(std::optional<BrowserSignIn::Provider> provider);
    // A browser sign-in whose failure goes to `message`; never throws.
    QCoro::Task<> signIn();
    void cancelBrowserSignIn();
    QCoro::Task<SignInCapabilities> signInCapabilities();
    bool signInGoogleHint();
    bool showsSignIn() const noexcept { return m_account.showsSignIn(); }

    // ---- Library mode -------------------------------------------------------
    QCoro::Task<> useLocalLibrary() override;
    QCoro::Task<> restoreCloudSession(bool onlyWithSavedAccount = false) override;

    // ---- Note actions and labels --------------------------------------------
    QCoro::Task<> togglePin() override;
    QCoro::Task<> trashOrRestore() override;
    QCoro::Task<bool> createNote(QString text) override;
    QCoro::Task<bool> retryNewNote() override;
    // Throw CloudVoiceError / VoiceOrganizationError (conflict) with the
    // guard's sentence; change nothing.
    void guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const;
    void guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const;
    QCoro::Task<> renameLabel(QString name, std::optional<QString> to);

    // ---- Billing ------------------------------------------------------------
    QCoro::Task<std::optional<BillingStatus>> reloadBilling();
    QCoro::Task<std::optional<BillingStatus>> reloadBilling(AccountSession account);
    QCoro::Task<> refreshBilling() override;
    QCoro::Task<> openBilling(bool upgrade) override;
    QCoro::Task<> returnedFromBilling();
    bool billingPriceRegionMatches() const override;
    // The region the prices are asked for: the current locale's territory,
    // none when it has none. Replaceable so that a region change can be shown.
    std::function<std::optional<QString>()> currentRegion;

    // ---- Talk navigation, network return, availability ----------------------
    QCoro::Task<std::optional<QString>> navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                        QString expectedUserID, std::function<bool()> isCurrent);
    QCoro::Task<> networkReturned();
    TalkAvailability talkAvailability() override;
    // Opens the Talk side panel and starts (or resumes) a conversation
    // after saving the open note; refusals go to `message` or the plans
    // sheet. Returns at once; the save and the start run in a task.
    void startTalkInWorkspace() override;

    // ---- Export and account deletion ----------------------------------------
    QCoro::Task<> exportNotes() override;
    QCoro::Task<> requestDeletion(QString confirmation) override;
    // Where an export goes; none cancels. Defaults to the save panel.
    std::function<std::optional<QString>()> exportDestination;

private:
    struct BillingInBrowser {
        QUuid account;
        bool upgrade = false;
    };
    struct Designated {};

    AccountState* accountObject() noexcept { return &m_account; }
    WorkspaceNavigation* navigationObject() noexcept { return &m_navigation; }

    NotesModel(Designated, ProductService service, std::unique_ptr<LocalNotesStore> localStore, bool isLocal,
               std::shared_ptr<UserDefaults> preferences, BillingFollowUp billingFollowUp, AccountCheckRetry accountRetry,
               NotesPlatform platform, SpeechSetup speech, QObject* parent);

    void showSavedAccount();
    void resetWorkspace();
    void cutOffLoads();
    QString modeKey() const;
    void storeLibraryMode(const QString& mode);
    // The library's notes operations on their own thread, made on first use.
    LocalNotesWorker& localNotes();

    // Library
    QCoro::Task<> refreshCloud();
    // The note of `id` read again when another program changed the library
    // since it was listed, while no edit of it is held.
    QCoro::Task<> readChangedNote(QString id);
    void mergeDrafts(const std::vector<LibraryNote>& fresh, bool keepNoteActions) {
        m_library.mergeDrafts(fresh, keepNoteActions, selection());
    }
    void replaceListed(const notes::Note& note) { m_library.replaceListed(note); }
    void addListed(const notes::Note& note) { m_library.addListed(LibraryNote(note)); }

    // Drafts
    void storeDraft(const QString& id, NoteDraft draft) { m_library.storeDraft(id, std::move(draft)); }
    void eraseDraft(const QString& id) { m_library.eraseDraft(id); }
    void setNoteAction(const QString& id, bool running) { m_library.setNoteAction(id, running); }
    int runAlert(const QString& message, const QString& text, const QStringList& buttons);

    // Note actions: `message` = safeMessage of the error, told as the
    // failure of `action`; and the success of an action on `id`, which takes
    // back the sentence of its earlier failure.
    void failAction(NoteActionFailure::Action action, const QString& id, const std::exception& error, const QString& title = {});
    void refuseAction(NoteActionFailure::Action action, const QString& id, const QString& sentence);
    void publishFailure(NoteActionFailure failure);
    void actionSucceeded();
    // The user moved: a notice of the place left goes, unless its cause stands.
    void leftPlace();
    void setMessageText(const QString& value);

    // Confirmation and retries
    QCoro::Task<bool> quietAccountCheck();
    // The account's check: confirms the saved account and shows its library.
    QCoro::Task<bool> confirmSavedAccount(QUuid generation);
    // What a check the service refused does, however it ran (the restore,
    // a retry, the network's return): the retries stop, the account never
    // confirmed is withdrawn and the refusal's sentence shows. A sign-out
    // held through the restore for `heldSignOutUser` (read before the
    // withdrawal drops it) ends instead: its saved session is cleared and
    // nothing shows.
    void accountRefused(const std::exception& error, const std::optional<QString>& heldSignOutUser);
    void withdrawUnconfirmedAccount();
    void runPendingSignOut();
    bool staleFor(const QUuid& generation) const { return m_account.staleFor(generation); }

    // Sign-in
    std::optional<QString> accountChangeBlocker();
    void refuseAccountChange();
    // Raises busy and switchingWorkspace while the session is obtained and adopted.
    QCoro::Task<> signInWith(QCoro::Task<AccountSession> obtaining);
    QCoro::Task<> adopt(AccountSession signedIn);
    QString userMessage(const std::exception& error);
    QString googleHintKey() const;

    // Billing
    void watchActivation();

    // Note actions
    template <typename Operation>
    auto localTransaction(Operation&& operation) -> decltype(operation());

    // Talk navigation
    QCoro::Task<> startTalkAfterSaving(std::optional<QString> tenantID, std::optional<QString> userID);
    bool currentAccount(const QUuid& generation, const QString& tenant, const QString& user,
                        const std::function<bool()>& isCurrent) const;

    // Fixed at construction
    ProductService m_service;
    std::unique_ptr<LocalNotesStore> m_localStore;
    std::shared_ptr<UserDefaults> m_modeDefaults;
    BillingFollowUp m_billingFollowUp;
    NotesPlatform m_platform;
    SpeechSetup m_speechSetup;
    AccountState m_account;

    // Published
    WorkspaceNavigation m_navigation;
    LibraryDrafts m_library;
    QString m_message;
    std::optional<Notice> m_notice;
    // `message` is a failed note action's sentence, its notice shown or
    // gone with the user's move.
    bool m_messageTellsFailedAction = false;
    bool m_busy = false;
    bool m_loading = false;
    bool m_accountBusy = false;
    bool m_labelBusy = false;
    bool m_deletionInFlight = false;
    bool m_switchingWorkspace = false;

    // Sub-models, and what they see of this model
    NotesVoiceContext m_voiceContext;
    NotesVoiceWork m_voiceWork;

    // Internal
    std::unique_ptr<BrowserSignIn> m_browser;
    QUuid m_localLoad; // the newest local load, the one that ends `loading`
    // Other connections' commits up to the listing the notes came from.
    qint64 m_listedOthersVersion = 0;
    // Whether this library was ever read: a failed first load leaves it unread.
    enum class LibraryRead { notYet, failed, read };
    LibraryRead m_libraryRead = LibraryRead::notYet;
    void noteLoad(bool succeeded);
    // A load of the library failed with `sentence`, told on `pages` (a
    // NoticePlace group).
    void libraryUnread(const QString& sentence, const QString& pages);
    std::unique_ptr<LocalNotesWorker> m_localNotes;
    QUuid m_refreshGeneration = QUuid::createUuid();
    QString m_createKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::optional<QString> m_createKeyBody;
    std::optional<BillingInBrowser> m_billingInBrowser;
    QUuid m_billingFollowUpRun = QUuid::createUuid();
    QMetaObject::Connection m_appActivation;
    std::optional<bool> m_signInGoogleHint;
    std::optional<SharedTask<SignInCapabilities>> m_capabilitiesReading; // the running or last reading
};

} // namespace vellora
