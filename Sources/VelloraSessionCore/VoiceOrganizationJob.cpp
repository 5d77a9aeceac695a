/*
 * Checks, orders, serializes and compares organization jobs with the requests and notes inside
 * them. validate() moves from identities and counts to the bounds of single notes and last to the
 * size of the whole JSON, and throws at the first failure. canonical() returns a sorted copy and
 * checks nothing, so checking and sorting are separate steps for the caller. A job's JSON nests
 * the request, instructions, transcript items and, when present, the proposal and receipt.
 */
#include "VelloraSessionCore/VoiceOrganizationJob.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceOrganizationJobError.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Utf8.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace vellora {

using voicerecord::same;

namespace {
constexpr qint64 maxThroughSequence = 9999;
constexpr qsizetype maxSourceItems = 100;
// Unsigned because it is compared with the size of a std::vector; the Qt container sizes above and
// below are signed.
constexpr std::size_t maxNotes = 32;
constexpr qsizetype maxTitleBytes = 4096;
constexpr qsizetype maxBodyBytes = 65536;
constexpr qsizetype maxLabels = 100;
constexpr qsizetype maxLabelBytes = 100;
// Needed besides the single limits: two notes with full 65536-byte bodies already make 131072
// bytes before titles, keys and identities are counted.
constexpr qsizetype maxRequestBytes = 131072;

// No length is passed on, so the message must end in a null character, as a u"" literal does.
VoiceOrganizationJobError invalid(const char16_t* message) {
    return VoiceOrganizationJobError::invalid(QString::fromUtf16(message));
}

// Revisions run from 1 to one below the qint64 maximum, which leaves room to add 1 without
// overflow. Empty titles and bodies pass.
bool noteWithinBounds(const VoiceOrganizationReadNote& note) {
    if (note.revision < 1 || note.revision == std::numeric_limits<qint64>::max()) return false;
    if (utf8::byteLength(note.title) > maxTitleBytes || utf8::byteLength(note.body) > maxBodyBytes) return false;
    if (note.labels.size() > maxLabels) return false;
    // A note without labels passes, as all_of is true for an empty list. The limit counts bytes,
    // so a label of 50 two-byte letters fits and one of 51 does not.
    return std::all_of(note.labels.begin(), note.labels.end(),
                       [](const QString& label) { return utf8::byteLength(label) <= maxLabelBytes; });
}
} // namespace

QJsonObject VoiceOrganizationReadNote::toJson() const {
    return QJsonObject{
        {QStringLiteral("noteID"), noteID},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("labels"), record::toArray(labels)},
    };
}

VoiceOrganizationReadNote VoiceOrganizationReadNote::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationReadNote"));
    VoiceOrganizationReadNote note;
    note.noteID = record::string(o, QStringLiteral("noteID"));
    note.revision = record::integer(o, QStringLiteral("revision"));
    note.title = record::string(o, QStringLiteral("title"));
    note.body = record::string(o, QStringLiteral("body"));
    note.labels = record::strings(o, QStringLiteral("labels"));
    return note;
}

bool operator==(const VoiceOrganizationReadNote& a, const VoiceOrganizationReadNote& b) {
    return same(a.noteID, b.noteID) && a.revision == b.revision && same(a.title, b.title) && same(a.body, b.body)
           && same(a.labels, b.labels);
}

// The order of the checks decides which error a request with several problems gets: a bad jobID is
// reported before an excess of notes, a bad source identity only after the counts have passed.
void VoiceOrganizationJobRequest::validate() const {
    VoiceOrganizationProposal::identifier(jobID);
    VoiceOrganizationProposal::identifier(sessionID);
    VoiceOrganizationProposal::identifier(instructionRevision);

    // Source turns are told apart by their bytes, notes by canonical
    // equivalence of their identities.
    QSet<QByteArray> sources;
    for (const QString& id : sourceItemIDs) sources.insert(id.toUtf8());
    QSet<QString> noteIDs;
    // Decomposing gives "é" as one code point and "e" plus a combining accent the same key, so two
    // notes whose identities differ only in that way count as duplicates.
    for (const auto& note : notes) noteIDs.insert(note.noteID.normalized(QString::NormalizationForm_D));
    // A set smaller than its list reveals a repeat: sources a, b, a give 2 against 3. Notes may be
    // empty, but at least one source is required, and throughSequence may be 0.
    if (throughSequence < 0 || throughSequence > maxThroughSequence || sourceItemIDs.isEmpty()
        || sourceItemIDs.size() > maxSourceItems || sources.size() != sourceItemIDs.size() || notes.size() > maxNotes
        || std::size_t(noteIDs.size()) != notes.size()) {
        throw invalid(u"An organization job needs a bounded conversation boundary, 1\u2013100 unique source turns and "
                      u"at most 32 unique notes.");
    }

    for (const QString& id : sourceItemIDs) VoiceOrganizationProposal::identifier(id);
    for (const auto& note : notes) {
        VoiceOrganizationProposal::identifier(note.noteID);
        if (!noteWithinBounds(note))
            throw invalid(u"An organization context note exceeds its supported bounds. Read a smaller explicit context.");
    }

    // Comes last because it encodes the whole request, after the number and size of the notes have
    // been limited. Exactly 131072 bytes passes.
    if (json::canonical(toJson()).size() > maxRequestBytes)
        throw invalid(u"The organization context exceeds 128 KiB. Read a smaller explicit context.");
}

// Requests that differ only in the order of sources or notes come out alike: sources b, a and a, b
// both become a, b. The labels inside a note keep their order, and so does the request this is
// called on.
VoiceOrganizationJobRequest VoiceOrganizationJobRequest::canonical() const {
    VoiceOrganizationJobRequest out = *this;
    // QString's own order compares UTF-16 units and would differ: U+1F600 starts with the unit
    // D83D and sorts before U+FF5E there, but its first UTF-8 byte F0 sorts after EF.
    std::stable_sort(out.sourceItemIDs.begin(), out.sourceItemIDs.end(),
                     [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    // The composed form serves the comparison only; each noteID keeps its spelling. Equivalent
    // identities tie and stay in input order, which cannot happen in a request that passed
    // validate().
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const auto& a, const auto& b) {
        // UTF-8 byte order is Unicode scalar order.
        return a.noteID.normalized(QString::NormalizationForm_C).toUtf8()
               < b.noteID.normalized(QString::NormalizationForm_C).toUtf8();
    });
    return out;
}

QJsonObject VoiceOrganizationJobRequest::toJson() const {
    return QJsonObject{
        {QStringLiteral("jobID"), jobID},
        {QStringLiteral("sessionID"), sessionID},
        {QStringLiteral("instructionRevision"), instructionRevision},
        {QStringLiteral("sourceItemIDs"), record::toArray(sourceItemIDs)},
        {QStringLiteral("throughSequence"), throughSequence},
        {QStringLiteral("notes"), record::toArray(notes)},
    };
}

VoiceOrganizationJobRequest VoiceOrganizationJobRequest::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationJobRequest"));
    VoiceOrganizationJobRequest request;
    request.jobID = record::string(o, QStringLiteral("jobID"));
    request.sessionID = record::string(o, QStringLiteral("sessionID"));
    request.instructionRevision = record::string(o, QStringLiteral("instructionRevision"));
    request.sourceItemIDs = record::strings(o, QStringLiteral("sourceItemIDs"));
    request.throughSequence = record::integer(o, QStringLiteral("throughSequence"));
    request.notes = record::list<VoiceOrganizationReadNote>(o, QStringLiteral("notes"), &VoiceOrganizationReadNote::fromJson);
    return request;
}

bool operator==(const VoiceOrganizationJobRequest& a, const VoiceOrganizationJobRequest& b) {
    return same(a.jobID, b.jobID) && same(a.sessionID, b.sessionID) && same(a.instructionRevision, b.instructionRevision)
           && same(a.sourceItemIDs, b.sourceItemIDs) && a.throughSequence == b.throughSequence && same(a.notes, b.notes);
}

bool isFinal(VoiceOrganizationJobStatus status) noexcept {
    // Without a default label, a compiler that warns about unhandled enumerators points here when
    // a status is added.
    switch (status) {
    case VoiceOrganizationJobStatus::committed:
    case VoiceOrganizationJobStatus::noChange:
    case VoiceOrganizationJobStatus::cancelled:
        return true;
    case VoiceOrganizationJobStatus::pending:
    case VoiceOrganizationJobStatus::running:
    case VoiceOrganizationJobStatus::review:
    case VoiceOrganizationJobStatus::failed:
        return false;
    }
    // Reached only by a value outside the named statuses, such as one made by a cast; it counts as
    // not final.
    return false;
}

// The status is written as its text, such as "noChange", so the order of the enumerators can
// change without altering the JSON.
QJsonObject VoiceOrganizationJob::toJson() const {
    QJsonObject o{
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("request"), request.toJson()},
        {QStringLiteral("batchID"), batchID},
        {QStringLiteral("instructions"), instructions.toJson()},
        {QStringLiteral("sourceItems"), record::toArray(sourceItems)},
        {QStringLiteral("status"), rawValue(status)},
        {QStringLiteral("attempt"), attempt},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("updatedAt"), updatedAt},
    };
    // An unset optional leaves its key out instead of writing null. A string that is set but empty
    // is still written, which keeps the two apart.
    if (attemptToken) o.insert(QStringLiteral("attemptToken"), *attemptToken);
    if (leaseExpiresAt) o.insert(QStringLiteral("leaseExpiresAt"), record::secondsSinceReferenceDate(*leaseExpiresAt));
    if (proposal) o.insert(QStringLiteral("proposal"), proposal->toJson());
    if (noChangeExplanation) o.insert(QStringLiteral("noChangeExplanation"), *noChangeExplanation);
    if (receipt) o.insert(QStringLiteral("receipt"), receipt->toJson());
    if (failure) o.insert(QStringLiteral("failure"), *failure);
    return o;
}

VoiceOrganizationJob VoiceOrganizationJob::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationJob"));
    VoiceOrganizationJob job;
    job.sequence = record::integer(o, QStringLiteral("sequence"));
    // Reads the fields without calling validate(), so code that relies on the request's bounds has
    // to call it separately.
    job.request = VoiceOrganizationJobRequest::fromJson(record::object(o, QStringLiteral("request")));
    job.batchID = record::string(o, QStringLiteral("batchID"));
    job.instructions = VoiceInstructionRevision::fromJson(record::object(o, QStringLiteral("instructions")));
    job.sourceItems = record::list<VoiceTranscriptItem>(o, QStringLiteral("sourceItems"), &VoiceTranscriptItem::fromJson);
    job.status = record::enumeration<VoiceOrganizationJobStatus>(o, QStringLiteral("status"));
    job.attempt = record::integer(o, QStringLiteral("attempt"));
    job.attemptToken = record::optionalString(o, QStringLiteral("attemptToken"));
    const QString leaseKey = QStringLiteral("leaseExpiresAt");
    if (o.contains(leaseKey) && !o.value(leaseKey).isNull()) {
        if (!o.value(leaseKey).isDouble()) throw DecodingError::typeMismatch(leaseKey, "a number");
        job.leaseExpiresAt = record::dateFromReferenceSeconds(o.value(leaseKey).toDouble());
    }
    if (const auto proposal = record::optionalObject(o, QStringLiteral("proposal")))
        job.proposal = VoiceOrganizationProposal::fromJson(*proposal);
    job.noChangeExplanation = record::optionalString(o, QStringLiteral("noChangeExplanation"));
    if (const auto receipt = record::optionalObject(o, QStringLiteral("receipt")))
        job.receipt = VoiceOrganizationReceipt::fromJson(*receipt);
    job.failure = record::optionalString(o, QStringLiteral("failure"));
    job.createdAt = record::string(o, QStringLiteral("createdAt"));
    job.updatedAt = record::string(o, QStringLiteral("updatedAt"));
    return job;
}

// Compares the full state and not just the identity: a new attempt or updatedAt makes two views of
// one job unequal. Use id() to ask whether they are the same job.
bool operator==(const VoiceOrganizationJob& a, const VoiceOrganizationJob& b) {
    return a.sequence == b.sequence && a.request == b.request && same(a.batchID, b.batchID) && a.instructions == b.instructions
           && same(a.sourceItems, b.sourceItems) && a.status == b.status && a.attempt == b.attempt
           && same(a.attemptToken, b.attemptToken) && same(a.leaseExpiresAt, b.leaseExpiresAt) && same(a.proposal, b.proposal)
           && same(a.noChangeExplanation, b.noChangeExplanation) && same(a.receipt, b.receipt) && same(a.failure, b.failure)
           && same(a.createdAt, b.createdAt) && same(a.updatedAt, b.updatedAt);
}

} // namespace vellora
