// The checks, read and write of a journal's "recording.json".
#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"

#include "VelloraCloudIntegration/CloudVoiceError.h"
#include "VelloraCloudRecordIntegration/CloudRecordFiles.h"
#include "VelloraCloudRecordIntegration/CloudRecordRules.h"
#include "VelloraCloudRecordIntegration/CloudRecordStorageError.h"
#include "VelloraSupport/Utf8.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace vellora {

using cloudrecord::couldNotOpen;
using cloudrecord::refuse;

namespace {

constexpr const char* otherAccount =
    "This recording belongs to a different account or journal version. Its original files were kept.";

// The length of a SHA-256 in hexadecimal. Upper-case digits fail, so digests can be compared as
// plain text.
bool isDigest(const QString& text) {
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    return digest.match(text).hasMatch();
}

// The rule is evaluated before the call, so a rule that reads an optional must guard it with && in
// the same expression or follow an earlier require() that proved it present.
void require(bool rule, const char* sentence) {
    if (!rule) refuse(sentence);
}

} // namespace

namespace cloudrecord {

// The lower bound of 1 makes an empty id fail.
bool isBatchID(const QString& text) {
    static const QRegularExpression batch(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return batch.match(text).hasMatch();
}

bool isLanguage(const QString& language) {
    return language == QLatin1String("auto") || language == QLatin1String("en") || language == QLatin1String("ro");
}

// The limit counts UTF-8 bytes, not characters: 16,384 ASCII letters fit, but only 8,192 letters
// of two bytes each, such as "ă". A text of exactly 16,384 bytes passes.
bool isInstructions(const QString& instructions) {
    return utf8::byteLength(instructions) <= 16'384 && !instructions.contains(QChar(u'\0'));
}

// An exact, case-sensitive match. Of these states make() takes "capturing" as the only one whose
// input is still open.
bool isSessionState(const QString& state) {
    static const QStringList states{QStringLiteral("capturing"),    QStringLiteral("queued"),
                                    QStringLiteral("transcribing"), QStringLiteral("transcribed"),
                                    QStringLiteral("failed"),       QStringLiteral("reconciliation_required"),
                                    QStringLiteral("cancelled")};
    return states.contains(state);
}

} // namespace cloudrecord

// Throws before anything is returned, so callers may use it as a bare check and ignore the result.
QString CloudRecordJournal::uuid(const QString& text) {
    if (!isCloudVoiceUUID(text)) refuse(couldNotOpen);
    return text;
}

// The address is parsed strictly first; the identity is then rebuilt from its own fields and
// dropped, for the sake of whatever its constructor refuses.
void CloudRecordJournal::validateIdentity(const CloudVoiceIdentity& identity) {
    if (!QUrl(identity.apiBase(), QUrl::StrictMode).isValid()) refuse(couldNotOpen);
    (void)CloudVoiceIdentity(identity.apiBase(), identity.bundleID(), identity.tenantID(), identity.userID());
}

// The order of the rules decides which sentence the user sees: a journal of another account is
// named as such before its structure is looked at. Later rules also lean on earlier ones, for
// example when the seal is read only after its absence has been dealt with.
void CloudRecordJournal::validate(const CloudRecordManifest& m, const CloudVoiceIdentity& identity, const QString& localID) {
    // Account, version and texts: sentence A.
    require(m.version == 1 && m.revision >= 1, otherAccount);
    require(m.identity == identity, otherAccount);
    require(m.localID == localID, otherAccount);
    require(cloudrecord::isLanguage(m.language), otherAccount);
    require(cloudrecord::isInstructions(m.instructions), otherAccount);
    require(utf8::byteLength(m.createdAt) <= 64, otherAccount);
    // A set drops duplicates, so three ids with one repeated give 2 against 3 and fail. The second
    // half allows cancelled only together with a request for it.
    require(QSet<QString>(m.verifiedSourceIDs.begin(), m.verifiedSourceIDs.end()).size() == m.verifiedSourceIDs.size()
                && (!m.cancelled || m.cancellationRequested),
            otherAccount);

    // Structure: sentence B.
    require(isCloudVoiceUUID(m.localID) && isCloudVoiceUUID(m.createOperationID)
                && (!m.sessionID || isCloudVoiceUUID(*m.sessionID)),
            couldNotOpen);
    // A journal without local audio is of use only through its session, so it must name one.
    require(!m.remoteOnly || m.sessionID, couldNotOpen);
    QSet<QString> operations;
    for (const CloudRecordAction& action : m.actions) operations.insert(action.operationID);
    // Inserting equal operation ids leaves the set smaller than the list, so this one comparison
    // catches any repeat. completeAction() is given nothing but this id to find its action.
    require(std::ssize(m.actions) <= maximumActions && operations.size() == std::ssize(m.actions), couldNotOpen);
    QSet<QString> targets;
    for (const CloudRecordAction& action : m.actions) {
        // Continuations and undos act on a cloud session, so no action may be present before one
        // is bound.
        require(isCloudVoiceUUID(action.operationID) && m.sessionID, couldNotOpen);
        QString target;
        if (action.kind == QLatin1String("resume")) {
            // Each kind must carry its own field and must not carry the other's. Generations run
            // from 0 to 31 inclusive.
            require(!action.batchID && action.expectedGeneration && *action.expectedGeneration >= 0
                        && *action.expectedGeneration <= maximumGeneration,
                    couldNotOpen);
            // The prefix keeps the kinds apart in one set: resuming generation 3 gives "resume:3",
            // undoing a batch called "3" gives "undo:3".
            target = QStringLiteral("resume:") + QString::number(*action.expectedGeneration);
        } else if (action.kind == QLatin1String("undo")) {
            require(!action.expectedGeneration && action.batchID && cloudrecord::isBatchID(*action.batchID), couldNotOpen);
            target = QStringLiteral("undo:") + *action.batchID;
        } else {
            refuse(couldNotOpen);
        }
        // At most one action per target, whether completed or not, so that a repeated request has
        // exactly one journaled action to return.
        require(!targets.contains(target), couldNotOpen);
        targets.insert(target);
    }
    if (!m.seal) {
        // Without a seal there are no parts, so nothing can have been verified and the input
        // cannot have been asked to close.
        require(m.verifiedSourceIDs.isEmpty() && !m.closeInputRequested, couldNotOpen);
        return;
    }

    const CloudRecordSeal& seal = *m.seal;
    // The total must be even and at least 2, as the audio is counted in two-byte units. A
    // remote-only journal can never be sealed.
    require(m.sessionID && !m.remoteOnly && seal.bytes % 2 == 0 && seal.bytes >= 2
                && seal.bytes <= CaptureAudioJournal::maximumBytes && isDigest(seal.sha256) && !seal.parts.empty()
                && std::ssize(seal.parts) <= CloudVoiceSourceManifest::maximumParts,
            couldNotOpen);
    // The parts must cover the audio in order, without gap or overlap. With 10 bytes, parts 0–6
    // and 6–10 pass; a second part starting at 8 fails because 6 is expected.
    qint64 expectedStart = 0;
    QSet<QString> sources;
    for (qsizetype i = 0; i < std::ssize(seal.parts); ++i) {
        const CloudRecordPart& part = seal.parts[static_cast<std::size_t>(i)];
        const CloudVoiceSourceManifest& manifest = part.manifest;
        // The ordinal must equal the position in the list. A part's byteLength counts the WAV
        // header as well as the PCM range, and its two digests are separate fields: one in the
        // source manifest, one for the PCM alone.
        require(isCloudVoiceUUID(manifest.sourceId) && !sources.contains(manifest.sourceId) && manifest.ordinal == i
                    && part.startByte == expectedStart && part.endByte > part.startByte && part.endByte <= seal.bytes
                    && part.endByte % 2 == 0 && part.endByte - part.startByte <= partPCMBytes
                    && manifest.byteLength == part.endByte - part.startByte + CloudVoiceSourceManifest::headerBytes
                    && manifest.contentType == QLatin1String("audio/wav") && isDigest(manifest.sha256)
                    && isDigest(part.pcmSHA256),
                couldNotOpen);
        sources.insert(manifest.sourceId);
        expectedStart = part.endByte;
    }
    // The loop only keeps parts from running past the total; this catches a plan that stops short,
    // such as one ending at 6 of 10 bytes.
    require(expectedStart == seal.bytes, couldNotOpen);
    for (const QString& verified : m.verifiedSourceIDs) require(sources.contains(verified), couldNotOpen);
    // The verified ids are distinct and all belong to known parts by now, so equal counts mean
    // that every part is verified.
    if (m.closeInputRequested) require(std::ssize(m.verifiedSourceIDs) == sources.size(), couldNotOpen);
}

CloudRecordManifest CloudRecordJournal::read(const QString& directory, const CloudVoiceIdentity& identity,
                                             const QString& localID) {
    // The folder is checked on each read, so one whose mode or owner has changed since opening is
    // refused before its manifest is touched.
    CloudRecordFiles::directory(directory, false);
    const QByteArray bytes = CloudRecordFiles::read(directory + QStringLiteral("/recording.json"), maximumManifestBytes);
    std::optional<CloudRecordManifest> manifest;
    // Only decoding is wrapped, so its varied errors become one sentence, while failures of the
    // file read above and of validate() below reach the caller unchanged.
    try {
        manifest = CloudRecordManifest::decode(bytes);
    } catch (const std::exception&) {
        refuse("Recording metadata could not be read. Its original audio was kept.");
    }
    validate(*manifest, identity, localID);
    return std::move(*manifest);
}

void CloudRecordJournal::write(const CloudRecordManifest& manifest, const QString& file) {
    const QByteArray bytes = manifest.encode();
    // The same bound as in read(), so a manifest too large to be read back is never written:
    // 262,144 bytes pass, one more is refused. The check comes before the replacement, so the
    // previous file stays.
    if (bytes.size() > maximumManifestBytes) refuse(couldNotOpen);
    CloudRecordFiles::atomic(bytes, file);
}

} // namespace vellora
