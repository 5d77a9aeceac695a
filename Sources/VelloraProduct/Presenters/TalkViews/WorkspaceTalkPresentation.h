#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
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
    // The last start failed before the conversation went live, and whether
    // it was refused for want of credits.
    bool startFailed = false;
    bool refusedForCredits = false;

    bool busy() const;    // connecting, live or finalizing
    bool running() const; // connecting or live
};

// The button in the note editor's toolbar.
struct WorkspaceTalkButtonFace {
    Q_GADGET
    QML_VALUE_TYPE(workspaceTalkButtonFace)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString help MEMBER help)
    Q_PROPERTY(QString shortcut MEMBER shortcut)
    Q_PROPERTY(bool busy MEMBER busy)

public:
    QString label{};
    QString help{};
    QString shortcut{}; // empty while busy
    bool busy = false;
    friend bool operator==(const WorkspaceTalkButtonFace&, const WorkspaceTalkButtonFace&) = default;
};

// The side panel's transcript extras and controls; QML reads a missing text
// as "".
struct WorkspaceTalkPanelFace {
    Q_GADGET
    QML_VALUE_TYPE(workspaceTalkPanelFace)
    Q_PROPERTY(QString continuationNotice READ continuationNoticeText)
    Q_PROPERTY(QString warning READ warningText)
    Q_PROPERTY(bool reconnecting MEMBER reconnecting)
    Q_PROPERTY(QString status READ statusText)
    Q_PROPERTY(bool statusFailed MEMBER statusFailed)
    Q_PROPERTY(QString settlementSummary READ settlementSummaryText)
    Q_PROPERTY(QString pendingReceipt READ pendingReceiptText)
    Q_PROPERTY(bool dotAccent MEMBER dotAccent)
    Q_PROPERTY(QString statusLine MEMBER statusLine)
    Q_PROPERTY(double meterLevel MEMBER meterLevel)
    Q_PROPERTY(bool showsMute MEMBER showsMute)
    Q_PROPERTY(bool muted MEMBER muted)
    Q_PROPERTY(bool muteEnabled MEMBER muteEnabled)
    Q_PROPERTY(bool showsStart MEMBER showsStart)
    Q_PROPERTY(QString startTitle MEMBER startTitle)
    Q_PROPERTY(bool startEnabled MEMBER startEnabled)
    Q_PROPERTY(bool showsStop MEMBER showsStop)
    Q_PROPERTY(QString stopTitle MEMBER stopTitle)
    Q_PROPERTY(bool showsAddCredits MEMBER showsAddCredits)
    Q_PROPERTY(bool showsKeptNote MEMBER showsKeptNote)
    Q_PROPERTY(QString scrollKey MEMBER scrollKey)
    Q_PROPERTY(QString hideHelp READ hideHelp CONSTANT)
    Q_PROPERTY(QString keptNote READ keptNote CONSTANT)

public:
    std::optional<QString> continuationNotice{};
    std::optional<QString> warning{}; // the renewal problem, else the time-limit warning
    bool reconnecting = false;
    std::optional<QString> status{}; // under the timeline: no lines yet, or failed
    bool statusFailed = false;       // the status tells a failure: a warning, and an alert for a screen reader
    std::optional<QString> settlementSummary{};
    std::optional<QString> pendingReceipt{};

    bool dotAccent = false;
    QString statusLine{};
    double meterLevel = 0;
    bool showsMute = false;
    bool muted = false;
    bool muteEnabled = false;
    bool showsStart = false;
    QString startTitle{};
    bool startEnabled = false;
    bool showsStop = false;
    QString stopTitle{};
    bool showsAddCredits = false;
    bool showsKeptNote = false;
    QString scrollKey{};

    QString continuationNoticeText() const { return continuationNotice.value_or(QString()); }
    QString warningText() const { return warning.value_or(QString()); }
    QString statusText() const { return status.value_or(QString()); }
    QString settlementSummaryText() const { return settlementSummary.value_or(QString()); }
    QString pendingReceiptText() const { return pendingReceipt.value_or(QString()); }
    static QString hideHelp();
    static QString keptNote();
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
