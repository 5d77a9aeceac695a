#pragma once

#include "VelloraProduct/Models/Talk/TalkRelayCall.h"
#include "VelloraProduct/Models/Talk/TalkToolRelaySeam.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

namespace vellora {

// What the Undo of a note change needs beyond the relay's host.
class TalkUndoHost : public TalkRelayHost {
public:
    virtual QUuid currentRun() const = 0;
    virtual bool muted() const = 0;
};

// The user's Undo of a change the assistant made in a live conversation:
// the service runs "undo_change" on the call that made it, through the
// relay call with its retries. The outcome goes on the stored change (its
// state and sentence); after the conversation no undo is sent and the
// change is marked as undoable only from the note itself. Main thread;
// never throws.
class TalkUndo {
public:
    explicit TalkUndo(TalkRelayCall::Options retries = {});

    // Eligibility and the undoing flag are read from the stored change with
    // `change`'s id, so a second tap never sends a second undo.
    QCoro::Task<> undo(TalkChange change, TalkUndoHost& host) const;

    static bool canUndo(const std::optional<VoiceCloudTool>& tool);
    // {"callId":"<id>"}, compact.
    static QString arguments(const QString& changeID);

    static inline const QString ended = QStringLiteral("This conversation has ended. Undo the change from the note itself.");
    static inline const QString endedOnServer =
        QStringLiteral("This conversation has ended on the server. Undo the change from the note itself.");
    static inline const QString mayNotHaveGoneThrough =
        QStringLiteral("Undo may not have gone through. Its answer didn\u2019t arrive. Check the note before trying again.");
    static inline const QString noteChangedSince = QStringLiteral("Undo didn\u2019t go through: the note changed since.");

private:
    TalkRelayCall::Options m_retries;
};

} // namespace vellora
