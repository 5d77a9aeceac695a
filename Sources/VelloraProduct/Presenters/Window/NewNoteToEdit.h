#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

namespace vellora {

class NotesHost;

// Makes a new note; once it is made, the editor takes the keyboard in its
// body, so what the user types after New Note (the menu, Ctrl+N or a page's
// button) is the note's text. A refused note shows its failure in the model.
QCoro::Task<> newNoteToEdit(QPointer<NotesHost> model);

} // namespace vellora
