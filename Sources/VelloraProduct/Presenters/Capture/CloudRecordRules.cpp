/*
 * Decides from one set of plain readings what the cloud recording views show: the panel with its
 * banners, buttons and menu, the change rows, the option checks and the recordings page. The
 * functions keep no state and start nothing. The button and menu keys made here are the strings
 * the panel's presenter compares when an action comes back, so both sides must change together.
 * For the page, rows builds entries from three lists, groups sorts them into days, and problems
 * speaks for the unreadable records that rows leaves out.
 */
#include "VelloraProduct/Presenters/Capture/CloudRecordRules.h"

#include "VelloraProduct/Presenters/Window/ShortDate.h"
#include "VelloraSupport/InternetDateTime.h"
#include "VelloraSupport/Utf8.h"

#include <algorithm>

namespace vellora::CloudRecordRules {

namespace {

const QString warning = QStringLiteral("warning");
const QString neutral = QStringLiteral("neutral");
const QString triangle = QStringLiteral("exclamationmark.triangle");

// Governs whether an item is enabled, not whether it is listed: a menu item can be present and
// greyed.
bool openable(const CloudRecordReadings& r) { return r.canOpen && r.sessionConfirmed; }

bool refreshApplies(const CloudRecordReadings& r) { return r.hasSnapshot && !r.isBusy; }

bool resumeApplies(const CloudRecordReadings& r) { return refreshApplies(r) && r.jobResumable; }

// Needs a selection with a local id, no result yet and a session not already cancelled. The
// working phase is not among the phases that allow it.
bool cancelApplies(const CloudRecordReadings& r) {
    const bool phase = r.phase == Phase::uploading || r.phase == Phase::processing || r.phase == Phase::attention;
    return r.hasSelectedLocalID && phase && !r.hasRecordResult && r.sessionState != QLatin1String("cancelled");
}

// Several banners can stand together, in the order of these checks. The credits warning is
// withheld once the phase is saved.
std::vector<Banner> banners(const CloudRecordReadings& r) {
    std::vector<Banner> list;
    if (r.fallbackToLocalAvailable)
        list.push_back({QStringLiteral("fallback"), warning, QStringLiteral("laptopcomputer"),
                        QStringLiteral("Record on this computer works offline, transcribed by the local speech model."),
                        QStringLiteral("Record on this computer")});
    if (r.expiryWarning) list.push_back({QStringLiteral("expiry"), warning, QStringLiteral("clock"), *r.expiryWarning, {}});
    if (r.holdSummary) list.push_back({QStringLiteral("hold"), neutral, QStringLiteral("creditcard"), *r.holdSummary, {}});
    if (r.creditsWarning && r.phase != Phase::saved)
        list.push_back({QStringLiteral("credits"), warning, QStringLiteral("creditcard"), *r.creditsWarning,
                        QStringLiteral("Manage Credits…")});
    if (!r.historyMessage.isEmpty()) list.push_back({QStringLiteral("history"), warning, triangle, r.historyMessage, {}});
    return list;
}

Button close() { return {QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("glass"), true}; }

} // namespace

// Capturing is left out: the panel marks it as live instead of busy. This looks at the phase alone
// and is separate from the isBusy reading.
bool working(Phase phase) {
    return phase == Phase::preparing || phase == Phase::uploading || phase == Phase::working || phase == Phase::processing;
}

// Recover is enabled whenever it is listed, while the other items also need an open, confirmed
// session. Resume and retry exclude each other: a failed session whose job is resumable offers
// only Continue Remaining Audio.
std::vector<MenuItem> menuItems(const CloudRecordReadings& r) {
    std::vector<MenuItem> items;
    const bool enabled = openable(r);
    if (r.canRecover) items.push_back({QStringLiteral("recover"), QStringLiteral("Recover Saved Recording"), true});
    if (refreshApplies(r)) items.push_back({QStringLiteral("refresh"), QStringLiteral("Refresh Session"), enabled});
    if (resumeApplies(r))
        items.push_back({QStringLiteral("resume"), QStringLiteral("Continue Remaining Audio"), enabled});
    else if (refreshApplies(r) && r.sessionState == QLatin1String("failed") && !r.hasRecordResult)
        items.push_back({QStringLiteral("retry"), QStringLiteral("Retry Cloud Processing"), enabled});
    if (cancelApplies(r)) items.push_back({QStringLiteral("cancel"), QStringLiteral("Cancel Processing"), enabled});
    return items;
}

// True exactly when menuItems returns something, because resume and retry both require
// refreshApplies. A new menu item with a condition of its own must be added here too, or the menu
// could stay hidden while holding it.
bool hasRecovery(const CloudRecordReadings& r) { return r.canRecover || refreshApplies(r) || cancelApplies(r); }

// Uploading gives active, pending, pending; any other phase gives done, active, pending. That
// second answer also comes back for phases such as ready, so the result means something only while
// the panel's showsSteps is true.
std::vector<Step> steps(Phase phase) {
    const int active = phase == Phase::uploading ? 0 : 1;
    const QString titles[] = {QStringLiteral("Upload"), QStringLiteral("Transcribe"), QStringLiteral("Save note")};
    std::vector<Step> list;
    for (int i = 0; i < 3; ++i)
        list.push_back({titles[i], i < active    ? QStringLiteral("done")
                                   : i == active ? QStringLiteral("active")
                                                 : QStringLiteral("pending")});
    return list;
}

// Works through early returns, and their order matters: signed out, then preparing or capturing,
// then saved, then a fixed screen, then the action row with its menu. Each return leaves the later
// parts of the panel at their defaults.
Panel panel(const CloudRecordReadings& r, bool fixture) {
    Panel p;
    // A pinned stage does not set signedIn, so a fixed screen skips this test; otherwise it would
    // show the introduction.
    if (!fixture && !r.signedIn) {
        p.intro = true;
        return p;
    }
    const bool capturing = r.phase == Phase::capturing;
    p.status = capturing ? QStringLiteral("Transcribing in the cloud as you speak.\nThe note is saved when you stop.") : r.status;
    // Attention wins over a saved note: with both, the tone is warning.
    p.tone = r.phase == Phase::attention ? warning : r.notesSaved ? QStringLiteral("success") : neutral;
    p.busy = working(r.phase);
    p.live = capturing;
    // Provisional words alone are enough to replace the Listening placeholder, which appears only
    // while capturing with both texts empty.
    if (!r.transcript.isEmpty() || !r.provisional.isEmpty()) {
        p.showsWords = true;
        p.finalWords = r.transcript;
        p.partialWords = r.provisional;
    } else if (capturing) {
        p.showsWords = true;
        p.partialWords = QStringLiteral("Listening…");
        p.listening = true;
    }
    p.showsSteps = r.phase == Phase::uploading || r.phase == Phase::working || r.phase == Phase::processing;
    if (!fixture) p.banners = banners(r);
    p.showsChanges = !capturing && !p.busy && !r.history.empty();

    // Comes before the saved check, so a recording under way offers Stop even if notesSaved is
    // still set.
    if (capturing || r.phase == Phase::preparing) {
        p.buttons.push_back({QStringLiteral("stop"), QStringLiteral("Stop and Save"), QStringLiteral("destructive"), true});
        return p;
    }
    if (r.notesSaved) {
        p.buttons.push_back(close());
        // Shown enabled on a fixed screen whatever the session, though pressing it there starts
        // nothing.
        p.buttons.push_back(
            {QStringLiteral("openNote"), QStringLiteral("Open Note"), QStringLiteral("primary"), fixture || openable(r)});
        return p;
    }
    if (fixture) return p;
    p.actionRow = true;
    p.menu = menuItems(r);
    p.menuVisible = hasRecovery(r);
    // When a finished live recording has words but no note, Retry Saving Note takes the place of
    // Close. In phases other than attention and ready, no button is added here.
    if (r.liveFinishedWithoutNote && !r.transcript.isEmpty() && r.phase == Phase::attention)
        p.buttons.push_back(
            {QStringLiteral("retrySave"), QStringLiteral("Retry Saving Note"), QStringLiteral("primary"), openable(r)});
    else if (r.phase == Phase::attention || r.phase == Phase::ready)
        p.buttons.push_back(close());
    return p;
}

// ---- Change history ----------------------------------------------------------------

ChangePresentation change(const QStringList& titles, const QString& createdAt, bool undone, const QString& disposition,
                          const QLocale& locale, const QTimeZone& zone) {
    ChangePresentation presentation;
    presentation.title = titles.isEmpty() ? QStringLiteral("No note changes") : titles.join(QStringLiteral(", "));
    // Undone replaces the date, and the return comes before canUndo could be set, so the same
    // change is not offered for undoing twice.
    if (undone) {
        presentation.detail = QStringLiteral("Undone");
        return presentation;
    }
    const auto made = InternetDateTime::parseServiceTimestamp(createdAt);
    // A timestamp that cannot be parsed is shown as it was received.
    presentation.detail = made ? VLDate::mediumDateShortTime(*made, locale, zone) : createdAt;
    presentation.canUndo = disposition == QLatin1String("saved");
    return presentation;
}

// ---- Options -----------------------------------------------------------------------

bool instructionsFit(const QString& instructions) { return utf8::byteLength(instructions) <= instructionsLimit; }

// A text exactly at the limit fits. Since é takes two bytes in UTF-8, 100 of them use up 200 of
// the limit.
Hint instructionsHint(const QString& instructions) {
    // The sentence says characters; the limit counts UTF-8 bytes.
    if (!instructionsFit(instructions))
        return {QStringLiteral("Shorten this context to 4,000 characters before starting."), true};
    return {QStringLiteral("Names, vocabulary or language hints. Your labels are sent as keywords."), false};
}

bool mayStorePreferences(bool busy, bool prefixKnown, const QString& instructions) {
    return !busy && prefixKnown && instructionsFit(instructions);
}

// The account noted earlier must still be the current one; a switch in between, or a message of
// any kind, stops the step.
bool manageGoesOn(const AccountIdentity& noted, const AccountIdentity& now, const QString& message, bool billingPresent) {
    return message.isEmpty() && billingPresent && noted == now;
}

// ---- Cloud recordings page ---------------------------------------------------------

PageContent pageContent(const CloudRecordReadings& r) {
    if (!r.signedIn) return PageContent::signedOut;
    // Counts unreadable records as well, although rows skips them. A page holding only those is a
    // list, so the sentences from problems have a place.
    const bool nothing = r.liveRecords.empty() && r.localSessions.empty() && r.remoteSessions.empty();
    // Loading shows only while there is nothing to list; entries already present stay up during a
    // refresh. With nothing to list and nothing pending, a history problem gives list, not empty.
    if (nothing && r.historyPending) return PageContent::loading;
    if (nothing && !r.historyProblem) return PageContent::empty;
    return PageContent::list;
}

// Rows come out as live, journal, remote. The prefix keeps ids from different sources apart. The
// last field is the index in the source's own vector, not the row's position: if the first live
// record is unreadable, the first row carries index 1. It holds only for the readings it was made
// from.
std::vector<SessionRow> rows(const CloudRecordReadings& r) {
    std::vector<SessionRow> list;
    const QString untitled = QStringLiteral("Cloud voice note");
    const auto dateOf = [](const QString& iso) { return InternetDateTime::parseServiceTimestamp(iso); };
    for (int i = 0; i < int(r.liveRecords.size()); ++i) {
        const auto& live = r.liveRecords[i];
        if (!live.readable) continue;
        SessionRow row{QStringLiteral("live:") + live.id,
                       live.noteTitle.value_or(untitled),
                       {},
                       {},
                       dateOf(live.createdAt),
                       SessionRow::Source::live,
                       i};
        // A finished recording with no words and no note has simply ended. With words but no note,
        // or unfinished and without a note, it needs attention.
        const bool noSpeech = !live.noteSaved && live.finished && live.transcriptEmpty;
        if (noSpeech)
            row.ending = SessionRow::Ending::noSpeech;
        else if (!live.noteSaved)
            row.status = SessionRow::Status::needsAttention;
        list.push_back(std::move(row));
    }
    for (int i = 0; i < int(r.localSessions.size()); ++i) {
        const auto& journal = r.localSessions[i];
        if (!journal.readable) continue;
        SessionRow row{QStringLiteral("local:") + journal.id, untitled, {}, {}, dateOf(journal.createdAt),
                       SessionRow::Source::journal,           i};
        if (journal.cancelled) row.ending = SessionRow::Ending::cancelled;
        // A cancelled journal is settled even if its input was never closed; otherwise an open
        // input asks for attention.
        if (!journal.cancelled && !journal.inputClosed) row.status = SessionRow::Status::needsAttention;
        list.push_back(std::move(row));
    }
    for (int i = 0; i < int(r.remoteSessions.size()); ++i) {
        const auto& remote = r.remoteSessions[i];
        // A readable journal of the same session stands for it.
        const bool journaled = std::any_of(r.localSessions.begin(), r.localSessions.end(), [&](const auto& journal) {
            return journal.readable && journal.sessionID && *journal.sessionID == remote.id;
        });
        if (journaled) continue;
        SessionRow row{
            QStringLiteral("remote:") + remote.id, untitled, {}, {}, dateOf(remote.createdAt), SessionRow::Source::remote, i};
        if (remote.state == QLatin1String("failed")) row.status = SessionRow::Status::needsAttention;
        if (remote.state == QLatin1String("cancelled")) row.ending = SessionRow::Ending::cancelled;
        list.push_back(std::move(row));
    }
    return list;
}

// Live records come first, then journals, and equal sentences are not merged.
QStringList problems(const CloudRecordReadings& r) {
    QStringList list;
    const auto add = [&](bool readable, const std::optional<QString>& error) {
        if (readable) return;
        // An absent sentence reads as the generic one; an empty one is dropped.
        const QString text = error.value_or(QStringLiteral("This recording needs recovery."));
        if (!text.isEmpty()) list.append(text);
    };
    for (const auto& live : r.liveRecords) add(live.readable, live.error);
    for (const auto& journal : r.localSessions) add(journal.readable, journal.error);
    return list;
}

// The rows are taken by value because they are sorted and then moved into their groups.
std::vector<DayGroup> groups(std::vector<SessionRow> rows, const QDateTime& now, const QLocale& locale, const QTimeZone& zone) {
    std::stable_sort(rows.begin(), rows.end(), [](const SessionRow& a, const SessionRow& b) {
        // Dated rows go before undated ones, newest first. Equal dates, and two undated rows,
        // compare as neither before the other, so the stable sort keeps the order rows gave them.
        if (a.date.has_value() != b.date.has_value()) return a.date.has_value();
        return a.date && *a.date > *b.date;
    });
    std::vector<DayGroup> list;
    const QDate today = now.toTimeZone(zone).date();
    for (auto& row : rows) {
        QString id = QStringLiteral("earlier");
        QString title = QStringLiteral("Earlier");
        if (row.date) {
            // The day depends on the zone, so today is worked out in the same one: 23:30 UTC on 1
            // May falls on 2 May at UTC+2.
            const QDate day = row.date->toTimeZone(zone).date();
            id = day.toString(QStringLiteral("yyyy-MM-dd"));
            title = day == today               ? QStringLiteral("Today")
                    : day == today.addDays(-1) ? QStringLiteral("Yesterday")
                                               : locale.toString(day, QLocale::LongFormat);
        }
        // Compares with the last group only, which is enough because the rows are sorted. With
        // today 5 May, rows dated 5, 5 and 4 May and one undated give Today with two, Yesterday
        // with one and Earlier with one.
        if (list.empty() || list.back().id != id) list.push_back({id, title, {}});
        list.back().rows.push_back(std::move(row));
    }
    return list;
}

// Recordings kept on this computer need only canOpen; one known only from the service also needs a
// confirmed session.
bool mayOpen(SessionRow::Source source, bool canOpen, bool sessionConfirmed) {
    return canOpen && (source != SessionRow::Source::remote || sessionConfirmed);
}

QString statusText(SessionRow::Status status) {
    switch (status) {
    case SessionRow::Status::needsAttention:
        return QStringLiteral("Needs attention");
    }
    return {};
}

QString endingText(SessionRow::Ending ending) {
    switch (ending) {
    case SessionRow::Ending::cancelled:
        return QStringLiteral("Cancelled");
    case SessionRow::Ending::noSpeech:
        return QStringLiteral("No speech");
    }
    return {};
}

} // namespace vellora::CloudRecordRules
