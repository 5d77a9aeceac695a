/*
 * Decides from a draft's status, conflict and dirty flags what the editor says about saving: the
 * badge, the Save Now button and the banners. The functions keep no state, so the same draft, time
 * and sign-in flag give the same answer. They share the failed test, which keeps badge, button and
 * banner in agreement about a failed save. The order of the checks is the order of importance, so
 * moving one changes what the user is told.
 */
#include "VelloraProduct/Presenters/Library/EditorSaveState.h"

#include "VelloraProduct/Presenters/Window/ShortDate.h"

#include <QMetaEnum>

namespace vellora::EditorSaveState {

namespace {
const QString notSaved = QStringLiteral("Not saved");
// A failed save is known only by its status text, which begins with these words and may go on with
// a reason. Rewording the status elsewhere without this constant would make failures read as
// ordinary statuses.
bool failed(const NoteDraft& draft) { return draft.status.startsWith(notSaved); }
} // namespace

Badge badge(const NoteDraft& draft, const QDateTime& now, bool signInNeeded) {
    if (draft.conflict) return {BadgeKind::conflict, QStringLiteral("Conflict"), QStringLiteral("exclamationmark.triangle")};
    // Tested before the sign-in and the failure, so a draft without unsaved edits reads as saved
    // even while the account must sign in. A conflict comes earlier still and shows on a clean
    // draft too.
    if (!draft.dirty())
        return {BadgeKind::saved, QStringLiteral("Saved \u00B7 ") + VLDate::shortDate(draft.base.updatedAt, now), {}};
    if (signInNeeded || failed(draft)) return {BadgeKind::notSaved, notSaved, QStringLiteral("exclamationmark.circle")};
    if (draft.status == draft_status::unsaved) return {BadgeKind::edited, QStringLiteral("Edited"), {}};
    // Any other status is shown in its own words.
    return {BadgeKind::status, draft.status, {}};
}

// Hidden where a plain save is not the answer: conflict, sign-in and failure each have a banner
// with their own button, and a running save needs no second one.
bool showsSaveNow(const NoteDraft& draft, bool signInNeeded) {
    return !signInNeeded && draft.dirty() && !draft.conflict && !failed(draft) && draft.status != draft_status::saving;
}

std::vector<Banner> banners(const NoteDraft& draft, bool signInNeeded) {
    std::vector<Banner> result;
    if (draft.base.deletedAt)
        result.push_back({QStringLiteral("neutral"),
                          QStringLiteral("trash"),
                          {},
                          QStringLiteral("This note is in Trash. Restore it to edit."),
                          QStringLiteral("Restore"),
                          Banner::Action::restore});
    // At most one of these three shows, while the Trash banner above is independent of them. A
    // trashed note in conflict therefore has two banners, Trash first. Sign-in comes before the
    // failure because a retry could not be sent until the account is back.
    if (draft.conflict)
        result.push_back({QStringLiteral("warning"), QStringLiteral("exclamationmark.triangle"),
                          QStringLiteral("This note changed elsewhere"),
                          QStringLiteral("Your draft is kept. Review both versions to continue saving."),
                          QStringLiteral("Review\u2026"), Banner::Action::review});
    else if (draft.dirty() && signInNeeded)
        result.push_back({QStringLiteral("danger"), QStringLiteral("exclamationmark.circle"),
                          QStringLiteral("Couldn\u2019t save"),
                          QStringLiteral("Sign in again to continue. Your draft is still here."), QStringLiteral("Sign In Again"),
                          Banner::Action::signIn});
    else if (draft.dirty() && failed(draft))
        result.push_back({QStringLiteral("danger"), QStringLiteral("exclamationmark.circle"),
                          QStringLiteral("Couldn\u2019t save"), draft.status.mid(draft_status::notSavedPrefix.size()),
                          QStringLiteral("Retry Save"), Banner::Action::retry});
    return result;
}

std::optional<Banner> messageBanner(const QString& message, const std::optional<NoteActionFailure>& failure,
                                    const QString& noteID, const std::vector<Banner>& shown) {
    if (message.isEmpty()) return std::nullopt;
    // A banner saying the same (a failed save's) already tells an untitled
    // sentence; a failed action is news of its own even in the same words,
    // so a second failure is never hidden behind the first one's banner.
    if (!failure)
        for (const Banner& banner : shown)
            if (banner.message == message) return std::nullopt;
    QString title;
    // A failure that names another note leaves the title empty, so this note is not said to have
    // failed; the sentence itself is still shown. An empty noteID means the failure belongs to no
    // single note.
    if (failure && (failure->noteID.isEmpty() || failure->noteID == noteID)) {
        using Action = NoteActionFailure::Action;
        switch (failure->action) {
        case Action::pin:
            title = QStringLiteral("Couldn\u2019t pin this note");
            break;
        case Action::unpin:
            title = QStringLiteral("Couldn\u2019t unpin this note");
            break;
        case Action::trash:
            title = QStringLiteral("Couldn\u2019t move this note to Trash");
            break;
        case Action::restore:
            title = QStringLiteral("Couldn\u2019t restore this note");
            break;
        case Action::create:
            // Shown over whichever note is open, and the service may have
            // made the new one before its answer was lost.
            if (!failure->unanswered)
                title = QStringLiteral("Couldn\u2019t create the note");
            else if (failure->title.isEmpty() || failure->title == QLatin1String("Untitled"))
                title = QStringLiteral("The new note\u2019s creation is not confirmed");
            else
                title = QStringLiteral("The creation of the new note \u201C") + failure->title
                        + QStringLiteral("\u201D is not confirmed");
            break;
        case Action::renameLabel:
            title = QStringLiteral("Couldn\u2019t rename the label");
            break;
        case Action::removeLabel:
            title = QStringLiteral("Couldn\u2019t remove the label");
            break;
        }
    }
    // A new note asked for from this page (Ctrl+N) is tried again from here.
    if (failure && failure->action == NoteActionFailure::Action::create)
        return Banner{
            QStringLiteral("warning"),   QStringLiteral("exclamationmark.triangle"), title, message, QStringLiteral("Try Again"),
            Banner::Action::retryNewNote};
    return Banner{QStringLiteral("warning"), QStringLiteral("exclamationmark.triangle"), title, message, {},
                  Banner::Action::message};
}

// Reads the name from the enum's Q_ENUM data, so renaming an enumerator also changes the object
// names built from it. A value outside the enum gives a null string.
QString Banner::actionName() const { return QString::fromLatin1(QMetaEnum::fromType<Action>().valueToKey(int(action))); }

QString kindName(BadgeKind kind) {
    switch (kind) {
    case BadgeKind::conflict:
        return QStringLiteral("conflict");
    case BadgeKind::saved:
        return QStringLiteral("saved");
    case BadgeKind::notSaved:
        return QStringLiteral("notSaved");
    case BadgeKind::edited:
        return QStringLiteral("edited");
    case BadgeKind::status:
        return QStringLiteral("status");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new kind is not handled above.
    return {};
}

} // namespace vellora::EditorSaveState
