#pragma once

#include "VelloraProduct/Talk/CloudTalkModel.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace vellora {

// What the workspace Talk button and the Talk side panel read of the
// engine (or of a fixed rendering state), as a plain value.
struct WorkspaceTalkSnapshot {
    CloudTalkModel::Phase phase = CloudTalkModel::Phase::idle;
    QString status;
    QString timer; // "%02d:%02d"
    double level = 0;
    bool muted = false;
    bool changingMute = false;
    bool canResume = false;
    int lineCount = 0;
    int lastLineLength = 0; // characters of the last line's text
    int changeCount = 0;
    bool reconnecting = false;
    std::optional<QString> continuationNotice;
    std::optional<QString> expiryWarning;
    std::optional<QString> renewalProblem;
    std::optional<qint64> minutesLeft;
    std::optional<QString> settlementSummary;
    std::optional<QString> pendingReceipt;

    bool busy() const;    // connecting, live or finalizing
    bool running() const; // connecting or live
};

// The button in the note editor's toolbar.
struct WorkspaceTalkButtonFace {
    QString label;
    QString help;
    QString shortcut; // empty while busy
    bool busy = false;
    QVariantMap toMap() const;
    friend bool operator==(const WorkspaceTalkButtonFace&, const WorkspaceTalkButtonFace&) = default;
};

// The side panel's transcript extras and controls.
struct WorkspaceTalkPanelFace {
    std::optional<QString> continuationNotice;
    std::optional<QString> warning; // the renewal problem, else the time-limit warning
    bool reconnecting = false;
    std::optional<QString> status; // under the timeline: no lines yet, or failed
    std::optional<QString> settlementSummary;
    std::optional<QString> pendingReceipt;

    bool dotAccent = false;
    QString statusLine;
    double meterLevel = 0;
    bool showsMute = false;
    bool muted = false;
    bool muteEnabled = false;
    bool showsStart = false;
    QString startTitle;
    bool startEnabled = false;
    bool showsStop = false;
    QString stopTitle;
    bool showsAddCredits = false;
    bool showsKeptNote = false;
    QString scrollKey;

    QVariantMap toMap() const;
    friend bool operator==(const WorkspaceTalkPanelFace&, const WorkspaceTalkPanelFace&) = default;
};

namespace WorkspaceTalkPresentation {

inline const QString shortcut = QStringLiteral("Ctrl+Shift+T");
inline const QString keptNote = QStringLiteral("Conversation kept in this window.");
inline const QString hideHelp = QStringLiteral("Hide Talk \u2014 the conversation keeps running");

WorkspaceTalkButtonFace button(const WorkspaceTalkSnapshot& talk);
WorkspaceTalkPanelFace panel(const WorkspaceTalkSnapshot& talk);
// "Resume Talk", "Start a new Talk" or "Start Talk".
QString startTitle(const WorkspaceTalkSnapshot& talk);
// The panel's accessibility label: the current draft's title when there is
// one (none without a current draft), else the section's name.
QString context(const std::optional<QString>& draftTitle, const QString& section);

} // namespace WorkspaceTalkPresentation

} // namespace vellora
