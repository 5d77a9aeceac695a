/*
 * Builds the account presentation from whichever of session and billing is present; a value
 * neither supplies stays empty.
 */
#include "VelloraProduct/Notes/NotesModel.h"

namespace vellora {

AccountPresentation NotesModel::accountPresentation() const {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> plan;
    std::optional<qint64> credits;
    if (m_session) {
        name = m_session->user.name;
        email = m_session->user.email;
        plan = m_session->tenant.plan;
    }
    // Runs after the session so that billing's plan wins; without billing, credits stay unset
    // rather than zero.
    if (m_billing) {
        plan = m_billing->plan;
        credits = m_billing->credits.balance;
    }
    return AccountPresentation::current(m_isLocal, name, email, plan, credits);
}

} // namespace vellora
