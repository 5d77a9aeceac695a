#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace vellora {

class NotesModel;

// The gate for in-app updates. This build has no update framework, so
// updates are unavailable: nothing can be checked, and asking for a check
// only sets the busy sentence. Main thread only.
class ProductUpdaterCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
public:
    static inline const QString busySentence = QStringLiteral(
        "Finish the current recording or conversation and wait for saving to complete before updating.");

    explicit ProductUpdaterCoordinator(NotesModel& notes, QObject* parent = nullptr);

    bool isAvailable() const noexcept { return false; }
    bool isWaitingToInstall() const noexcept { return false; }
    bool canCheck() const noexcept { return false; }
    const std::optional<QString>& message() const noexcept { return m_message; }

    void checkForUpdates();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> m_message;
};

} // namespace vellora
