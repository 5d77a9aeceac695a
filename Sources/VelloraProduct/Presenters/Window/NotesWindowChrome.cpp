/*
 * Gives the window its title and a minimum size of 800 by 520.
 */
#include "VelloraProduct/Presenters/Window/NotesWindowChrome.h"

#include <QQuickWindow>

namespace vellora {

void NotesWindowChrome::install(QQuickWindow& window, const QString& title) {
    window.setTitle(title);
    window.setMinimumSize(minimumSize);
}

} // namespace vellora
