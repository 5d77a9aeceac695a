/*
 * Drives two dialogs through two optionals: a label held in m_editing or m_deleting means that
 * dialog is open. A begin call fills one, confirming or cancelling empties it, and a signal tells
 * the view.
 */
#include "VelloraProduct/Presenters/Window/LabelSheetsPresenter.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"

namespace vellora {

void LabelSheetsPresenter::beginRename(const QString& label) {
    if (m_model.labelBusy()) return;
    // Both fields are set before either signal, so a handler sees the label and its starting name
    // together.
    m_editing = label;
    m_name = label;
    Q_EMIT editingChanged();
    Q_EMIT nameChanged();
}

void LabelSheetsPresenter::setName(const QString& name) {
    if (m_name == name) return;
    m_name = name;
    Q_EMIT nameChanged();
}

void LabelSheetsPresenter::rename() {
    if (!m_editing || !renameEnabled()) return;
    const QString old = *m_editing;
    // The model trims the name and checks its length; the sheet closes at once.
    m_model.renameLabel(old, m_name);
    m_editing.reset();
    Q_EMIT editingChanged();
}

void LabelSheetsPresenter::cancelRename() {
    m_editing.reset();
    Q_EMIT editingChanged();
}

void LabelSheetsPresenter::beginRemove(const QString& label) {
    if (m_model.labelBusy()) return;
    m_deleting = label;
    Q_EMIT deletingChanged();
}

void LabelSheetsPresenter::remove() {
    // Removal goes through renameLabel too, with no new name.
    if (m_deleting) m_model.renameLabel(*m_deleting, std::nullopt);
    m_deleting.reset();
    Q_EMIT deletingChanged();
}

void LabelSheetsPresenter::cancelRemove() {
    m_deleting.reset();
    Q_EMIT deletingChanged();
}

} // namespace vellora
