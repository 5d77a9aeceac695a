/*
 * Relays the posts of one notification centre to the views. The constructor passes each posted
 * name on as the hub's own signal, while observe filters for one name and keeps that name with its
 * handler.
 */
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

namespace vellora {

NotesWindowCommand::NotesWindowCommand(NotificationCenter& center, QObject* parent) : QObject(parent), m_center(center) {
    connect(&m_center, &NotificationCenter::posted, this, &NotesWindowCommand::posted);
}

void NotesWindowCommand::post(const QString& name) { m_center.post(name); }

QMetaObject::Connection NotesWindowCommand::observe(const QString& name, const QObject* context, std::function<void()> handler) {
    return connect(&m_center, &NotificationCenter::posted, context, [name, handler = std::move(handler)](const QString& posted) {
        if (posted == name) handler();
    });
}

} // namespace vellora
