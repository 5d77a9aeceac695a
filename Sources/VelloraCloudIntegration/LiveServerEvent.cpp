/*
 * Translates between data-channel JSON and typed live voice events. Incoming bytes go through
 * datachannel::read, and parse then chooses the event case by the message's type string, passing
 * wrapped response events on to responseEvent. An unrecognised type is kept as an unknown event,
 * whereas a known one lacking a part it can't do without throws a malformed error. Outgoing events
 * take the reverse path: encoded combines the string from type with an optional payload.
 */
#include "VelloraCloudIntegration/LiveServerEvent.h"

#include "VelloraCloudIntegration/DataChannelJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

LiveServerEvent event(LiveServerEvent::Case kind) {
    LiveServerEvent e;
    e.kind = kind;
    return e;
}

// Prefers "delta" and falls back to "text"; with neither, the transcript piece is empty and no
// error is raised.
QString transcriptText(const QJsonObject& o) {
    if (auto delta = datachannel::text(o, QLatin1StringView("delta"))) return *delta;
    return datachannel::text(o, QLatin1StringView("text")).value_or(QString());
}

// Unwraps the nested event, which must be an object with a type, or the message is malformed. A
// finished function call is promoted to functionCall; anything else stays a responseEvent carrying
// the inner type.
LiveServerEvent responseEvent(const QJsonObject& o) {
    const QJsonValue eventValue = o.value(QLatin1StringView("event"));
    if (!eventValue.isObject()) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
    const QJsonObject inner = eventValue.toObject();
    const auto type = datachannel::text(inner, QLatin1StringView("type"));
    if (!type) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
    LiveServerEvent e = event(LiveServerEvent::Case::responseEvent);
    e.type = *type;
    // Only the "done" event can yield a call, so a call still being produced is never reported as
    // one.
    if (*type != u"response.output_item.done") return e;
    const QJsonValue itemValue = inner.value(QLatin1StringView("item"));
    if (!itemValue.isObject()) return e;
    const QJsonObject item = itemValue.toObject();
    const auto callID = datachannel::text(item, QLatin1StringView("call_id"));
    const auto name = datachannel::text(item, QLatin1StringView("name"));
    const auto itemType = datachannel::text(item, QLatin1StringView("type"));
    // An item without a type still counts as a call if it has both call_id and name, but one typed
    // "message" does not.
    if (!callID || !name || (itemType && *itemType != u"function_call")) return e;
    LiveServerEvent call = event(LiveServerEvent::Case::functionCall);
    call.callID = *callID;
    call.name = *name;
    // The arguments always end up as text. A string is taken as it stands without checking that it
    // is JSON, an object or array is serialised compactly, and a missing value, null, number or
    // boolean becomes "{}".
    const QJsonValue arguments = item.value(QLatin1StringView("arguments"));
    if (arguments.isString()) call.arguments = arguments.toString();
    else if (arguments.isObject()) call.arguments = QString::fromUtf8(QJsonDocument(arguments.toObject()).toJson(QJsonDocument::Compact));
    else if (arguments.isArray()) call.arguments = QString::fromUtf8(QJsonDocument(arguments.toArray()).toJson(QJsonDocument::Compact));
    else call.arguments = u"{}"_s;
    return call;
}

} // namespace

LiveServerEvent LiveServerEvent::parse(const QByteArray& bytes) {
    const datachannel::Message m = datachannel::read(bytes);
    const QJsonObject& o = m.object;
    const QString& t = m.type;
    if (t == u"session.started") {
        LiveServerEvent e = event(Case::sessionStarted);
        const QJsonValue session = o.value(QLatin1StringView("session"));
        // The id stays unset when the session object or its id is missing; the event is still
        // delivered.
        if (session.isObject()) e.sessionID = datachannel::text(session.toObject(), QLatin1StringView("id"));
        return e;
    }
    if (t == u"session.updated") return event(Case::sessionUpdated);
    if (t == u"session.closed") {
        LiveServerEvent e = event(Case::sessionClosed);
        e.reason = datachannel::text(o, QLatin1StringView("reason"));
        e.seconds = datachannel::usageSeconds(o);
        return e;
    }
    if (t == u"session.usage.updated") {
        LiveServerEvent e = event(Case::usageUpdated);
        e.seconds = datachannel::usageSeconds(o);
        // A usage update says nothing without its seconds, so it is refused, while session.closed
        // above may leave them unset.
        if (!e.seconds) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
        return e;
    }
    if (t == u"session.input_transcript.delta" || t == u"session.output_transcript.delta") {
        LiveServerEvent e = event(t == u"session.input_transcript.delta" ? Case::inputTranscriptDelta : Case::outputTranscriptDelta);
        e.text = transcriptText(o);
        return e;
    }
    if (t == u"session.delegation.created") {
        LiveServerEvent e = event(Case::delegationCreated);
        e.id = datachannel::text(o, QLatin1StringView("delegation_id"));
        const QJsonValue delegation = o.value(QLatin1StringView("delegation"));
        // The top-level delegation_id wins, and the nested id is read only when that is absent.
        // With neither, the event goes out without an id.
        if (!e.id && delegation.isObject()) e.id = datachannel::text(delegation.toObject(), QLatin1StringView("id"));
        return e;
    }
    if (t == u"session.input_audio.muted") return event(Case::inputMuted);
    if (t == u"session.input_audio.unmuted") return event(Case::inputUnmuted);
    if (t == u"error") {
        LiveServerEvent e = event(Case::error);
        auto fields = datachannel::errorFields(o);
        e.code = std::move(fields.code);
        e.message = std::move(fields.message);
        e.clientEventID = std::move(fields.clientEventID);
        return e;
    }
    if (t == u"response.event") return responseEvent(o);
    // Unrecognised types are reported with their name, so a new kind of service message doesn't
    // raise an error here.
    LiveServerEvent e = event(Case::unknown);
    e.type = t;
    return e;
}

// Holds the same five strings that type() can return, so a new client event has to be added in
// both places. The set is built once, on first use.
const QSet<QString>& LiveClientEvent::allowed() {
    static const QSet<QString> types{u"response.item.create"_s, u"session.close"_s, u"response.create"_s,
                                     u"session.input_audio.mute"_s, u"session.input_audio.unmute"_s};
    return types;
}

QString LiveClientEvent::type() const {
    switch (kind) {
    case Case::functionCallOutput: return u"response.item.create"_s;
    case Case::close: return u"session.close"_s;
    case Case::responseCreate: return u"response.create"_s;
    case Case::mute: return u"session.input_audio.mute"_s;
    case Case::unmute: return u"session.input_audio.unmute"_s;
    }
    // Reached only when kind matches none of the cases above; the type is then empty.
    return {};
}

QByteArray LiveClientEvent::encoded(const QString& eventID, const QString& identifierField) const {
    QJsonObject extra;
    // Only a function result carries a payload; its call_id tells the service which call the
    // output answers. The other kinds are sent with no extra fields.
    if (kind == Case::functionCallOutput)
        extra.insert(u"item"_s, QJsonObject{{u"type"_s, u"function_call_output"_s}, {u"call_id"_s, callID}, {u"output"_s, output}});
    return datachannel::encode(type(), eventID, identifierField, extra);
}

} // namespace vellora
