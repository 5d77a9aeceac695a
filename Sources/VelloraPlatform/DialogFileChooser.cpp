#include "VelloraPlatform/DialogFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellora {

std::optional<QString> DialogFileChooser::chooseSaveFile(const SavePanelRequest& request) {
    QFileDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(request.title);
    // The panel's message: Qt's dialog has no message line, so it goes to
    // the tooltip of the whole panel and to its accessible description.
    dialog.setToolTip(request.message);
    dialog.setAccessibleDescription(request.message);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
    // The documents folder is named even where it was never made; a missing
    // folder would leave the dialog in the working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.setDirectory(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.constFirst().isEmpty()) return std::nullopt;
    return files.constFirst();
}

} // namespace vellora
