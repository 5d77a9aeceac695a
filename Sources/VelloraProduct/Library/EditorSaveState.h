#pragma once

#include "VelloraProduct/Notes/NoteDraft.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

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
// title (empty for none), message, button title and the action's key
// ("restore", "review", "retry", "signIn").
struct Banner {
    QString tone;
    QString symbol;
    QString title;
    QString message;
    QString button;
    QString action;
    friend bool operator==(const Banner&, const Banner&) = default;
};
std::vector<Banner> banners(const NoteDraft& draft, bool signInNeeded = false);

QVariantMap toVariant(const Badge& badge);
QVariantList toVariant(const std::vector<Banner>& banners);

} // namespace EditorSaveState

} // namespace vellora
