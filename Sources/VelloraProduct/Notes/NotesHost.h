#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Notes/NoteDraft.h"
#include "VelloraProduct/Notes/NoteField.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Talk/TalkAvailability.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"

#include "NotesLib/Note.h"
#include "NotesLib/NoteLabel.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace vellora {

class LocalNotesStore;
class UserDefaults;
class VoiceWork;
struct SpeechSetup;

// The notes model as the voice sub-models and their helpers see it: the
// library and account state they read, the few page changes they make and the
// library operations they run. The notes model implements it; a sub-model
// holds this instead of the whole model, and reaches its siblings through the
// VoiceWork it was built with. Main thread only; the operations behave as the
// notes model's of the same name.
class NotesHost {
public:
    using Drafts = std::map<QString, NoteDraft>;

    static inline const QString unconfirmedAccountMessage =
        QStringLiteral("Vellora has not confirmed your account yet. Check your connection, then choose Try Again.");

    // The notes model's object: guards work that may outlive it.
    virtual QObject* object() noexcept = 0;
    // The voice sub-models the notes model owns.
    virtual VoiceWork& voiceWork() noexcept = 0;

    // ---- Fixed at construction ---------------------------------------------
    virtual const ProductService& service() const noexcept = 0;
    virtual LocalNotesStore& localStore() const noexcept = 0;
    virtual const std::shared_ptr<UserDefaults>& preferences() const noexcept = 0;
    virtual const SpeechSetup& speechSetup() const noexcept = 0;

    // ---- Account ------------------------------------------------------------
    virtual bool isLocal() const noexcept = 0;
    virtual const std::optional<AccountSession>& session() const noexcept = 0;
    virtual bool hasSession() const noexcept = 0;
    virtual bool sessionConfirmed() const noexcept = 0;
    virtual bool cloudReady() const noexcept = 0;
    virtual bool accountUnconfirmed() const noexcept = 0;
    virtual bool accountCheckFailed() const noexcept = 0;
    virtual bool needsSignIn() const noexcept = 0;
    virtual const std::optional<BillingStatus>& billing() const noexcept = 0;

    // ---- Library work running -------------------------------------------------
    virtual bool busy() const noexcept = 0;
    virtual bool loading() const noexcept = 0;
    virtual bool accountBusy() const noexcept = 0;
    virtual bool deletionInFlight() const noexcept = 0;
    virtual bool switchingWorkspace() const noexcept = 0;
    // Ends at the next change of loading().
    virtual QCoro::Task<> loadingChange() = 0;

    // ---- Library and page -----------------------------------------------------
    virtual const std::vector<LibraryNote>& notes() const noexcept = 0;
    virtual const std::vector<notes::NoteLabel>& labels() const noexcept = 0;
    virtual const Drafts& drafts() const noexcept = 0;
    virtual std::optional<NoteDraft> currentDraft() const = 0;
    virtual const std::optional<QString>& selection() const noexcept = 0;
    virtual const QString& section() const noexcept = 0;
    virtual void setSection(const QString& value) = 0;
    virtual void setSearch(const QString& value) = 0;
    virtual void setSelection(std::optional<QString> value) = 0;
    virtual void setSessionDetailID(std::optional<QString> value) = 0;
    virtual void select(const LibraryNote& note) = 0;
    virtual bool edit(NoteField field, const QString& value) = 0;

    // ---- Operations -------------------------------------------------------------
    virtual QCoro::Task<> refresh() = 0;
    virtual QCoro::Task<> restoreSession() = 0;
    virtual QCoro::Task<> useLocalLibrary() = 0;
    virtual QCoro::Task<> networkReturned() = 0;
    virtual QCoro::Task<std::optional<BillingStatus>> reloadBilling() = 0;
    virtual QCoro::Task<std::optional<BillingStatus>> reloadBilling(AccountSession account) = 0;
    virtual QCoro::Task<> refreshBilling() = 0;
    virtual QCoro::Task<std::optional<QString>> navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                                QString expectedUserID, std::function<bool()> isCurrent) = 0;
    virtual TalkAvailability talkAvailability() = 0;
    virtual void guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const = 0;
    virtual void guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const = 0;

protected:
    ~NotesHost() = default;
};

} // namespace vellora
