#pragma once

#include "NotesLib/CancelledError.h"
#include "NotesLib/JSONValue.h"
#include "NotesLib/Note.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace notes {

// The one error of the notes client: a machine-readable code, a finished
// sentence for the user (its description), the HTTP status (0 when there
// was none) and, for service errors, the service's details with the bearer
// token removed. Also thrown by the local library for a revision conflict,
// with the stored note under "current" in the details.
class NotesAPIError : public std::exception {
public:
    NotesAPIError(QString code, QString message, qint64 status, std::optional<JSONValue> details = std::nullopt);

    const QString& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    qint64 status() const noexcept { return m_status; }
    const std::optional<JSONValue>& details() const noexcept { return m_details; }

    // The user-facing description: exactly the message.
    const QString& description() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    // The note under "current" in the details, when it reads as a complete
    // note; absent otherwise (never throws).
    std::optional<Note> currentNote() const;

private:
    QString m_code;
    QString m_message;
    qint64 m_status;
    std::optional<JSONValue> m_details;
    QByteArray m_utf8;
};

} // namespace notes
