#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

class NotesModel;

// The label rename sheet and the label removal dialog: which label each is
// open for and the name being typed. Neither opens while a label change
// runs; both close as soon as the change is handed to the model. Main
// thread only.
class LabelSheetsPresenter : public QObject {
    Q_OBJECT

public:
    explicit LabelSheetsPresenter(NotesModel& model) : m_model(model) {}

    const std::optional<QString>& editing() const noexcept { return m_editing; }
    const QString& name() const noexcept { return m_name; }
    void setName(const QString& name);
    bool renameEnabled() const { return !m_name.trimmed().isEmpty(); }
    const std::optional<QString>& deleting() const noexcept { return m_deleting; }
    bool shown() const noexcept { return m_editing || m_deleting; }

    void beginRename(const QString& label);
    void rename();
    void cancelRename();
    void beginRemove(const QString& label);
    void remove();
    void cancelRemove();

Q_SIGNALS:
    void editingChanged();
    void nameChanged();
    void deletingChanged();

private:
    NotesModel& m_model;
    std::optional<QString> m_editing;
    QString m_name;
    std::optional<QString> m_deleting;
};

} // namespace vellora
