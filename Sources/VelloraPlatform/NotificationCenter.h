#pragma once

#include <QObject>
#include <QString>

namespace vellora {

// The application's default notification centre: app-wide named
// notifications posted with no object ("Vellora.showMainWindow",
// "Vellora.menuBarItemChanged", …). Observers connect to `posted` and
// compare the name. Main thread only.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    // The process's centre, created on first use; it lives until exit.
    static NotificationCenter& defaultCenter();

    void post(const QString& name);

Q_SIGNALS:
    void posted(const QString& name);
};

} // namespace vellora
