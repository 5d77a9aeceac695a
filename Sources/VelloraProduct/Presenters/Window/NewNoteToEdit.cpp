/*
 * Waits for the model to make the note and posts editNewNote only when it reports success; a model
 * already gone ends the task at once.
 */
#include "VelloraProduct/Presenters/Window/NewNoteToEdit.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

QCoro::Task<> newNoteToEdit(QPointer<NotesHost> model) {
    if (!model) co_return;
    const bool created = co_await model->createNote(QString());
    if (created) NotificationCenter::defaultCenter().post(NotesWindowCommand::editNewNote);
}

} // namespace vellora
