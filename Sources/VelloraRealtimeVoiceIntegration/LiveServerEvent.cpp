/*
 * Parses the messages of a Talk data channel into events and encodes the commands sent back.
 * Parsing reads the type first; the branch for that type sets the kind and fills only the fields
 * that belong to it, so the others keep their defaults. Most absent details leave a field empty,
 * and only an event that is useless without its content is refused as malformed. In the other
 * direction, encoded takes the command's name from type() and adds a payload where the kind has
 * one.
 */
#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"

#include "VelloraRealtimeVoiceIntegration/DataChannelJson.h"

#include <QCborArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

// "delta" wins whenever it is text, even when it is empty; "text" is read only if "delta" is
// missing or not text. With neither, the result is an empty string, so the event is still
// delivered.
QString transcriptText(const QCborMap& o) {
    if (auto delta = datachannel::text(o, QLatin1StringView("delta"))) return std::move(*delta);
    return datachannel::text(o, QLatin1StringView("text")).value_or(QString());
}

// A response event, or the function call it completes (which has no type).
void readResponseEvent(const QCborMap& o, LiveServerEvent& e) {
    const auto eventValue = o.constFind(QLatin1StringView("event"));
    // Unlike the optional details below, the nested event and its type are required, because
    // without them there is nothing to report.
    if (eventValue == o.constEnd() || !eventValue->isMap()) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
    const QCborMap inner = eventValue->toMap();
    auto type = datachannel::text(inner, QLatin1StringView("type"));
    if (!type) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
    // Provisional: the kind changes to functionCall only once a finished item proves to be a
    // complete call.
    e.kind = LiveServerEvent::Case::responseEvent;
    if (*type == u"response.output_item.done") {
        const auto itemValue = inner.constFind(QLatin1StringView("item"));
        if (itemValue != inner.constEnd() && itemValue->isMap()) {
            const QCborMap item = itemValue->toMap();
            auto callID = datachannel::text(item, QLatin1StringView("call_id"));
            auto name = datachannel::text(item, QLatin1StringView("name"));
            const auto itemType = datachannel::text(item, QLatin1StringView("type"));
            // Both the call ID and the name are needed, while a missing item type is accepted. An
            // item of type "message" fails here and is reported as a plain responseEvent with type
            // "response.output_item.done".
            if (callID && name && (!itemType || *itemType == u"function_call")) {
                e.kind = LiveServerEvent::Case::functionCall;
                e.callID = std::move(*callID);
                e.name = std::move(*name);
                // Arguments end up as JSON text whichever form they arrive in. A string is taken
                // as it is, without checking that it holds JSON; an object or array is written out
                // compactly, so a nested a = 1 becomes {"a":1}. Missing, null or any other value
                // becomes an empty object.
                const QCborValue arguments = item.value(QLatin1StringView("arguments"));
                if (arguments.isString())
                    e.arguments = arguments.toString();
                else if (arguments.isMap())
                    e.arguments =
                        QString::fromUtf8(QJsonDocument(arguments.toMap().toJsonObject()).toJson(QJsonDocument::Compact));
                else if (arguments.isArray())
                    e.arguments =
                        QString::fromUtf8(QJsonDocument(arguments.toArray().toJsonArray()).toJson(QJsonDocument::Compact));
                else
                    e.arguments = u"{}"_s;
                // Returns before the type is stored, so a function call keeps an empty type.
                return;
            }
        }
    }
    // The move comes last because the comparison above still reads the string.
    e.type = std::move(*type);
}

} // namespace

LiveServerEvent LiveServerEvent::parse(const QByteArray& bytes) {
    const datachannel::Message m = datachannel::read(bytes);
    const QCborMap& o = m.object;
    const QString& t = m.type;
    // One event, filled by the branch of its type and returned as it is: no
    // move of the whole event on the way out of a branch.
    LiveServerEvent e;
    if (t == "session.started"_L1) {
        e.kind = Case::sessionStarted;
        const auto session = o.constFind(QLatin1StringView("session"));
        // A session without a text "id" leaves sessionID empty, and the start is still reported.
        if (session != o.constEnd() && session->isMap())
            e.sessionID = datachannel::text(session->toMap(), QLatin1StringView("id"));
        return e;
    }
    if (t == "session.updated"_L1) {
        e.kind = Case::sessionUpdated;
        return e;
    }
    if (t == "session.closed"_L1) {
        e.kind = Case::sessionClosed;
        e.reason = datachannel::text(o, QLatin1StringView("reason"));
        // Closing counts even without a usable usage figure, so nothing is thrown for it here.
        e.seconds = datachannel::usageSeconds(o);
        return e;
    }
    if (t == "session.usage.updated"_L1) {
        e.kind = Case::usageUpdated;
        e.seconds = datachannel::usageSeconds(o);
        // The seconds are the whole content of this event, so a missing, negative or non-numeric
        // value makes it malformed.
        if (!e.seconds) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
        return e;
    }
    if (t == "session.input_transcript.delta"_L1 || t == "session.output_transcript.delta"_L1) {
        // Both directions carry the same fields and differ only in the kind.
        e.kind = t == "session.input_transcript.delta"_L1 ? Case::inputTranscriptDelta : Case::outputTranscriptDelta;
        e.text = transcriptText(o);
        return e;
    }
    if (t == "session.delegation.created"_L1) {
        e.kind = Case::delegationCreated;
        e.id = datachannel::text(o, QLatin1StringView("delegation_id"));
        const auto delegation = o.constFind(QLatin1StringView("delegation"));
        // The nested ID is a fallback, read only when "delegation_id" gave nothing. With neither,
        // id stays empty and the event is still returned.
        if (!e.id && delegation != o.constEnd() && delegation->isMap())
            e.id = datachannel::text(delegation->toMap(), QLatin1StringView("id"));
        return e;
    }
    if (t == "session.input_audio.muted"_L1) {
        e.kind = Case::inputMuted;
        return e;
    }
    if (t == "session.input_audio.unmuted"_L1) {
        e.kind = Case::inputUnmuted;
        return e;
    }
    if (t == "error"_L1) {
        e.kind = Case::error;
        auto fields = datachannel::errorFields(o);
        e.code = std::move(fields.code);
        e.message = std::move(fields.message);
        e.clientEventID = std::move(fields.clientEventID);
        return e;
    }
    if (t == "response.event"_L1) {
        readResponseEvent(o, e);
        return e;
    }
    // An unrecognised type is not an error: its name is kept, and a service that adds events does
    // not break parsing.
    e.kind = Case::unknown;
    e.type = t;
    return e;
}

const QSet<QString>& LiveClientEvent::allowed() {
    // Built on the first call and shared afterwards. These are the same strings that type()
    // returns, but written separately, so a new command has to be added in both places.
    static const QSet<QString> types{u"response.item.create"_s, u"session.close"_s, u"response.create"_s,
                                     u"session.input_audio.mute"_s, u"session.input_audio.unmute"_s};
    return types;
}

QString LiveClientEvent::type() const {
    switch (kind) {
    case Case::functionCallOutput:
        return u"response.item.create"_s;
    case Case::close:
        return u"session.close"_s;
    case Case::responseCreate:
        return u"response.create"_s;
    case Case::mute:
        return u"session.input_audio.mute"_s;
    case Case::unmute:
        return u"session.input_audio.unmute"_s;
    }
    // Reached only if kind holds a value outside the enum. The switch has no default label, which
    // lets a compiler warn about an unhandled case.
    return {};
}

QByteArray LiveClientEvent::encoded(const QString& eventID, const QString& identifierField) const {
    QJsonObject extra;
    // Only this kind carries an "item", which is why an identifier field called "item" is refused
    // for it but accepted for the others. A close with ID "e1" needs no payload and becomes
    // {"event_id":"e1","type":"session.close"}.
    if (kind == Case::functionCallOutput)
        extra.insert(u"item"_s,
                     QJsonObject{{u"type"_s, u"function_call_output"_s}, {u"call_id"_s, callID}, {u"output"_s, output}});
    return datachannel::encode(type(), eventID, identifierField, extra);
}

} // namespace vellora
