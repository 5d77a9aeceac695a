#pragma once

#include <QString>

namespace vellora {

// Which empty state the note list shows when nothing is visible.
struct LibraryEmptyState {
    enum class Kind { emptyLabel, loading, awaitingAccount, noResults, emptyTrash, noNotes };
    Kind kind = Kind::noNotes;
    QString label; // the label's name for emptyLabel, else empty

    friend bool operator==(const LibraryEmptyState& a, const LibraryEmptyState& b) {
        return a.kind == b.kind && (a.kind != Kind::emptyLabel || a.label == b.label);
    }
};

} // namespace vellora
