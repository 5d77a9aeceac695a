/*
 * Checks requests to show something in the window and turns them to and from JSON. A request built
 * with the public constructor has passed isValid(); one read by fromJson has not, so its reader
 * must ask isValid() before acting on it. The answer is canonical JSON text: acknowledgedOutput
 * repeats the request as its target, failedOutput carries a code and a message.
 */
#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"

#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/UuidText.h"

namespace vellora {

using namespace Qt::StringLiterals;

VoiceCloudNavigation::VoiceCloudNavigation(Destination d, std::optional<QString> n, std::optional<QString> l)
    : destination(d), noteId(std::move(n)), label(std::move(l)) {
    if (!isValid()) throw VoiceCloudFailure::invalidRequest();
}

std::optional<VoiceCloudNavigation::Destination> VoiceCloudNavigation::destinationFromRawValue(const QString& text) {
    if (text == u"notes") return Destination::notes;
    if (text == u"sessions") return Destination::sessions;
    if (text == u"note") return Destination::note;
    if (text == u"label") return Destination::label;
    return std::nullopt;
}

QString VoiceCloudNavigation::rawValue(Destination d) {
    switch (d) {
    case Destination::notes:
        return u"notes"_s;
    case Destination::sessions:
        return u"sessions"_s;
    case Destination::note:
        return u"note"_s;
    case Destination::label:
        return u"label"_s;
    }
    return {};
}

bool VoiceCloudNavigation::isValid() const {
    switch (destination) {
    case Destination::notes:
    case Destination::sessions:
        return !noteId && !label;
    case Destination::note:
        return noteId && isUuidText(*noteId) && !label;
    case Destination::label:
        // The limit counts UTF-16 units of the untrimmed text: 199 letters and two spaces make 201
        // and are refused. Trimming serves the blank test alone and leaves the stored label as it
        // was.
        if (noteId || !label || label->trimmed().isEmpty() || label->size() > 200) return false;
        for (const QChar c : *label)
            if (c.unicode() < 0x20) return false;
        return true;
    }
    return false;
}

QJsonObject VoiceCloudNavigation::toJson() const {
    QJsonObject o{{u"destination"_s, rawValue(destination)}};
    if (noteId) o.insert(u"noteId"_s, *noteId);
    if (label) o.insert(u"label"_s, *label);
    return o;
}

VoiceCloudNavigation VoiceCloudNavigation::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, u"navigation"_s);
    const auto d = destinationFromRawValue(record::string(o, u"destination"_s));
    if (!d) throw DecodingError::dataCorrupted(u"Cannot initialize Destination from invalid String value"_s);
    // The tag selects the constructor that does not check: {"destination":"note"} without a noteId
    // becomes a value whose isValid() is false, not an exception, so the caller can still answer
    // it with failedOutput.
    return VoiceCloudNavigation(Unchecked{}, *d, record::optionalString(o, u"noteId"_s), record::optionalString(o, u"label"_s));
}

QString VoiceCloudNavigation::acknowledgedOutput() const {
    return QString::fromUtf8(json::canonical(QJsonObject{{u"navigated"_s, true}, {u"target"_s, toJson()}}));
}

QString VoiceCloudNavigation::failedOutput(const QString& code, const QString& message) {
    const QJsonObject error{{u"code"_s, code}, {u"message"_s, message}};
    return QString::fromUtf8(json::canonical(QJsonObject{{u"error"_s, error}}));
}

} // namespace vellora
