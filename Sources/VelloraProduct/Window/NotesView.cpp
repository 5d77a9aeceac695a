/*
 * Setters swap the followed object in a fixed order: m_follows is dropped while the old pointer is
 * still stored, then the new one is stored, attach() runs, and listeners are told last; setting
 * the same pointer does nothing.
 */
#include "VelloraProduct/Window/NotesView.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Window/NotesWindowView.h"

namespace vellora {

NotesModel* NotesView::notes() const { return m_notes; }

void NotesView::setNotes(NotesModel* notes) {
    if (m_notes == notes) return;
    m_follows.drop();
    m_notes = notes;
    attach();
    Q_EMIT notesChanged();
}

NotesWindowView* WindowView::window() const { return m_window; }

void WindowView::setWindow(NotesWindowView* window) {
    if (m_window == window) return;
    m_follows.drop();
    m_window = window;
    attach();
    Q_EMIT windowChanged();
}

NotesModel* WindowView::notes() const { return m_window ? m_window->notesModel() : nullptr; }

} // namespace vellora
