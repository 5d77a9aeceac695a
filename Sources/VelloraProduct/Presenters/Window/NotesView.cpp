/*
 * Swaps the model or window that a view reads. Both setters keep one order: drop the old
 * connections, store, attach, then signal. Dropping after attach would cut the new connections,
 * since follow keeps them in the same list.
 */
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"

namespace vellora {

NotesHost* NotesView::notes() const { return m_notes; }

// Only setNotes stores, so the host is always a notes model.
NotesModel* NotesView::notesModel() const { return static_cast<NotesModel*>(m_notes.data()); }

void NotesView::setNotes(NotesModel* notes) {
    if (m_notes == notes) return;
    m_follows.drop();
    m_notes = notes;
    attach();
    Q_EMIT notesChanged();
}

PresenterWindow* WindowView::window() const { return m_window; }

void WindowView::setWindow(PresenterWindow* window) {
    if (m_window == window) return;
    m_follows.drop();
    m_window = window;
    attach();
    Q_EMIT windowChanged();
}

NotesHost* WindowView::notes() const { return m_window ? m_window->notesModel() : nullptr; }

} // namespace vellora
