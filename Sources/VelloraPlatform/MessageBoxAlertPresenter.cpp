/*
 * Shows the alert in a blocking message box and turns the clicked button back into its index in
 * the alert's list.
 */
#include "VelloraPlatform/MessageBoxAlertPresenter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace vellora {

int MessageBoxAlertPresenter::run(const ModalAlert& alert) {
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    // front() below needs at least one button, so an empty list gets a single OK.
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    std::vector<QPushButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons.push_back(box.addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(buttons.front());
    box.setEscapeButton(buttons.front());
    box.exec();
    // Compared by pointer, not by title, so two buttons with the same text still give different
    // indexes.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return int(i);
    return 0;
}

} // namespace vellora
