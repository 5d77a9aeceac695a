#pragma once

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraProduct/Models/Notes/CaptureSurface.h"
#include "VelloraProduct/Models/Notes/LibraryEmptyState.h"
#include "VelloraProduct/Models/Notes/NoteActionFailure.h"
#include "VelloraProduct/Models/Notes/NoteDraft.h"
#include "VelloraProduct/Models/Notes/NoteField.h"
#include "VelloraProduct/Models/Notes/Notice.h"
#include "VelloraProduct/Models/Notes/SettingsPane.h"
#include "VelloraProduct/Models/Notes/WindowLayout.h"
#include "VelloraProduct/Store/LibraryNote.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"

#include "NotesLib/Note.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class AccountState;
class CloudRecordModel;
class CloudTalkModel;
class LibraryDrafts;
class LocalNotesStore;
class LocalTalkCoordinator;
class NoteIndex;
class UserDefaults;
class VoiceCaptureModel;
class VoiceOrganizationModel;
class VoiceWork;
class WorkspaceNavigation;
struct AccountPresentation;

// The notes model as the page presenters see it: the library, account and
// page state they read and its changes, and the library operations they
// run. A page change goes to the part that holds it (navigation(),
// library()), never through this face. The notes model implements it; a presenter
// holds this instead of the whole model. The voice sub-models see the model
// through their VoiceContext instead; what only they and the model itself
// use stays on the model. Main thread only; the operations behave as the
// notes model's of the same name.
class NotesHost : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using Drafts = std::map<QString, NoteDraft>;

    // The notes model's object: guards work that may outlive it.
    virtual QObject* object() noexcept = 0;
    // The voice sub-models the notes model owns.
    virtual VoiceWork& voiceWork() noexcept = 0;

    // ---- The parts, whose signals are the changes of what they hold ----------
    // The account (isLocal, session, its confirmation, billing, notices).
    virtual AccountState& account() noexcept = 0;
    virtual const AccountState& account() const noexcept = 0;
    // The window's place (section, search, selection, panels, layout).
    virtual WorkspaceNavigation& navigation() noexcept = 0;
    virtual const WorkspaceNavigation& navigation() const noexcept = 0;
    // The listed notes, labels, drafts and running note work.
    virtual LibraryDrafts& library() noexcept = 0;
    virtual const LibraryDrafts& library() const noexcept = 0;

    // ---- Fixed at construction ---------------------------------------------
    virtual const ProductService& service() const noexcept = 0;
    virtual LocalNotesStore& localStore() const noexcept = 0;
    virtual const std::shared_ptr<UserDefaults>& preferences() const noexcept = 0;

    // ---- Account ------------------------------------------------------------
    virtual bool isLocal() const noexcept = 0;
    virtual const std::optional<AccountSession>& session() const noexcept = 0;
    virtual bool hasSession() const noexcept = 0;
    virtual bool sessionConfirmed() const noexcept = 0;
    virtual bool accountUnconfirmed() const noexcept = 0;
    virtual bool needsSignIn() const noexcept = 0;
    virtual const std::optional<BillingStatus>& billing() const noexcept = 0;

    // ---- Library work running -------------------------------------------------
    virtual bool busy() const noexcept = 0;
    virtual bool loading() const noexcept = 0;
    virtual bool accountBusy() const noexcept = 0;

    virtual const QString& message() const noexcept = 0;
    // What the last action said, with its place and answers; none once its
    // cause is gone or the user left its place (notified with noticeChanged).
    virtual const std::optional<Notice>& notice() const noexcept = 0;
    // The note action whose failure the notice tells, if it does.
    virtual std::optional<NoteActionFailure> failedAction() const = 0;
    virtual bool labelBusy() const noexcept = 0;

    // ---- Library and page -----------------------------------------------------
    virtual const std::vector<LibraryNote>& notes() const noexcept = 0;
    virtual const NoteIndex& noteIndex() const noexcept = 0;
    virtual const Drafts& drafts() const noexcept = 0;
    virtual std::optional<NoteDraft> currentDraft() const = 0;
    virtual const QSet<QString>& noteActions() const noexcept = 0;
    virtual LibraryEmptyState libraryEmptyState() const = 0;
    virtual void select(const LibraryNote& note) = 0;
    virtual bool edit(NoteField::Value field, const QString& value) = 0;
    virtual AccountPresentation accountPresentation() const = 0;
    virtual bool billingPriceRegionMatches() const = 0;

    // ---- Voice sub-models -------------------------------------------------------
    virtual VoiceCaptureModel& voice() = 0;
    virtual LocalTalkCoordinator& talk() = 0;
    virtual CloudTalkModel& cloudTalk() = 0;
    virtual CloudRecordModel& cloudRecord() = 0;
    virtual VoiceOrganizationModel& organization() = 0;

    // ---- Operations -------------------------------------------------------------
    virtual QCoro::Task<> refresh() = 0;
    virtual QCoro::Task<> restoreSession() = 0;
    virtual QCoro::Task<> useLocalLibrary() = 0;
    // Without a saved account the cloud library shows its sign-in landing;
    // `onlyWithSavedAccount` keeps the local library then and says so.
    virtual QCoro::Task<> restoreCloudSession(bool onlyWithSavedAccount = false) = 0;
    virtual QCoro::Task<> signOut() = 0;
    virtual QCoro::Task<bool> createNote(QString text) = 0;
    // While failedAction() tells a failed new note: creates it again with
    // the same text under the same key; false otherwise.
    virtual QCoro::Task<bool> retryNewNote() = 0;
    virtual QCoro::Task<> save(QString id) = 0;
    virtual QCoro::Task<> togglePin() = 0;
    virtual QCoro::Task<> trashOrRestore() = 0;
    virtual QCoro::Task<> exportNotes() = 0;
    virtual QCoro::Task<> requestDeletion(QString confirmation) = 0;
    virtual QCoro::Task<> openBilling(bool upgrade) = 0;
    virtual QCoro::Task<> refreshBilling() = 0;
    virtual TalkAvailability talkAvailability() = 0;
    virtual void startTalkInWorkspace() = 0;

    // The model's own changes, which its properties notify with; the parts
    // above tell theirs. A presenter connects here or to the part.
Q_SIGNALS:
    void messageChanged();
    // A notice came or went; a new one in the same words counts.
    void noticeChanged();
    void busyChanged();
    void loadingChanged();
    void accountBusyChanged();
    void labelBusyChanged();
    void deletionInFlightChanged();
    void switchingWorkspaceChanged();
    // The window controller shows the full main window.
    void showMainWindowRequested();

protected:
    using QObject::QObject;
};

} // namespace vellora
