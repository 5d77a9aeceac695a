/*
 * Maps the JSON messages of a transcription session to event values, and encodes the two messages
 * of the client side. parse() reads the message once and compares its type with the known names in
 * turn; the first match builds an event with the fields that kind uses. An unfamiliar type becomes
 * an event of its own and is no failure, whereas transcript text without an item id throws.
 */
#include "VelloraCloudIntegration/TranscriptionServerEvent.h"

#include "VelloraCloudIntegration/DataChannelJson.h"

namespace vellora {

using namespace Qt::StringLiterals;

namespace {
// Sets the kind alone; the other fields keep their defaults until parse() fills those that apply.
TranscriptionServerEvent event(TranscriptionServerEvent::Case kind) {
    TranscriptionServerEvent e;
    e.kind = kind;
    return e;
}

// Used for the events that carry text, which could not be assigned to an item without the id.
QString requiredItem(const QJsonObject& o) {
    auto item = datachannel::text(o, QLatin1StringView("item_id"));
    if (!item) throw TranscriptionEventError(TranscriptionEventError::Reason::malformed);
    return *item;
}
} // namespace

TranscriptionServerEvent TranscriptionServerEvent::parse(const QByteArray& bytes) {
    const datachannel::Message m = datachannel::read(bytes);
    const QJsonObject& o = m.object;
    const QString& t = m.type;
    // Several wire names share one kind, so receivers need not know which of them the service
    // uses.
    if (t == u"session.created" || t == u"transcription_session.created" || t == u"session.started") return event(Case::sessionCreated);
    if (t == u"session.updated" || t == u"transcription_session.updated") return event(Case::sessionUpdated);
    // These three differ only in kind and share one branch. A missing item id is accepted here and
    // leaves itemID empty.
    const auto speech = t == u"input_audio_buffer.speech_started"   ? std::optional(Case::speechStarted)
                        : t == u"input_audio_buffer.speech_stopped" ? std::optional(Case::speechStopped)
                        : t == u"input_audio_buffer.committed"      ? std::optional(Case::committed)
                                                                    : std::nullopt;
    if (speech) {
        TranscriptionServerEvent e = event(*speech);
        e.itemID = datachannel::text(o, QLatin1StringView("item_id"));
        return e;
    }
    if (t == u"conversation.item.input_audio_transcription.delta") {
        TranscriptionServerEvent e = event(Case::delta);
        e.itemID = requiredItem(o);
        // A missing delta becomes empty text, so a receiver that appends it adds nothing.
        e.text = datachannel::text(o, QLatin1StringView("delta")).value_or(QString());
        return e;
    }
    if (t == u"conversation.item.input_audio_transcription.completed") {
        TranscriptionServerEvent e = event(Case::completed);
        e.itemID = requiredItem(o);
        e.text = datachannel::text(o, QLatin1StringView("transcript")).value_or(QString());
        e.usageSeconds = datachannel::usageSeconds(o);
        return e;
    }
    if (t == u"session.closed") {
        TranscriptionServerEvent e = event(Case::sessionClosed);
        e.reason = datachannel::text(o, QLatin1StringView("reason"));
        e.seconds = datachannel::usageSeconds(o);
        return e;
    }
    if (t == u"error") {
        TranscriptionServerEvent e = event(Case::error);
        auto fields = datachannel::errorFields(o);
        e.code = std::move(fields.code);
        e.message = std::move(fields.message);
        e.clientEventID = std::move(fields.clientEventID);
        return e;
    }
    TranscriptionServerEvent e = event(Case::unknown);
    // The original type is kept so that a receiver can still tell which message arrived.
    e.type = t;
    return e;
}

const QSet<QString>& TranscriptionClientEvent::allowed() {
    // These names must stay equal to the ones type() returns; a new kind needs a change in both
    // places.
    static const QSet<QString> types{u"input_audio_buffer.commit"_s, u"input_audio_buffer.clear"_s};
    return types;
}

QString TranscriptionClientEvent::type() const {
    // Every kind other than commit encodes as clear, so a third kind would need its own branch.
    return kind == Case::commit ? u"input_audio_buffer.commit"_s : u"input_audio_buffer.clear"_s;
}

QByteArray TranscriptionClientEvent::encoded(const QString& eventID, const QString& identifierField) const {
    return datachannel::encode(type(), eventID, identifierField);
}

} // namespace vellora
