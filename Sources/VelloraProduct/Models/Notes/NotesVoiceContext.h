/*
 * Implements the interface through which the voice models read the library and account, start
 * library operations and move the window, so that they need not include the notes model's own
 * header. Apart from what the base class keeps, the object holds one reference and no copy of the
 * model's state. Plain readings return at once, while longer operations return a task for the
 * caller to await.
 */
#pragma once

#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"

namespace vellora {

class NotesModel;

// The voice models' context over the notes model: each reading and
// operation is the notes model's or its part's of the same name, and a page
// to show is set on the window's navigation. Owned by the notes model.
class NotesVoiceContext final : public VoiceContext {
    Q_OBJECT

public:
    // The constructor connects to the notes model and to its account, so the account must already
    // exist when this object is built.
    explicit NotesVoiceContext(NotesModel& notes);

    QObject* object() noexcept override;
    VoiceWork& voiceWork() noexcept override;

    const ProductService& service() const noexcept override;
    LocalNotesStore& localStore() const noexcept override;
    const std::shared_ptr<UserDefaults>& preferences() const noexcept override;
    const SpeechSetup& speechSetup() const noexcept override;

    bool isLocal() const noexcept override;
    // A reference to the optional, empty without a session. A coroutine that needs the value as it
    // was before a co_await must take a copy first.
    const std::optional<AccountSession>& session() const noexcept override;
    bool sessionConfirmed() const noexcept override;
    bool cloudReady() const noexcept override;
    bool accountUnconfirmed() const noexcept override;
    bool accountCheckFailed() const noexcept override;
    bool needsSignIn() const noexcept override;
    const std::optional<BillingStatus>& billing() const noexcept override;

    bool libraryWorkRuns() const noexcept override;
    bool loading() const noexcept override;
    QCoro::Task<> loadingChange() override;

    const std::vector<LibraryNote>& notes() const noexcept override;
    const std::vector<notes::NoteLabel>& labels() const noexcept override;
    std::optional<QString> openNoteID() const override;
    TalkAvailability talkAvailability() override;

    QCoro::Task<> refresh() override;
    QCoro::Task<> restoreSession() override;
    QCoro::Task<> useLocalLibrary() override;
    QCoro::Task<> networkReturned() override;
    QCoro::Task<std::optional<BillingStatus>> reloadBilling() override;
    QCoro::Task<std::optional<BillingStatus>> reloadBilling(AccountSession account) override;
    QCoro::Task<> refreshBilling() override;
    QCoro::Task<std::optional<QString>> navigateForTalk(VoiceCloudNavigation navigation, QString expectedTenantID,
                                                        QString expectedUserID, std::function<bool()> isCurrent) override;
    void guardCloudOrganizationEdits(const QSet<QString>& noteIDs) const override;
    void guardLocalOrganizationEdits(const QSet<QString>& noteIDs) const override;

    void showSection(const QString& section) override;
    // Default arguments follow the static type: a call through VoiceContext uses the default
    // declared there, so the two should agree.
    void showNote(const LibraryNote& note, bool clearSearch = false) override;
    void showSessionDetail(const QString& sessionID) override;

private:
    NotesModel& m_notes;
};

} // namespace vellora
