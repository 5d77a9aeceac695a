#pragma once

#include "VelloraPlatform/AlertPresenter.h"

namespace vellora {

// QMessageBox, application-modal, with the buttons in the alert's order;
// Return and Escape both choose the first (default) button.
class MessageBoxAlertPresenter final : public AlertPresenter {
public:
    int run(const ModalAlert& alert) override;
};

} // namespace vellora
