#pragma once

#include <QString>

namespace vellora {

// A note action or label change that failed and the sentence the notes
// model published for it, so that the page the user is on can say what did
// not happen. `noteID` is empty for work across the library (a new note, a
// label change). Nothing is queued: the action ran no further.
struct NoteActionFailure {
    enum class Action { pin, unpin, trash, restore, create, renameLabel, removeLabel };

    Action action;
    QString noteID;
    QString sentence;
    // The title a new note was asked for with; empty for every other action.
    QString title{};
    // No answer came: the action may have happened all the same.
    bool unanswered = false;

    friend bool operator==(const NoteActionFailure&, const NoteActionFailure&) = default;
};

} // namespace vellora
