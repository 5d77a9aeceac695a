#include "VelloraProduct/qml/About/ProductUpdaterCoordinator.h"

namespace vellora {

ProductUpdaterCoordinator::ProductUpdaterCoordinator(NotesModel&, QObject* parent) : QObject(parent) {}

void ProductUpdaterCoordinator::checkForUpdates() {
    // Without a backend no check may start, whatever the reason.
    if (m_message == busySentence) return;
    m_message = busySentence;
    Q_EMIT changed();
}

} // namespace vellora
