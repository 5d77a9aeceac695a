/*
 * Checks, reads and writes a batch of proposed note operations. Bytes enter through decode(),
 * which bounds their size and parses them; fromJson() then refuses extra keys, reads the fields
 * and ends with validate(). A batch built in code through the constructor has not been checked
 * until validate() is called on it. During validation one running byte total passes through the
 * field and label helpers, so that texts which are each within their own limit can still fail
 * together.
 */
#include "VelloraSessionCore/VoiceOrganizationProposal.h"

#include "VelloraSupport/RecordJson.h"
#include "VelloraSessionCore/VoiceOrganizationError.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

#include <QHash>
#include <QSet>
#include <limits>

namespace vellora {

namespace {

// Sizes count bytes of UTF-8, not QString characters: a title of 2,000 three-byte characters takes
// 6,000 bytes and fails the 4,096 limit.
constexpr qsizetype maxIdentityBytes = 200;
constexpr qsizetype maxTitleBytes = 4096;
constexpr qsizetype maxTextBytes = 65536;
constexpr qsizetype maxLabelBytes = 100;
constexpr qsizetype maxLabels = 30;
constexpr qsizetype maxBatchBytes = 131072;
constexpr qsizetype maxProposalBytes = 262144;
constexpr qsizetype maxOperations = 16;

VoiceOrganizationError invalid(const char16_t* message) { return VoiceOrganizationError::invalid(QString::fromUtf16(message)); }

// Texts are keyed by their decomposed form, so that canonically equivalent
// identities and labels count as one.
QString canonicalKey(const QString& text) { return text.normalized(QString::NormalizationForm_D); }

// Adds the text's size to total only after its own limit has passed. nonBlank also refuses text
// made up of whitespace alone, not just empty text.
void field(const QString& text, qsizetype maxBytes, bool nonBlank, qsizetype& total) {
    const qsizetype bytes = utf8::byteLength(text);
    if (bytes > maxBytes || (nonBlank && voicetext::isBlank(text)))
        throw invalid(u"A proposed note field is empty or exceeds its limit.");
    total += bytes;
}

// An empty list passes, so a setLabels operation may clear a note's labels. Count and uniqueness
// are checked before any single label is looked at, which decides the message when several rules
// fail.
void labels(const QStringList& list, qsizetype& total) {
    QSet<QString> seen;
    for (const QString& label : list) seen.insert(canonicalKey(label));
    // A set keeps one entry per key, so a smaller set means a duplicate. A precomposed "é" and an
    // "e" with a combining accent share one key: two labels, one entry, refused. Case is not
    // folded, so "Work" and "work" may stand together.
    if (list.size() > maxLabels || seen.size() != list.size()) throw invalid(u"Labels must be unique and bounded.");
    for (const QString& label : list) {
        field(label, maxLabelBytes, true, total);
        if (voicetext::hasSurroundingWhitespace(label) || voicetext::hasControlCharacter(label))
            throw invalid(u"A proposed label is invalid.");
    }
}

} // namespace

namespace organization {
// Looks only for surplus keys; a missing key is left to the code that reads the fields.
void requireOnlyKeys(const QJsonObject& object, std::initializer_list<const char*> allowed) {
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool listed = false;
        for (const char* key : allowed) listed = listed || it.key() == QLatin1String(key);
        if (!listed) throw invalid(u"The organizer returned unknown fields.");
    }
}
} // namespace organization

void VoiceOrganizationProposal::identifier(const QString& value) {
    if (value.isEmpty() || utf8::byteLength(value) > maxIdentityBytes || voicetext::hasControlCharacter(value))
        throw invalid(u"A valid operation, note or source identity is required.");
}

void VoiceOrganizationProposal::validate() const {
    if (schemaVersion != 1 || operations.empty() || operations.size() > std::size_t(maxOperations))
        throw invalid(u"An organization batch must contain 1\u201316 supported operations.");

    QSet<QString> operationIDs;
    // Maps each note to the revision its first operation named. Revisions do not step up within a
    // batch: two operations on one note at revision 3 pass, while 3 followed by 4 fails.
    QHash<QString, qint64> baseRevisions;
    qsizetype total = 0;
    for (const VoiceNoteOperation& operation : operations) {
        identifier(operation.operationID());
        const QString key = canonicalKey(operation.operationID());
        if (operationIDs.contains(key)) throw invalid(u"Operation identities must be unique within a batch.");
        operationIDs.insert(key);

        if (const auto target = operation.target()) {
            identifier(target->noteID);
            const QString note = canonicalKey(target->noteID);
            const auto known = baseRevisions.constFind(note);
            // The largest qint64 is refused as well, so adding one to an accepted revision cannot
            // overflow.
            if (target->expectedRevision < 1 || target->expectedRevision == std::numeric_limits<qint64>::max()
                || (known != baseRevisions.constEnd() && *known != target->expectedRevision))
                throw invalid(u"Every operation on a note must use the same positive base revision.");
            baseRevisions.insert(note, target->expectedRevision);
        }

        // std::visit needs a branch for every alternative, so a new operation kind does not
        // compile until its limits are settled here.
        std::visit(record::Overloaded{
                       [&](const VoiceNoteOperation::Create& op) {
                           field(op.title, maxTitleBytes, true, total);
                           field(op.body, maxTextBytes, true, total);
                           labels(op.labels, total);
                       },
                       [&](const VoiceNoteOperation::Append& op) { field(op.text, maxTextBytes, true, total); },
                       [&](const VoiceNoteOperation::ReplaceSection& op) {
                           field(op.original, maxTextBytes, true, total);
                           // The replacement may be empty or blank, which lets an operation delete
                           // the section it matches.
                           field(op.replacement, maxTextBytes, false, total);
                       },
                       [&](const VoiceNoteOperation::SetLabels& op) { labels(op.labels, total); },
                   },
                   operation.value);
    }
    // A replaceSection with two texts of 65,536 bytes reaches exactly 131,072 and passes; one more
    // byte of text in the batch fails. Identities are not counted.
    if (total > maxBatchBytes) throw invalid(u"Split these proposed changes into smaller batches.");
}

VoiceOrganizationProposal VoiceOrganizationProposal::decode(const QByteArray& data) {
    // Runs before parsing, so oversized input costs no parsing work. Callers that go straight to
    // fromJson() do not get this limit.
    if (data.size() > maxProposalBytes) throw invalid(u"The proposed note changes are too large.");
    return fromJson(record::parse(data));
}

QJsonObject VoiceOrganizationProposal::toJson() const {
    return QJsonObject{{QStringLiteral("schemaVersion"), schemaVersion},
                       {QStringLiteral("operations"), record::toArray(operations)}};
}

VoiceOrganizationProposal VoiceOrganizationProposal::fromJson(const QJsonValue& value) {
    const QJsonObject o = record::object(value, QStringLiteral("VoiceOrganizationProposal"));
    organization::requireOnlyKeys(o, {"schemaVersion", "operations"});
    VoiceOrganizationProposal proposal;
    proposal.schemaVersion = record::integer(o, QStringLiteral("schemaVersion"));
    proposal.operations = record::list<VoiceNoteOperation>(o, QStringLiteral("operations"), &VoiceNoteOperation::fromJson);
    proposal.validate();
    return proposal;
}

} // namespace vellora
