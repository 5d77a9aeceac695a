/*
 * Turns a conversation and its organization jobs into one JSON text for the local model. Each job
 * is reduced to a small object, the objects are gathered in the order given, and the result is
 * serialized and measured before it leaves as a string.
 */
#include "VelloraProduct/Models/LocalTalk/LocalTalkResponse.h"

#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceTalkError.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/RawValue.h"

#include <QJsonArray>
#include <QJsonObject>

namespace vellora {

namespace {

QJsonObject jobEntry(const VoiceOrganizationJob& job) {
    QJsonArray saved;
    // A job without a receipt still gets the savedNoteIDs key, with an empty array.
    if (job.receipt)
        for (const VoiceChangedNote& change : job.receipt->changes) saved.append(change.noteID);
    QJsonObject entry{
        {QStringLiteral("status"), rawValue(job.status)},
        {QStringLiteral("sourceItemIDs"), QJsonArray::fromStringList(job.request.sourceItemIDs)},
        {QStringLiteral("savedNoteIDs"), saved},
    };
    // A failure wins over a no-change explanation when a job carries both.
    const std::optional<QString> explanation = job.failure ? job.failure : job.noChangeExplanation;
    if (explanation) entry.insert(QStringLiteral("explanation"), *explanation);
    return entry;
}

} // namespace

QString LocalTalkResponse::input(const VoiceOrganizationContext& context, const std::vector<VoiceOrganizationJob>& jobs) {
    QJsonArray organization;
    for (const VoiceOrganizationJob& job : jobs) organization.append(jobEntry(job));
    const QJsonObject input{
        {QStringLiteral("conversation"), context.modelInput()},
        {QStringLiteral("organization"), organization},
    };
    json::CanonicalOptions options;
    options.escapeSlash = false;
    options.escapeAngleBrackets = true;
    const QByteArray text = json::canonical(input, options);
    // The limit counts UTF-8 bytes after escaping, so an escaped angle bracket weighs more than
    // the one byte it had. A text of exactly 57,344 bytes still passes.
    if (text.size() > maximumInputBytes)
        throw VoiceTalkError::invalid(
            QStringLiteral("This conversation needs a new session before the local model can continue. All source is kept in "
                           "Sessions."));
    return QString::fromUtf8(text);
}

} // namespace vellora
