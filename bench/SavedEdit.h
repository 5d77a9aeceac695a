#pragma once

#include "VelloraProduct/Notes/NotesModel.h"

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

// Edits the selected note's title and waits until its draft shows the edit
// saved: the save runs on the library's own thread, so the wait sleeps in
// the event loop (at most 10 s) instead of spinning beside it. False when the
// edit was not saved. A title the note already has saves nothing, so each
// call needs a new one.
inline bool editTitleUntilSaved(vellora::NotesModel& model, const QString& title) {
    const auto saved = [&] { return model.currentDraft() && model.currentDraft()->status == QStringLiteral("Saved"); };
    model.edit(vellora::NoteField::title, title);
    QEventLoop waiting;
    QObject::connect(&model, &vellora::NotesModel::draftChanged, &waiting, [&] {
        if (saved()) waiting.quit();
    });
    QTimer::singleShot(10'000, &waiting, &QEventLoop::quit);
    waiting.exec();
    return saved();
}
