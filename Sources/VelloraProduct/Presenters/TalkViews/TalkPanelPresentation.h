#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkReadings.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraProduct/Presenters/TalkViews/TalkFaces.h"

#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// What the capture page's Talk panel reads of the engine, the Talk gate and
// a forced rendering state, as plain values. `forced` is set only for fixed
// pictures; then availability counts as ready and the receipt is `receipt`.
struct TalkPanelSnapshot {
    using Phase = CloudTalkModel::Phase;

    bool forced = false;
    bool speaking = false;
    std::optional<QString> forcedReceipt;

    TalkAvailability::State availability = TalkAvailability::State::ready;
    Phase phase = Phase::idle;
    int lineCount = 0;
    qsizetype lastLineLength = 0;
    int changeCount = 0;
    std::optional<TalkChange::State> lastChangeState;
    // A change is running.
    bool working = false;
    // A change could still be undone, or its undo was refused for good.
    bool undoWasOffered = false;

    QString status;
    QString timer;
    bool muted = false;
    bool changingMute = false;
    bool reconnecting = false;
    std::optional<QString> expiryWarning;
    bool checkingAvailability = false;
    std::optional<QString> availabilityProblem;
    bool awaitingFinalBill = false;
    bool isBusy = false;
    std::optional<QString> startBlocker;
    std::optional<QString> holdSummary;
    std::optional<QString> creditsWarning;
    std::optional<QString> pendingReceipt;
    std::optional<QString> settlementSummary;
    bool receiptIsSettling = false;
    // The last start failed before the conversation went live, and whether
    // it was refused for want of credits.
    bool startFailed = false;
    bool refusedForCredits = false;

    // The panel's reading of the engine's readings.
    static TalkPanelSnapshot of(const CloudTalkReadings& readings);
    // A forced rendering state (the engine's actions still run).
    static TalkPanelSnapshot forcedBy(Phase phase, const QString& timer, const QString& status, bool muted, bool working,
                                      bool speaking, const std::vector<TalkLine>& lines, const std::vector<TalkChange>& changes,
                                      std::optional<QString> receipt);
    // The counts and flags that depend on the lines and the changes.
    void take(const std::vector<TalkLine>& lines, const std::vector<TalkChange>& changes);
};

// Every decision of the Talk panel over a snapshot. Pure.
namespace TalkPanelPresentation {

enum class Body { gate, introduction, conversation };
Body body(const TalkPanelSnapshot& s);

struct Gate {
    QString title;
    QString text;
    // Only on the failed check's face: the progress while a check runs,
    // else "Check Again".
    bool progress = false;
    bool checkAgain = false;
    friend bool operator==(const Gate&, const Gate&) = default;
};
Gate gate(const TalkPanelSnapshot& s);

using Notice = TalkNoticeRow;
// The banners in their order; none for a forced state.
std::vector<Notice> notices(const TalkPanelSnapshot& s);

struct Receipt {
    QString text;
    bool pending = false;
    // The "Settling" indicator.
    bool settling = false;
    bool checkAgain = false;
    friend bool operator==(const Receipt&, const Receipt&) = default;
};
std::optional<Receipt> introductionReceipt(const TalkPanelSnapshot& s);
std::optional<Receipt> conversationReceipt(const TalkPanelSnapshot& s);

// The sentence that undo was available, under an ended conversation.
bool showsUndoNote(const TalkPanelSnapshot& s);

enum class Indicator { none, progress, mutedDot, accentDot, speaking };
Indicator indicator(const TalkPanelSnapshot& s);

struct Footer {
    enum class Kind { recordInstead, startTalking, connecting, live, newConversation, tryAgain };
    Kind kind = Kind::startTalking;
    // Start Talking, New Conversation and the mute button.
    bool enabled = true;
    QString muteLabel;
    QString muteSymbol;
    friend bool operator==(const Footer&, const Footer&) = default;
};
Footer footer(const TalkPanelSnapshot& s);

// The elapsed time as shown: "1:05", "10:05".
QString clock(const TalkPanelSnapshot& s);
// Changes whenever the transcript grows or the conversation moves on.
QString scrollKey(const TalkPanelSnapshot& s);
QString phaseName(CloudTalkModel::Phase phase);

inline const QString undoNote =
    QStringLiteral("Undo was available during the conversation. To revert a change now, edit the note.");
inline const QString reconnectingMessage =
    QStringLiteral("The connection is interrupted. The conversation resumes if it comes back within a few seconds; otherwise it "
                   "ends and is closed.");
inline const QString muteHelp =
    QStringLiteral("Mute keeps your microphone out of the conversation; it keeps running and using credits");

} // namespace TalkPanelPresentation
} // namespace vellora
