#pragma once

#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"
#include "VelloraSupport/SerialQueue.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <optional>
#include <vector>

namespace vellora {

class LocalNotesStore;
class VoiceContext;
class VoiceWork;

// The agent instructions being edited (one draft over the saved revisions,
// with the revision another window saved meanwhile), the history of change
// batches that conversations applied, the way from a batch to its note or
// conversation, and the undo of one batch. Acts only in the library on this
// computer: elsewhere reads are empty and actions do nothing. Failures
// become `settingsStatus` or `historyStatus`; nothing raises an alert.
// Main thread only; holds the notes model without owning it. Its writes to
// the library run one at a time, in the order asked for, on a worker with
// connections of their own.
class VoiceOrganizationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the notes model")
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY settingsChanged)
    // "automatic" or "review".
    Q_PROPERTY(QString automation READ automationName WRITE setAutomationName NOTIFY settingsChanged)
    Q_PROPERTY(bool hasInstructions READ hasInstructions NOTIFY settingsChanged)
    Q_PROPERTY(bool hasConflict READ hasConflict NOTIFY settingsChanged)
    Q_PROPERTY(QString conflictTitle READ conflictTitle NOTIFY settingsChanged)
    Q_PROPERTY(QString conflictMessage READ conflictMessage NOTIFY settingsChanged)
    Q_PROPERTY(QString settingsStatus READ settingsStatus NOTIFY settingsChanged)
    Q_PROPERTY(bool instructionsDirty READ instructionsDirty NOTIFY settingsChanged)
    Q_PROPERTY(bool canSaveInstructions READ canSaveInstructions NOTIFY settingsChanged)
    Q_PROPERTY(bool bodyTooLong READ bodyTooLong NOTIFY settingsChanged)
    Q_PROPERTY(QString historyStatus READ historyStatus NOTIFY historyChanged)
    Q_PROPERTY(bool hasMoreHistory READ hasMoreHistory NOTIFY historyChanged)

public:
    using History = std::vector<VoiceOrganizationHistoryEntry>;

    // The largest UTF-8 size of an instruction text that can be saved.
    static constexpr qsizetype maximumBodyBytes = 16384;
    // History is read in pages of this many entries.
    static constexpr qint64 historyPage = 100;

    VoiceOrganizationModel(VoiceContext& context, VoiceWork& siblings);

    // ---- Published ----------------------------------------------------------
    const std::optional<VoiceInstructionRevision>& instructions() const noexcept { return m_instructions; }
    const QString& body() const noexcept { return m_body; }
    void setBody(const QString& value);
    VoiceAutomationPolicy automation() const noexcept { return m_automation; }
    void setAutomation(VoiceAutomationPolicy value);
    QString automationName() const;
    void setAutomationName(const QString& value);
    const std::optional<VoiceInstructionRevision>& conflictingInstructions() const noexcept { return m_conflicting; }
    const QString& settingsStatus() const noexcept { return m_settingsStatus; }
    const History& history() const noexcept { return m_history; }
    bool hasMoreHistory() const noexcept { return m_hasMoreHistory; }
    const QString& historyStatus() const noexcept { return m_historyStatus; }
    const QMap<QString, qint64>& changedNotes() const noexcept { return m_changedNotes; }
    // The event id the next instruction save carries.
    const QString& saveEventID() const noexcept { return m_saveEventID; }
    // The event id kept for the undo of the entry `sequence`, if any.
    std::optional<QString> undoEventID(qint64 sequence) const;

    // ---- Readings for the views ---------------------------------------------
    bool hasInstructions() const noexcept { return m_instructions.has_value(); }
    bool hasConflict() const noexcept { return m_conflicting.has_value(); }
    QString conflictTitle() const;
    QString conflictMessage() const;
    bool instructionsDirty() const;
    bool canSaveInstructions() const;
    // The untrimmed draft is over the size a revision may have.
    bool bodyTooLong() const;

    // ---- Instructions ---------------------------------------------------------
    // Reads the newest revision beside the window, after the saves asked
    // for before: a clean draft shows it, an unsaved one keeps it as the
    // conflict.
    Q_INVOKABLE void loadInstructions() { (void)readInstructions(); }
    QCoro::Task<> readInstructions();
    // Saves the draft; an edit made while it is stored stays the draft.
    QCoro::Task<> saveInstructions();
    // The same, for the view's Save.
    Q_INVOKABLE void startSavingInstructions();
    Q_INVOKABLE void useDefaults();
    // Shows the newest revision over the draft, once read.
    Q_INVOKABLE void discardInstructionDraft() { (void)dropInstructionDraft(); }
    QCoro::Task<> dropInstructionDraft();
    Q_INVOKABLE void keepInstructionDraft();

    // ---- History ------------------------------------------------------------
    // The newest page of the history (or the next older one, once) and,
    // with the newest, the changed-note counts, read beside the window; the
    // answer to a reading made moot by a newer one is dropped.
    void refreshHistory(bool loadMore) { (void)readHistory(loadMore); }
    QCoro::Task<> readHistory(bool loadMore);
    QCoro::Task<> refreshChangedNotes();
    // One page of one session's or one note's history before `before` (the
    // newest page without it); throw the store's error.
    History sessionHistory(const QString& sessionID, std::optional<qint64> before) const;
    History noteHistory(const QString& noteID, std::optional<qint64> before) const;
    QCoro::Task<> openNote(QString noteID);
    void openSession(const QString& sessionID);
    bool sessionExists(const QString& sessionID) const;
    // Whether `library` still stores the session: one that is not stored,
    // or cannot be read, counts as gone.
    static bool sessionStored(LocalNotesStore& library, const QString& sessionID);
    QCoro::Task<> undo(VoiceOrganizationHistoryEntry entry);

    // Forgets the presented instructions, their draft, history and counts.
    void clearWorkspacePresentation();

    static inline const QString noteGoneMessage =
        QStringLiteral("This note is no longer in the local library. Its change receipt is kept here.");
    static inline const QString conversationGoneMessage =
        QStringLiteral("This conversation was deleted. Its note changes and their Undo are kept.");
    static inline const QString undoneMessage = QStringLiteral("Changes undone. Newly created notes are recoverable in Trash.");

Q_SIGNALS:
    // Any instruction reading changed (draft, revision, conflict, status,
    // or a notes-model flag Save depends on).
    void settingsChanged();
    // history, hasMoreHistory, historyStatus or changedNotes changed.
    void historyChanged();

private:
    bool isLocal() const;
    void present(const VoiceInstructionRevision& revision);
    QCoro::Task<std::optional<VoiceInstructionRevision>> readCurrent();
    QCoro::Task<> showSession(QString sessionID);
    void setSettingsStatus(const QString& value);
    void setHistoryStatus(const QString& value);
    History historyPageOf(const std::optional<QString>& sessionID, const std::optional<QString>& noteID,
                          std::optional<qint64> before) const;
    static QString newEventID();

    VoiceContext& m_context;
    VoiceWork& m_work;
    std::optional<VoiceInstructionRevision> m_instructions;
    QString m_body;
    VoiceAutomationPolicy m_automation = VoiceAutomationPolicy::automatic;
    std::optional<VoiceInstructionRevision> m_conflicting;
    QString m_settingsStatus;
    History m_history;
    bool m_hasMoreHistory = false;
    QString m_historyStatus;
    QMap<QString, qint64> m_changedNotes;
    QString m_saveEventID = newEventID();
    std::map<qint64, QString> m_undoEvents;
    // Counts the presentations (a library switch starts a new one) and the
    // newest-page readings of the history: an answer to an older one is
    // dropped.
    quint64 m_presentation = 0;
    quint64 m_historyReading = 0;
    bool m_loadingMoreHistory = false;
    SerialQueue m_writes{QStringLiteral("Organization library writes")};
};

} // namespace vellora
