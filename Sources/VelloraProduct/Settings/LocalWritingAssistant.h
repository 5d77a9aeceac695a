#pragma once

#include "VelloraPlatform/SystemLanguageModel.h"

#include <QObject>
#include <QString>
#include <memory>

namespace vellora {

// The on-device writing assistant, as far as Settings shows it: whether the
// system's language model is available and the sentence that says so.
// Main thread only.
class LocalWritingAssistant : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    explicit LocalWritingAssistant(std::unique_ptr<SystemLanguageModel> model = SystemLanguageModel::platformDefault(),
                                   QObject* parent = nullptr);

    bool available() const noexcept { return m_available; }
    const QString& status() const noexcept { return m_status; }

    // Reads the system model's availability again.
    Q_INVOKABLE void refreshAvailability();

    static QString sentence(SystemLanguageModel::Availability availability);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<SystemLanguageModel> m_model;
    bool m_available = false;
    QString m_status;
};

} // namespace vellora
