/*
 * Derives the texts and control states of the Talk button and side panel from one snapshot of the
 * conversation. Nothing is stored here: equal snapshots give equal faces, so a caller can rebuild
 * a face and compare it with the last. The split between busy and running carries most of the
 * decisions, as finalizing is busy but no longer running.
 */
#include "VelloraProduct/Presenters/TalkViews/WorkspaceTalkPresentation.h"

#include <QMetaEnum>

namespace vellora {

namespace {

QString phaseName(CloudTalkModel::Phase phase) {
    // A value without a key in the enum's meta-object gives an empty name.
    return QString::fromLatin1(QMetaEnum::fromType<CloudTalkModel::Phase>().valueToKey(int(phase)));
}

} // namespace

bool WorkspaceTalkSnapshot::busy() const {
    using Phase = CloudTalkModel::Phase;
    return phase == Phase::connecting || phase == Phase::live || phase == Phase::finalizing;
}

bool WorkspaceTalkSnapshot::running() const {
    return phase == CloudTalkModel::Phase::connecting || phase == CloudTalkModel::Phase::live;
}

QString WorkspaceTalkPanelFace::hideHelp() { return WorkspaceTalkPresentation::hideHelp; }

QString WorkspaceTalkPanelFace::keptNote() { return WorkspaceTalkPresentation::keptNote; }

namespace WorkspaceTalkPresentation {

// Resuming wins over the line count, so a resumable conversation with lines still reads "Resume
// Talk".
QString startTitle(const WorkspaceTalkSnapshot& talk) {
    if (talk.canResume) return QStringLiteral("Resume Talk");
    if (talk.lineCount > 0) return QStringLiteral("Start a new Talk");
    return QStringLiteral("Start Talk");
}

WorkspaceTalkButtonFace button(const WorkspaceTalkSnapshot& talk) {
    // While busy the button toggles the panel, so it shows the time, as in "Talk · 02:15", and
    // gives up its shortcut.
    if (talk.busy()) return {QStringLiteral("Talk \u00b7 ") + talk.timer, QStringLiteral("Show or hide Talk"), QString(), true};
    return {startTitle(talk), QStringLiteral("Start Talk (") + shortcut + u')', shortcut, false};
}

WorkspaceTalkPanelFace panel(const WorkspaceTalkSnapshot& talk) {
    using Phase = CloudTalkModel::Phase;
    WorkspaceTalkPanelFace face;
    face.continuationNotice = talk.continuationNotice;
    face.warning = talk.renewalProblem ? talk.renewalProblem : talk.expiryWarning;
    face.reconnecting = talk.reconnecting;
    // Once there are lines the status stays out of the timeline unless the phase is failed; the
    // status line further down still carries it.
    if (talk.lineCount == 0 || talk.phase == Phase::failed) face.status = talk.status;
    face.statusFailed = talk.phase == Phase::failed && face.status && !face.status->isEmpty();
    face.settlementSummary = talk.settlementSummary;
    face.pendingReceipt = talk.pendingReceipt;

    const bool live = talk.phase == Phase::live;
    face.dotAccent = live && !talk.muted;
    // A start that failed never began a conversation that could have ended.
    if (talk.startFailed)
        face.statusLine = QStringLiteral("Not started");
    else
        face.statusLine = !talk.running() && talk.phase != Phase::idle ? QStringLiteral("Conversation ended") : talk.status;
    face.meterLevel = talk.muted ? 0 : talk.level;
    face.showsMute = live;
    face.muted = talk.muted;
    face.muteEnabled = !talk.changingMute;
    // In finalizing, start is shown but disabled: running is false while busy is still true. Stop
    // has gone by then.
    face.showsStart = !talk.running();
    face.startTitle = talk.startFailed ? QStringLiteral("Try Again") : startTitle(talk);
    face.startEnabled = !talk.busy();
    face.showsStop = talk.running();
    face.stopTitle = talk.phase == Phase::connecting ? QStringLiteral("Cancel") : QStringLiteral("End");
    // After a failed start only a refusal for credits offers the purchase. Otherwise a renewal
    // problem or exactly zero minutes does; an unknown minutesLeft doesn't equal zero.
    face.showsAddCredits =
        talk.startFailed ? talk.refusedForCredits : talk.renewalProblem.has_value() || talk.minutesLeft == qint64(0);
    face.showsKeptNote = !talk.running() && !talk.startFailed;
    // The key changes whenever the content grows or the phase moves. If the last of 3 lines grows
    // from 42 to 47 characters beside 1 change, "3-42-1-live" becomes "3-47-1-live".
    face.scrollKey = QStringLiteral("%1-%2-%3-%4")
                         .arg(talk.lineCount)
                         .arg(talk.lastLineLength)
                         .arg(talk.changeCount)
                         .arg(phaseName(talk.phase));
    return face;
}

QString context(const std::optional<QString>& draftTitle, const QString& section) {
    // An untitled draft still counts as a draft, so an empty title gives "Talk about Untitled" and
    // not the section.
    if (draftTitle) return QStringLiteral("Talk about ") + (draftTitle->isEmpty() ? QStringLiteral("Untitled") : *draftTitle);
    static const QString labelPrefix = QStringLiteral("label:");
    QString name = QStringLiteral("Notes");
    // "label:Work" gives "Talk in Work"; a section not recognised here falls back to "Notes".
    if (section.startsWith(labelPrefix))
        name = section.mid(labelPrefix.size());
    else if (section == QLatin1String("sessions"))
        name = QStringLiteral("Sessions");
    else if (section == QLatin1String("settings"))
        name = QStringLiteral("Settings");
    return QStringLiteral("Talk in ") + name;
}

} // namespace WorkspaceTalkPresentation

} // namespace vellora
