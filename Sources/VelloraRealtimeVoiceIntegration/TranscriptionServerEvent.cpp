/*
 * Parses the messages of a transcription data channel into events and encodes the two commands
 * that control the audio buffer. Each message is read once for its object and type, and the
 * matching branch fills in the fields of its kind. Transcript events must name their item, whereas
 * speech and session events tolerate missing details.
 */
#include "VelloraRealtimeVoiceIntegration/TranscriptionServerEvent.h"

#include "VelloraRealtimeVoiceIntegration/DataChannelJson.h"

namespace vellora {

using namespace Qt::StringLiterals;

namespace {
// Transcript text cannot be assigned to an utterance without its item, so a missing or non-text
// "item_id" makes the whole event malformed.
QString requiredItem(const QCborMap& o) {
    auto item = datachannel::text(o, QLatin1StringView("item_id"));
    if (!item) throw TranscriptionEventError(TranscriptionEventError::Reason::malformed);
    return std::move(*item);
}
} // namespace

TranscriptionServerEvent TranscriptionServerEvent::parse(const QByteArray& bytes) {
    const datachannel::Message m = datachannel::read(bytes);
    const QCborMap& o = m.object;
    const QString& t = m.type;
    // One event, filled by the branch of its type and returned as it is: no
    // move of the whole event on the way out of a branch.
    TranscriptionServerEvent e;
    // The events of every utterance first; the types are distinct, so the
    // order only saves comparisons.
    if (t == "conversation.item.input_audio_transcription.delta"_L1) {
        e.kind = Case::delta;
        e.itemID = requiredItem(o);
        // A missing "delta" gives an empty piece of text instead of an error; only the item is
        // mandatory.
        e.text = datachannel::text(o, QLatin1StringView("delta")).value_or(QString());
        return e;
    }
    if (t == "conversation.item.input_audio_transcription.completed"_L1) {
        e.kind = Case::completed;
        e.itemID = requiredItem(o);
        e.text = datachannel::text(o, QLatin1StringView("transcript")).value_or(QString());
        // Stays empty when the usage is absent or unusable. It is a different field from the
        // seconds that a closed session fills.
        e.usageSeconds = datachannel::usageSeconds(o);
        return e;
    }
    // Three names for the same moment are folded into one kind, so callers need not know which one
    // was sent.
    if (t == "session.created"_L1 || t == "transcription_session.created"_L1 || t == "session.started"_L1) {
        e.kind = Case::sessionCreated;
        return e;
    }
    if (t == "session.updated"_L1 || t == "transcription_session.updated"_L1) {
        e.kind = Case::sessionUpdated;
        return e;
    }
    // Picks the kind for three events that are read alike; nullopt means none of them matched and
    // the checks below go on.
    const auto speech = t == "input_audio_buffer.speech_started"_L1   ? std::optional(Case::speechStarted)
                        : t == "input_audio_buffer.speech_stopped"_L1 ? std::optional(Case::speechStopped)
                        : t == "input_audio_buffer.committed"_L1      ? std::optional(Case::committed)
                                                                      : std::nullopt;
    if (speech) {
        e.kind = *speech;
        // Read with text, not requiredItem, so a speech event without an item is still reported.
        e.itemID = datachannel::text(o, QLatin1StringView("item_id"));
        return e;
    }
    if (t == "session.closed"_L1) {
        e.kind = Case::sessionClosed;
        e.reason = datachannel::text(o, QLatin1StringView("reason"));
        e.seconds = datachannel::usageSeconds(o);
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
    // Types not handled above are passed on by name instead of failing the parse.
    e.kind = Case::unknown;
    e.type = t;
    return e;
}

const QSet<QString>& TranscriptionClientEvent::allowed() {
    static const QSet<QString> types{u"input_audio_buffer.commit"_s, u"input_audio_buffer.clear"_s};
    return types;
}

QString TranscriptionClientEvent::type() const {
    // There are just two kinds, so whatever is not commit is sent as clear.
    return kind == Case::commit ? u"input_audio_buffer.commit"_s : u"input_audio_buffer.clear"_s;
}

QByteArray TranscriptionClientEvent::encoded(const QString& eventID, const QString& identifierField) const {
    // No payload is added, so "type" is the only identifier field refused. A commit with ID "e1"
    // under "event_id" becomes {"event_id":"e1","type":"input_audio_buffer.commit"}.
    return datachannel::encode(type(), eventID, identifierField);
}

} // namespace vellora
