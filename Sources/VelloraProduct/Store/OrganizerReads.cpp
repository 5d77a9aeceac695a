// The two reads the local organizer makes of the library: a bounded term
// search over the notes and one consistent read of a run's whole context.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/NoteEncoding.h"
#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSupport/CloudError.h"
#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

#include <QSet>
#include <algorithm>

namespace vellora {

namespace {

// Bytes of stored payload for one note: exactly this size is still searched, one byte more is
// counted as oversized and never decoded.
constexpr qint64 kOversizedNote = 3145728;
// Total payload bytes decoded for one page. It exceeds the single-note bound, so a note that is
// not skipped as oversized fits an empty page.
constexpr qint64 kPageBytes = 4194304;

// Case- and diacritic-insensitive folding, independent of the user's locale:
// canonical decomposition, nonspacing marks dropped, then case folding.
QString fold(const QString& text) {
    // Decomposing first is what makes the accent removable: "É" becomes E plus U+0301, the mark is
    // dropped, and case folding leaves "e".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    const QChar* data = decomposed.constData();
    const qsizetype size = decomposed.size();
    for (qsizetype i = 0; i < size;) {
        char32_t scalar = data[i].unicode();
        qsizetype length = 1;
        // A surrogate pair is classified and copied as one scalar, so a nonspacing mark beyond
        // U+FFFF is dropped whole. An unpaired surrogate goes through alone and is kept.
        if (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(data[i], data[i + 1]);
            length = 2;
        }
        if (QChar::category(scalar) != QChar::Mark_NonSpacing) out.append(data + i, length);
        i += length;
    }
    return out.toCaseFolded();
}

// Splits at whitespace; runs of it give no empty terms, so an empty or blank query yields an empty
// list.
QStringList terms(const QString& folded) {
    QStringList out;
    QString current;
    for (char32_t scalar : folded.toUcs4()) {
        if (voicetext::isWhitespace(scalar) || QChar::isSpace(scalar)) {
            if (!current.isEmpty()) out.append(current);
            current.clear();
        } else {
            current.append(QString::fromUcs4(&scalar, 1));
        }
    }
    if (!current.isEmpty()) out.append(current);
    return out;
}

// UTF-8 byte order differs from QString's own UTF-16 order: U+FF5E sorts before U+1F600 here, but
// after its surrogate D83D there.
bool bytesLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

} // namespace

// Walks the notes in id order after `afterID` and keeps those whose folded text contains every
// term. Scanning, not matching, moves the cursor, so a page may hold few or no results and still
// have a `nextCursor`; a search is complete only when a page comes back without one. With no
// terms, each note within the size bound that is not deleted matches.
VoiceNoteSearchPage LocalNotesStore::searchOrganizationNotes(const QString& query, const QString& afterID, qint64 limit) {
    if (utf8::byteLength(query) > 512 || utf8::byteLength(afterID) > 200 || limit < 1 || limit > 50) {
        store::organizationInvalid(QStringLiteral("Use a short note search and read at most 50 matches per page."));
    }
    const QStringList wanted = terms(fold(query));
    if (wanted.size() > 12) store::organizationInvalid(QStringLiteral("Use at most 12 note search terms."));

    VoiceNoteSearchPage page;
    // The cast makes length() count bytes instead of characters. Row 101 is never searched; its
    // presence shows that more notes follow the 100 a page may scan.
    auto rows = statement(
        connection(), "SELECT id,length(CAST(payload AS BLOB)),payload FROM notes WHERE id>? ORDER BY id LIMIT 101", {afterID});
    qint64 scanned = 0;
    qint64 bytesRead = 0;
    QString lastScanned;
    bool stoppedEarly = false;
    while (rows.step()) {
        const qint64 length = rows.integer(1);
        // Checked before the row counts as scanned, so the row that stops a page is the first of
        // the next one. Notes of 3,000,000 and 1,500,000 bytes total 4,500,000, over 4,194,304:
        // the page ends after the first.
        if (scanned == 100 || qint64(page.results.size()) == limit
            || (scanned >= 1 && length <= kOversizedNote && bytesRead + length > kPageBytes)) {
            stoppedEarly = true;
            break;
        }
        const QString id = rows.requireText(0);
        ++scanned;
        lastScanned = id;
        if (length > kOversizedNote) {
            ++page.oversizedNotesSkipped;
            continue;
        }
        bytesRead += length;
        const notes::Note note = store::noteFromText(rows.requireText(2));
        // The payload repeats the row's id; a disagreement, or another tenant, fails the whole
        // search instead of skipping the note.
        if (note.id != id || note.tenantId != QStringLiteral("local")) store::throwStorageFailure();
        if (note.deletedAt) continue;
        // Newlines between title, body and labels keep a term from matching across two fields,
        // since terms hold no whitespace.
        const QString text =
            fold(note.title + QLatin1Char('\n') + note.bodyMarkdown
                 + (note.labels.isEmpty() ? QString() : QLatin1Char('\n') + note.labels.join(QLatin1Char('\n'))));
        const bool matches = std::all_of(wanted.begin(), wanted.end(), [&](const QString& term) { return text.contains(term); });
        if (!matches) continue;
        VoiceNoteSearchResult result;
        result.noteID = note.id;
        result.revision = note.revision;
        result.title = note.title;
        result.labels = note.labels;
        result.archived = note.archived;
        result.excerpt = utf8::prefixGraphemes(note.bodyMarkdown, 160);
        page.results.push_back(std::move(result));
    }
    if (stoppedEarly) page.nextCursor = lastScanned;
    return page;
}

VoiceOrganizationContext LocalNotesStore::organizationContext(const QString& sessionID, qint64 throughSequence,
                                                              const QStringList& sourceItemIDs, const QStringList& noteIDs) {
    const QString bounds =
        QStringLiteral("The local organizer needs a bounded, complete conversation and unique source and note identities. Longer "
                       "history needs linked retrieval before it can be organized.");
    // Source ids count as duplicates only when their bytes agree; note ids already when their
    // canonical forms do, so a composed and a decomposed "é" clash.
    QSet<QByteArray> sourceBytes;
    for (const QString& id : sourceItemIDs) sourceBytes.insert(id.toUtf8());
    QSet<QString> noteForms;
    for (const QString& id : noteIDs) noteForms.insert(id.normalized(QString::NormalizationForm_C));
    // Sequences start at 0, so a bound of 99 admits 100 items.
    if (throughSequence < 0 || throughSequence > 99 || sourceItemIDs.isEmpty() || sourceItemIDs.size() > 100
        || sourceBytes.size() != sourceItemIDs.size() || noteIDs.size() > 32 || noteForms.size() != noteIDs.size()) {
        store::organizationInvalid(bounds);
    }
    VoiceOrganizationProposal::identifier(sessionID);
    for (const QString& id : sourceItemIDs) VoiceOrganizationProposal::identifier(id);
    for (const QString& id : noteIDs) VoiceOrganizationProposal::identifier(id);

    return transaction([&](Transaction& tx) {
        auto session = voiceSession(tx, sessionID);
        if (!session || session->mode != VoiceSessionMode::talk || session->execution != VoiceExecution::local) {
            store::organizationMissing();
        }
        if (session->capture == VoiceCaptureState::preparing) {
            store::organizationInvalid(QStringLiteral("Start this conversation before organizing its source."));
        }
        if (session->capture == VoiceCaptureState::cancelled) store::organizationCancelled();
        const VoiceInstructionRevision revision = instructions(tx, session->instructionRevision);

        std::vector<VoiceTranscriptItem> conversation;
        {
            // The bound goes in as text, the only kind the constructor binds, so comparing it as a
            // number relies on the affinity of the `sequence` column.
            auto rows = statement(tx, "SELECT payload FROM voice_items WHERE session_id=? AND sequence<=? ORDER BY sequence",
                                  {sessionID, QString::number(throughSequence)});
            qint64 total = 0;
            while (rows.step()) {
                const QString payload = rows.requireText(0);
                total += utf8::byteLength(payload);
                if (total > 49152) {
                    store::organizationInvalid(QStringLiteral(
                        "The full conversation exceeds the local organizer context limit. Its source has been kept."));
                }
                VoiceTranscriptItem item = store::decodeRecord<VoiceTranscriptItem>(payload);
                // The count so far is the sequence expected next: stored items 0, 1, 3 fail at 3,
                // when the count is 2.
                if (item.sequence != qint64(conversation.size())) {
                    store::organizationInvalid(
                        QStringLiteral("Wait for the missing transcript turn before organizing this conversation."));
                }
                conversation.push_back(std::move(item));
            }
        }
        // Catches a missing tail, which the gap check cannot see: a bound of 4 needs five items,
        // and 0 to 3 alone end the loop without error.
        if (qint64(conversation.size()) != throughSequence + 1) {
            store::organizationInvalid(QStringLiteral("The organization source boundary is not final yet."));
        }
        bool userSource = false;
        // Every source must be in the conversation, but one nonblank user turn among them is
        // enough.
        for (const QString& id : sourceItemIDs) {
            const auto found = std::find_if(conversation.begin(), conversation.end(),
                                            [&](const VoiceTranscriptItem& item) { return item.id.toUtf8() == id.toUtf8(); });
            if (found == conversation.end()) {
                store::organizationInvalid(
                    QStringLiteral("Organization needs a user source turn within this conversation boundary."));
            }
            if (found->speaker == VoiceTranscriptSpeaker::user && !voicetext::isBlank(found->text)) userSource = true;
        }
        if (!userSource) {
            store::organizationInvalid(
                QStringLiteral("Organization needs a user source turn within this conversation boundary."));
        }

        // Sorted by bytes, so the order of notes in the context does not depend on the caller's
        // order.
        QStringList sortedNotes = noteIDs;
        std::sort(sortedNotes.begin(), sortedNotes.end(), bytesLess);
        std::vector<VoiceOrganizationReadNote> readNotes;
        for (const QString& id : sortedNotes) {
            bool fits = false;
            try {
                // Measured before get(), so an oversized note is refused without loading it. No
                // row leaves `fits` false, and a CloudError from the query, a busy library
                // included, ends in the same refusal.
                auto size = statement(tx, "SELECT length(CAST(payload AS BLOB)) FROM notes WHERE id=?", {id});
                fits = size.step() && size.integer(0) <= 131072;
            } catch (const CloudError&) {
                fits = false;
            }
            if (!fits) {
                store::organizationInvalid(QStringLiteral(
                    "A selected note is missing or too large for the local organizer. Nothing was shortened or changed."));
            }
            auto note = get(tx, id);
            // A deleted note still has its row and so can pass the size check.
            if (!note || note->deletedAt) {
                store::organizationConflict(QStringLiteral("A selected note is missing or in Trash. Refresh note context."));
            }
            readNotes.push_back(
                VoiceOrganizationReadNote{note->id, note->revision, note->title, note->bodyMarkdown, note->labels});
        }

        VoiceOrganizationContext context;
        context.sessionID = sessionID;
        context.instructions = revision;
        context.sourceItemIDs = sourceItemIDs;
        std::sort(context.sourceItemIDs.begin(), context.sourceItemIDs.end(), bytesLess);
        context.throughSequence = throughSequence;
        context.conversation = std::move(conversation);
        context.notes = std::move(readNotes);
        // Proves that the model input fits; the text itself is not kept.
        (void)context.modelInput();
        return context;
    });
}

} // namespace vellora
