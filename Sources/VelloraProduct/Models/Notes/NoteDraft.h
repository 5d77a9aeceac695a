#pragma once

#include "NotesLib/Note.h"

#include <QString>
#include <optional>

namespace vellora {

// The editing state of one opened note, kept apart from the saved note until
// it is saved. A plain value.
struct NoteDraft {
    notes::Note base; // the saved version; its revision is the next save's base
    QString title;
    QString body;
    QString labelsText; // the labels joined with ", "
    bool labelsEdited = false;
    qint64 generation = 0;      // counts accepted edits
    qint64 savedGeneration = 0; // the generation last saved
    QString status = QStringLiteral("Saved");
    std::optional<notes::Note> conflict; // the library's version after a revision conflict
    QString retryKey;                    // idempotency key of the next save (upper-case UUID)
    bool awaitsSignIn = false;           // its last save failed while the account had to sign in again

    NoteDraft() = default;
    // A fresh draft of the note: its texts, "Saved", a new retry key.
    explicit NoteDraft(const notes::Note& note);

    bool dirty() const noexcept { return generation != savedGeneration; }

    // A new retry key: a UUID in upper-case hexadecimal with hyphens.
    static QString newRetryKey();

    friend bool operator==(const NoteDraft&, const NoteDraft&) = default;
};

// The status texts of a draft.
namespace draft_status {
inline const QString saved = QStringLiteral("Saved");
inline const QString unsaved = QStringLiteral("Unsaved");
inline const QString saving = QStringLiteral("Saving\u2026");
inline const QString conflict = QStringLiteral("Conflict \u2014 draft kept");
inline const QString notSavedPrefix = QStringLiteral("Not saved \u2014 ");
} // namespace draft_status

} // namespace vellora
