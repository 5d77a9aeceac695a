#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"

#include "VelloraRealtimeVoiceIntegration/DataChannelJson.h"

#include <QCborArray>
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

QString transcriptText(const QCborMap& o) {
    if (auto delta = datachannel::text(o, QLatin1StringView("delta"))) return *delta;
    return datachannel::text(o, QLatin1StringView("text")).value_or(QString());
}

LiveServerEvent responseEvent(const QCborMap& o) {
    const QCborValue eventValue = o.value(QLatin1StringView("event"));
    if (!eventValue.isMap()) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
    const QCborMap inner = eventValue.toMap();
    const auto type = datachannel::text(inner, QLatin1StringView("type"));
    if (!type) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
    LiveServerEvent e = event(LiveServerEvent::Case::responseEvent);
    e.type = *type;
    if (*type != u"response.output_item.done") return e;
    const QCborValue itemValue = inner.value(QLatin1StringView("item"));
    if (!itemValue.isMap()) return e;
    const QCborMap item = itemValue.toMap();
    const auto callID = datachannel::text(item, QLatin1StringView("call_id"));
    const auto name = datachannel::text(item, QLatin1StringView("name"));
    const auto itemType = datachannel::text(item, QLatin1StringView("type"));
    if (!callID || !name || (itemType && *itemType != u"function_call")) return e;
    LiveServerEvent call = event(LiveServerEvent::Case::functionCall);
    call.callID = *callID;
    call.name = *name;
    const QCborValue arguments = item.value(QLatin1StringView("arguments"));
    if (arguments.isString())
        call.arguments = arguments.toString();
    else if (arguments.isMap())
        call.arguments = QString::fromUtf8(QJsonDocument(arguments.toMap().toJsonObject()).toJson(QJsonDocument::Compact));
    else if (arguments.isArray())
        call.arguments = QString::fromUtf8(QJsonDocument(arguments.toArray().toJsonArray()).toJson(QJsonDocument::Compact));
    else
        call.arguments = u"{}"_s;
    return call;
}

} // namespace

LiveServerEvent LiveServerEvent::parse(const QByteArray& bytes) {
    const datachannel::Message m = datachannel::read(bytes);
    const QCborMap& o = m.object;
    const QString& t = m.type;
    if (t == "session.started"_L1) {
        LiveServerEvent e = event(Case::sessionStarted);
        const QCborValue session = o.value(QLatin1StringView("session"));
        if (session.isMap()) e.sessionID = datachannel::text(session.toMap(), QLatin1StringView("id"));
        return e;
    }
    if (t == "session.updated"_L1) return event(Case::sessionUpdated);
    if (t == "session.closed"_L1) {
        LiveServerEvent e = event(Case::sessionClosed);
        e.reason = datachannel::text(o, QLatin1StringView("reason"));
        e.seconds = datachannel::usageSeconds(o);
        return e;
    }
    if (t == "session.usage.updated"_L1) {
        LiveServerEvent e = event(Case::usageUpdated);
        e.seconds = datachannel::usageSeconds(o);
        if (!e.seconds) throw LiveVoiceEventError(LiveVoiceEventError::Reason::malformed);
        return e;
    }
    if (t == "session.input_transcript.delta"_L1 || t == "session.output_transcript.delta"_L1) {
        LiveServerEvent e =
            event(t == "session.input_transcript.delta"_L1 ? Case::inputTranscriptDelta : Case::outputTranscriptDelta);
        e.text = transcriptText(o);
        return e;
    }
    if (t == "session.delegation.created"_L1) {
        LiveServerEvent e = event(Case::delegationCreated);
        e.id = datachannel::text(o, QLatin1StringView("delegation_id"));
        const QCborValue delegation = o.value(QLatin1StringView("delegation"));
        if (!e.id && delegation.isMap()) e.id = datachannel::text(delegation.toMap(), QLatin1StringView("id"));
        return e;
    }
    if (t == "session.input_audio.muted"_L1) return event(Case::inputMuted);
    if (t == "session.input_audio.unmuted"_L1) return event(Case::inputUnmuted);
    if (t == "error"_L1) {
        LiveServerEvent e = event(Case::error);
        auto fields = datachannel::errorFields(o);
        e.code = std::move(fields.code);
        e.message = std::move(fields.message);
        e.clientEventID = std::move(fields.clientEventID);
        return e;
    }
    if (t == "response.event"_L1) return responseEvent(o);
    LiveServerEvent e = event(Case::unknown);
    e.type = t;
    return e;
}

const QSet<QString>& LiveClientEvent::allowed() {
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
    return {};
}

QByteArray LiveClientEvent::encoded(const QString& eventID, const QString& identifierField) const {
    QJsonObject extra;
    if (kind == Case::functionCallOutput)
        extra.insert(u"item"_s,
                     QJsonObject{{u"type"_s, u"function_call_output"_s}, {u"call_id"_s, callID}, {u"output"_s, output}});
    return datachannel::encode(type(), eventID, identifierField, extra);
}

} // namespace vellora
