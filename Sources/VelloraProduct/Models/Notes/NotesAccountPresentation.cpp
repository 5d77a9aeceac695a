/*
 * Gathers what the interface shows of the account from the session and billing state; a value
 * neither supplies stays unset.
 */
#include "VelloraProduct/Models/Notes/NotesModel.h"

namespace vellora {

AccountPresentation NotesModel::accountPresentation() const {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> plan;
    std::optional<qint64> credits;
    if (session()) {
        name = session()->user.name;
        email = session()->user.email;
        plan = session()->tenant.plan;
    }
    // Billing is applied second, so its plan replaces the session's.
    if (billing()) {
        plan = billing()->plan;
        credits = billing()->credits.balance;
    }
    return AccountPresentation::current(isLocal(), name, email, plan, credits);
}

} // namespace vellora
