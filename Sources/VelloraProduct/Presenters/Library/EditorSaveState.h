#pragma once

#include "VelloraProduct/Models/Notes/NoteActionFailure.h"
#include "VelloraProduct/Models/Notes/NoteDraft.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vellora {

// Where a note's draft stands, as the editor's meta row and banners tell it.
namespace EditorSaveState {

enum class BadgeKind { conflict, saved, notSaved, edited, status };

struct Badge {
    BadgeKind kind;
    QString text;
    QString symbol; // empty: text only
};

// `signInNeeded`: the cloud account must sign in again, so no save of the
// draft can be sent. Its edits then read as not saved and the save-failure
// banner asks for the sign-in, whatever the status of the last save was:
// an edit after the refusal must not hide why nothing is sent.
Badge badge(const NoteDraft& draft, const QDateTime& now, bool signInNeeded = false);
bool showsSaveNow(const NoteDraft& draft, bool signInNeeded = false);

// One banner: the tone name ("neutral", "warning", "danger"), symbol,
// title (empty for none), message, button title and what its button does
// (a `message` banner has none); `actionName` names the action in the
// banner's object names ("retryNewNote").
struct Banner {
    Q_GADGET
    QML_VALUE_TYPE(editorBanner)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString button MEMBER button)
    Q_PROPERTY(vellora::EditorSaveState::Banner::Action action MEMBER action)
    Q_PROPERTY(QString actionName READ actionName)

public:
    enum class Action { message, restore, review, retry, signIn, retryNewNote };
    Q_ENUM(Action)

    QString tone;
    QString symbol;
    QString title;
    QString message;
    QString button;
    Action action = Action::message;
    QString actionName() const;
    friend bool operator==(const Banner&, const Banner&) = default;
};
std::vector<Banner> banners(const NoteDraft& draft, bool signInNeeded = false);
// The notes model's sentence on the page of `noteID` (action "message", no
// button; a failed new note has "Try Again", action "retryNewNote"), titled
// with what did not happen when it tells a failed note action; none without
// a sentence, or when a banner `shown` says the same and no action failed.
std::optional<Banner> messageBanner(const QString& message, const std::optional<NoteActionFailure>& failure,
                                    const QString& noteID, const std::vector<Banner>& shown);

// "conflict", "saved", "notSaved", "edited" or "status".
QString kindName(BadgeKind kind);

} // namespace EditorSaveState

// The editor's save-state badge as its meta row shows it; `kind` is
// EditorSaveState::kindName's, empty without a draft.
struct EditorBadgeFace {
    Q_GADGET
    QML_VALUE_TYPE(editorBadgeFace)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString symbol MEMBER symbol)

public:
    QString kind{};
    QString text{};
    QString symbol{};

    bool operator==(const EditorBadgeFace&) const = default;
};

} // namespace vellora
