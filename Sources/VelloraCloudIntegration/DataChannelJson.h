#pragma once

// What the Talk and transcription event codecs share. Private to the cloud
// integration library.

#include "VelloraCloudIntegration/DataChannelEventError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <optional>

namespace vellora::datachannel {

constexpr qsizetype maximumBytes = 1'048'576;

// The message's top-level object and its text "type"; tooLarge above the
// limit, malformed for anything else unusable.
struct Message {
    QJsonObject object;
    QString type;
};
Message read(const QByteArray& bytes);

std::optional<QString> text(const QJsonObject& object, QLatin1StringView key);
// "usage"."seconds" when a finite number of at least 0.
std::optional<double> usageSeconds(const QJsonObject& object);

struct ErrorFields {
    std::optional<QString> code, message, clientEventID;
};
ErrorFields errorFields(const QJsonObject& object);

// {"type", <identifierField>: eventID, extra…} written with sorted keys;
// refuses an identifier field that collides with a key of the command.
QByteArray encode(const QString& type, const QString& eventID, const QString& identifierField,
                  const QJsonObject& extra = {});

} // namespace vellora::datachannel
