/*
 * Keeps an error's texts and details, and reads a stored note back out of the details on request.
 */
#include "NotesLib/NotesAPIError.h"

namespace notes {

// m_utf8 is made from m_message because `message` has already been moved from; m_message must stay
// declared before it.
NotesAPIError::NotesAPIError(QString code, QString message, qint64 status, std::optional<JSONValue> details)
    : m_code(std::move(code)), m_message(std::move(message)), m_status(status), m_details(std::move(details)),
      m_utf8(m_message.toUtf8()) {}

std::optional<Note> NotesAPIError::currentNote() const {
    if (!m_details) return std::nullopt;
    const JSONValue::Object* object = m_details->asObject();
    if (!object) return std::nullopt;
    const auto current = object->find(QStringLiteral("current"));
    if (current == object->end()) return std::nullopt;
    try {
        return Note::fromJson(current->second.toJson());
    } catch (const JSONError&) {
        return std::nullopt;
    }
}

} // namespace notes
