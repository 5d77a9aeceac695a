#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"

#include "NotesLib/NoteLabel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class CloudVoiceClient;
class CloudVoiceTransport;
class LocalNotesStore;
class ProductService;
class TalkAvailability;
class UserDefaults;
class VoiceCloudClient;
class VoiceWork;
struct SpeechSetup;

// What the voice models (recording, Talk, cloud recording, organization) see
// of the notes model: the account they read, whether library work runs, the
// few collaborators they share, the library operations they start and the
// pages they ask the window to show. The notes model implements it and
// builds each voice model with it; a voice model reaches its siblings
// through voiceWork(). Main thread only; the operations behave as the notes
// model's of the same name.
class VoiceContext : public QObject {
    Q_OBJECT

public:
    static inline const QString unconfirmedAccountMessage =
        QStringLiteral("Vellora has not confirmed your account yet. Check your connection, then choose Try Again.");

    // The notes model's object: guards work that may outlive it.
    virtual QObject* object() noexcept = 0;
    // The voice models, which the notes model owns.
    virtual VoiceWork& voiceWork() noexcept = 0;

    // ---- Collaborators, fixed at construction ---------------------------------
    virtual const ProductService& service() const noexcept = 0;
    virtual LocalNotesStore& localStore() const noexcept = 0;
    virtual const std::shared_ptr<UserDefaults>& preferences() const noexcept = 0;
    virtual const SpeechSetup& speechSetup() const noexcept = 0;

    // ---- The account as it is now ------------------------------------------------
    virtual bool isLocal() const noexcept = 0;
    virtual const std::optional<AccountSession>& session() const noexcept = 0;
    virtual bool sessionConfirmed() const noexcept = 0;
    // A cloud account is signed in and the service has confirmed it.
    virtual bool cloudReady() const noexcept = 0;
    // A cloud account is signed in, confirmed or not.
    bool signedIn() const noexcept { return !isLocal() && session().has_value(); }
    virtual bool accountUnconfirmed() const noexcept = 0;
    virtual bool accountCheckFailed() const noexcept = 0;
    virtual bool needsSignIn() const noexcept = 0;
    virtual const std::optional<BillingStatus>& billing() const noexcept = 0;

    // The two voice clients of the signed-in account, sending through
    // `transport`. Throw as the service does, and when no cloud account is
    // signed in: the record client CloudVoiceError "Sign in to use cloud
    // voice. …" (401), the realtime one VoiceCloudFailure signedOut.
    CloudVoiceClient recordClient(std::shared_ptr<const CloudVoiceTransport> transport) const;
    VoiceCloudClient realtimeClient(std::shared_ptr<const CloudVoiceTransport> transport) const;

    // ---- Library work -------------------------------------------------------------
    // The library runs an operation of its own (a change, an account change,
    // a workspace switch or a deletion), which voice work waits for;
    // libraryWorkChanged tells its changes and those of isLocal.
    virtual bool libraryWorkRuns() const noexcept = 0;
    virtual bool loading() const noexcept = 0;
    // Ends at the next change of loading().
    virtual QCoro::Task<> loadingChange() = 0;

    // ---- The library ---------------------------------------------------------------
    virtual const std::vector<LibraryNote>& notes() const noexcept = 0;
    virtual const std::vector<notes::NoteLabel>& labels() const noexcept = 0;
    // The note open in the editor, unless it is in the trash.
    virtual std::optional<QString> openNoteID() const = 0;
    virtual TalkAvailability talkAvailability() = 0;

    // ---- Operations --------------------------------------------------------------
    virtual QCoro::Task<> refresh() = 0;
    virtual QCoro::Task<> restoreSession() = 0;
    virtual QCoro::Task<> useLocalLibrary() = 0;
    virtual QCoro::Task<> networkReturned() = 0;
    virtual QCoro::Task<std::optional<BillingStatus>> reloadBilling() = 0;
    virtual QCoro::Task<std::optional<BillingStatus>> reloadBilling(AccountSession account) = 0;
    virtual QCoro::Task<> refreshBilling() = 0;
    virtual QCoro::Task<std::optional<QString>> navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                                QString expectedUserID, std::function<bool()> isCurrent) = 0;
    virtual void guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const = 0;
    virtual void guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const = 0;

    // ---- Pages the window shows ---------------------------------------------------
    // Each asks the window to show a page now; the window applies it before
    // the call returns.
    virtual void showSection(const QString& section) = 0;
    // The note in its list ("notes" or "trash"), opened, with the search
    // cleared first when `clearSearch`.
    virtual void showNote(const LibraryNote& note, bool clearSearch = false) = 0;
    // The detail of the voice session `sessionID` in "sessions", no note open.
    virtual void showSessionDetail(const QString& sessionID) = 0;

Q_SIGNALS:
    void libraryWorkChanged();

protected:
    using QObject::QObject;
};

} // namespace vellora
