#include "VelloraCloudIntegration/ProductService.h"

namespace vellora {

notes::NotesClient ProductService::notes() const {
    // The closure holds the store itself, so the token is read when a notes
    // request starts, not when the client is made.
    return notes::NotesClient(m_configuration.apiBase(), m_configuration.isDevelopment(), 30.0, 8'388'608,
                              [vault = m_vault] { return vault->credential(); });
}

} // namespace vellora
