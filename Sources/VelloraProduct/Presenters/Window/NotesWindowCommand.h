#pragma once

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/WindowCommandNames.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vellora {

// The app-wide commands to the main window: names without data, posted on
// the application's notification centre. The hub is what views hold (as a
// property) to post and observe them; posting runs the observers at once
// and an unobserved post does nothing. In-process only: nothing outside
// the application can post one.
class NotesWindowCommand : public QObject, public WindowCommandNames {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Handed to the views by the window")
public:
    explicit NotesWindowCommand(NotificationCenter& center = NotificationCenter::defaultCenter(), QObject* parent = nullptr);

    Q_INVOKABLE void post(const QString& name);
    // Runs `handler` for every post of `name` while `context` lives.
    QMetaObject::Connection observe(const QString& name, const QObject* context, std::function<void()> handler);

Q_SIGNALS:
    // Every post, for QML observers that compare the name.
    void posted(const QString& name);

private:
    NotificationCenter& m_center;
};

} // namespace vellora
