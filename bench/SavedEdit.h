#pragma once

#include "EventWait.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include <QString>

// Edits the selected note's title and waits until its draft shows the edit
// saved: the save runs on the library's own thread. False when the edit was
// not saved within 10 s. A title the note already has saves nothing, so each
// call needs a new one.
inline bool editTitleUntilSaved(vellora::NotesModel& model, const QString& title) {
    model.edit(vellora::NoteField::Title, title);
    return bench::waitUntil(&model.library(), &vellora::LibraryDrafts::draftChanged,
                            [&] { return model.currentDraft() && model.currentDraft()->status == QStringLiteral("Saved"); });
}
