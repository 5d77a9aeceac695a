// The account-level actions: notes export and account deletion.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"

#include <QPointer>

namespace vellora {

QCoro::Task<> NotesModel::exportNotes() {
    if (m_accountBusy) co_return;
    if (showsSignIn()) co_return;
    if (accountUnconfirmed()) {
        setMessage(unconfirmedAccountMessage);
        co_return;
    }
    if (hasUnsavedDrafts()) {
        setMessage(QStringLiteral("Save your drafts before exporting. The export contains saved notes."));
        co_return;
    }
    // Both an unset callback and a callback that returns nothing end the export without a message.
    // This comes before the busy flag is raised, so there is nothing to undo.
    const std::optional<QString> destination = exportDestination ? exportDestination() : std::nullopt;
    if (!destination) co_return;
    setAccountBusy(true);
    QPointer<NotesModel> self(this);
    try {
        // One busy flag covers both sources: the local library's worker or the cloud service
        // writes the file, and either returns the number of notes used in the notice.
        const qint64 count =
            isLocal() ? co_await localNotes().exportTo(*destination) : co_await m_service.exportNotes(*destination);
        if (!self) co_return;
        const QString sentence = QStringLiteral("Exported ") + QString::number(count) + QStringLiteral(" notes.");
        Notice notice{{}, sentence, Notice::Kind::success, here(), {NoticeAction::showInFolder}};
        notice.file = *destination;
        publish(std::move(notice));
    } catch (const std::exception& error) {
        if (!self) co_return;
        setMessage(safeMessage(error));
    }
    // Reached after success and after a caught failure alike, so the account does not stay busy.
    setAccountBusy(false);
}

// Asks the service to delete the account and, once that is scheduled, empties the workspace as a
// sign-out would. The checks run from voice work through pending requests and the typed email to
// unsaved drafts; the first that fails ends the request.
QCoro::Task<> NotesModel::requestDeletion(QString confirmation) {
    if (voice().isBusy()) {
        setMessage(QStringLiteral("Finish the current voice session before requesting account deletion."));
        co_return;
    }
    if (m_accountBusy || m_busy || m_labelBusy || !session()) co_return;
    if (accountUnconfirmed()) {
        setMessage(unconfirmedAccountMessage);
        co_return;
    }
    // Both sides are brought to NFC, so an accented letter typed as one code point equals the same
    // letter typed as base plus combining mark. Case and surrounding spaces still count as
    // differences.
    if (confirmation.normalized(QString::NormalizationForm_C) != session()->user.email.normalized(QString::NormalizationForm_C)) {
        setMessage(QStringLiteral("Enter your account email to confirm deletion."));
        co_return;
    }
    if (hasUnsavedDrafts() || !m_library.saving().isEmpty() || !noteActions().isEmpty()) {
        setMessage(QStringLiteral("Save or copy your drafts before requesting account deletion."));
        co_return;
    }
    setAccountBusy(true);
    setDeletionInFlight(true);
    QPointer<NotesModel> self(this);
    try {
        const DeletionRequest reply = co_await m_service.requestAccountDeletion();
        if (!self) co_return;
        // Only a scheduled deletion touches local state. Otherwise the session, notes and
        // selection stay and just a message is shown.
        if (reply.scheduled) {
            m_voiceWork.clearWorkspacePresentation(false);
            // The generation is renewed before the session goes, so that work which remembered the
            // earlier generation can tell that its account is no longer current.
            m_account.renewGeneration();
            cutOffLoads();
            setSession(std::nullopt);
            setSessionConfirmed(false);
            setAccountCheckFailed(false);
            m_account.dropHeldSignOut();
            m_account.stopRetries();
            setNotes({});
            setDrafts({});
            setLabels({});
            m_navigation.setSelection(std::nullopt);
            setBilling(std::nullopt);
            m_navigation.setSection(QStringLiteral("notes"));
            QString sentence = deletionRequestedMessage;
            try {
                // The service has already accepted the deletion, so a keyring that cannot be
                // cleared does not turn the result into a failure; it only adds a sentence to the
                // notice.
                m_service.vault()->clear();
            } catch (const std::exception&) {
                sentence += QStringLiteral(" Unlock your login keyring to remove the saved, revoked session.");
            }
            // Done as asked: there is nothing to try again.
            publish(Notice{{}, sentence, Notice::Kind::success, NoticePlace::window(), {}, true});
        } else {
            setMessage(safeMessage(CloudError(QStringLiteral("The deletion request was not accepted. Try again."), 0)));
        }
    } catch (const std::exception& error) {
        if (!self) co_return;
        setMessage(safeMessage(error));
    }
    // Both flags fall on all three outcomes: scheduled, not accepted and thrown.
    setAccountBusy(false);
    setDeletionInFlight(false);
}

} // namespace vellora
