#pragma once

#include <QString>

namespace vellora {

// Which empty state the note list shows when nothing is visible.
// `unread`: no load of this library has succeeded and the last one failed,
// so an empty list says nothing of the library: never "No notes yet".
struct LibraryEmptyState {
    enum class Kind { emptyLabel, loading, awaitingAccount, unread, noResults, emptyTrash, noNotes };
    Kind kind = Kind::noNotes;
    QString label; // the label's name for emptyLabel, else empty

    friend bool operator==(const LibraryEmptyState& a, const LibraryEmptyState& b) {
        return a.kind == b.kind && (a.kind != Kind::emptyLabel || a.label == b.label);
    }
};

} // namespace vellora
