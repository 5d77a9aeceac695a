#pragma once

#include "VelloraPlatform/FileChooser.h"

namespace vellora {

// QFileDialog, application-modal, opening in the user's documents folder, or
// the home folder where there is none.
class DialogFileChooser final : public FileChooser {
public:
    std::optional<QString> chooseSaveFile(const SavePanelRequest& request) override;
};

} // namespace vellora
