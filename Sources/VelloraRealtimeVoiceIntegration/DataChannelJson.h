#pragma once

// What the Talk and transcription event codecs share. Private to the
// realtime voice module.

#include "VelloraRealtimeVoiceIntegration/DataChannelEventError.h"

#include <QByteArray>
#include <QCborMap>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <optional>

namespace vellora::datachannel {

constexpr qsizetype maximumBytes = 1'048'576;

// The message's top-level object and its text "type"; tooLarge above the
// limit, malformed for anything else unusable. The object is read through
// QCborMap, which shares the parsed document and looks a key up without the
// ordered comparisons of QJsonObject: a few keys of a small object, read on
// every event of a live session.
struct Message {
    QCborMap object;
    QString type;
};
Message read(const QByteArray& bytes);

std::optional<QString> text(const QCborMap& object, QLatin1StringView key);
// "usage"."seconds" when a finite number of at least 0.
std::optional<double> usageSeconds(const QCborMap& object);

struct ErrorFields {
    std::optional<QString> code, message, clientEventID;
};
ErrorFields errorFields(const QCborMap& object);

// {"type", <identifierField>: eventID, extra…} written with sorted keys;
// refuses an identifier field that collides with a key of the command.
QByteArray encode(const QString& type, const QString& eventID, const QString& identifierField, const QJsonObject& extra = {});

} // namespace vellora::datachannel
