// Applied organization batches: a proposal turned into note changes in one
// transaction, recorded with before and after snapshots; their undo, the
// change history and the per-conversation counts of changed notes.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/NoteEncoding.h"
#include "VelloraProduct/Store/RecordDecoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraProduct/Store/StoredOrganizationRecords.h"
#include "VelloraSupport/CloudError.h"
#include <QSet>
#include "VelloraSessionCore/VoiceText.h"
#include "VelloraSupport/Utf8.h"

#include <QJsonArray>
#include <algorithm>
#include <limits>
#include <map>

namespace vellora {

namespace {

const QString kIdentity = QStringLiteral("A valid operation, note or source identity is required.");

// Guards the batch, event and source turn identities before they are used. Code after this and the
// other store::organization… error calls relies on them not returning.
void identifier(const QString& value) {
    if (!store::isValidIdentity(value)) store::organizationInvalid(kIdentity);
}

// Ascending by the Unicode scalars of the canonically composed forms.
QStringList sortedSourceIDs(QStringList ids) {
    // UTF-8 bytes sort in scalar order, whereas UTF-16 units would put a surrogate pair before
    // U+FF00. The fixed order makes the request hash in applyOrganizationBatch independent of the
    // order in which the caller lists the turns.
    std::stable_sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C).toUtf8() < b.normalized(QString::NormalizationForm_C).toUtf8();
    });
    return ids;
}

// Order and exact spelling both count: the same labels in another order, or one composed and one
// decomposed accent, are a difference.
bool sameLabels(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].toUtf8() != b[i].toUtf8()) return false;
    return true;
}

} // namespace

// Swaps the single exact occurrence of a passage. The search runs on UTF-8 bytes without
// normalization, so a quote that only looks the same is reported as missing.
QString LocalNotesStore::replacingSection(const QString& body, const QString& original, const QString& replacement) {
    const QString sentence = QStringLiteral(
        "The quoted section is missing or appears more than once. Reread the note before applying this correction.");
    const QByteArray bytes = body.toUtf8();
    const QByteArray passage = original.toUtf8();
    const qsizetype first = bytes.indexOf(passage);
    if (first < 0) store::organizationConflict(sentence);
    // Searching from first + 1, not from the end of the match, also finds overlapping repeats:
    // "aa" in "aaa" matches at 0 and at 1 and is refused as ambiguous.
    if (bytes.indexOf(passage, first + 1) >= 0) store::organizationConflict(sentence);
    QByteArray result = bytes.left(first) + replacement.toUtf8() + bytes.mid(first + passage.size());
    // A passage that starts or ends inside a multi-byte character would
    // leave bytes that are not text.
    if (QString::fromUtf8(result).toUtf8() != result) {
        store::organizationInvalid(QStringLiteral("The proposed correction does not preserve valid text."));
    }
    return QString::fromUtf8(result);
}

// Gives the decoded batch together with the request hash stored beside it, which
// applyOrganizationBatch needs to tell a retry from a reused identity. No row gives none.
std::optional<store::StoredBatchRow> LocalNotesStore::storedBatch(Db db, const QString& sessionID, const QString& batchID) {
    auto row = statement(db, "SELECT request,payload FROM voice_organization_batches WHERE session_id=? AND batch_id=?",
                         {sessionID, batchID});
    if (!row.step()) return std::nullopt;
    store::StoredOrganizationBatch batch = store::decodeRecord<store::StoredOrganizationBatch>(row.requireText(1));
    // The payload repeats the row's keys. One that disagrees with its row, or has another schema
    // version, is reported as missing rather than used.
    if (batch.schemaVersion != 1 || batch.receipt.sessionID != sessionID || batch.receipt.batchID != batchID) {
        store::organizationMissing();
    }
    return store::StoredBatchRow{row.requireText(0), std::move(batch)};
}

// Checks that the turns a batch cites exist in this conversation and that at least one of them
// carries words of the user.
void LocalNotesStore::validateOrganizationSource(Db db, const QString& sessionID, const QStringList& itemIDs) {
    // Distinct as texts: canonically equivalent identities are one turn.
    QSet<QString> distinct;
    for (const QString& id : itemIDs) distinct.insert(id.normalized(QString::NormalizationForm_C));
    if (itemIDs.isEmpty() || itemIDs.size() > 100 || distinct.size() != itemIDs.size()) {
        store::organizationInvalid(QStringLiteral("A change batch needs 1\u2013100 unique source turns."));
    }
    bool userSource = false;
    for (const QString& id : itemIDs) {
        identifier(id);
        auto row = statement(db, "SELECT payload FROM voice_items WHERE session_id=? AND item_id=?", {sessionID, id});
        bool found = false;
        try {
            found = row.step();
        } catch (const CloudError&) {
            found = false;
        }
        if (!found) store::organizationInvalid(QStringLiteral("A referenced source turn is missing from this conversation."));
        const VoiceTranscriptItem item = store::decodeRecord<VoiceTranscriptItem>(row.requireText(0));
        // The identity inside the payload must equal the one in the row's key column.
        if (item.id != id) store::organizationInvalid(QStringLiteral("The source identity could not be validated."));
        // Turns of other speakers and blank user turns may be cited, but they do not satisfy the
        // requirement by themselves.
        if (item.speaker == VoiceTranscriptSpeaker::user && !voicetext::isBlank(item.text)) userSource = true;
    }
    if (!userSource) store::organizationInvalid(QStringLiteral("Note changes need a user source turn from this conversation."));
}

// Opens the transaction itself; the overload below does the work inside a transaction its caller
// already holds.
VoiceOrganizationReceipt LocalNotesStore::applyOrganizationBatch(const QString& sessionID, const QString& batchID,
                                                                 const QString& instructionRevision,
                                                                 const QStringList& sourceItemIDs,
                                                                 const VoiceOrganizationProposal& proposal,
                                                                 bool explicitlyReviewed) {
    return transaction([&](Transaction& tx) {
        return applyOrganizationBatch(tx, sessionID, batchID, instructionRevision, sourceItemIDs, proposal, explicitlyReviewed);
    });
}

// Works in stages: answer a retry, check the session and sources, load the target notes, apply the
// operations in memory, then write the notes that really changed and record the batch. New notes
// are the exception, being created while the operations run. Several checks fail only after notes
// were written, so everything has to stay in the one transaction.
VoiceOrganizationReceipt LocalNotesStore::applyOrganizationBatch(Transaction& tx, const QString& sessionID,
                                                                 const QString& batchID, const QString& instructionRevision,
                                                                 const QStringList& sourceItemIDs,
                                                                 const VoiceOrganizationProposal& proposal,
                                                                 bool explicitlyReviewed) {
    identifier(batchID);
    proposal.validate();
    const QStringList sources = sortedSourceIDs(sourceItemIDs);
    // The hash covers the session, instruction revision, sorted sources and proposal. The review
    // flag is not part of it, so a retry that differs only in that flag counts as the same
    // request.
    const QString request =
        hash(voiceJSON(store::OrganizationBatchRequest{sessionID, instructionRevision, sources, proposal}.toJson()));

    // Has to come before the session and revision checks. A batch that took a note from revision 4
    // to 5 would otherwise fail on retry, because the proposal still expects 4. The stored receipt
    // also comes back when the batch has been undone since; it is not applied a second time.
    if (auto stored = storedBatch(tx, sessionID, batchID)) {
        if (stored->request == request) return stored->value.receipt;
        store::organizationReused();
    }

    auto session = voiceSession(tx, sessionID);
    if (!session) store::organizationMissing();
    if (session->capture == VoiceCaptureState::cancelled) store::organizationCancelled();
    // The proposal must have been made under the instruction revision the session holds now, and a
    // session still preparing accepts no batch.
    if (session->capture == VoiceCaptureState::preparing || session->instructionRevision != instructionRevision) {
        store::organizationInvalid(QStringLiteral("The proposal is not bound to this conversation's instructions."));
    }
    const VoiceInstructionRevision revision = instructions(tx, instructionRevision);
    // Under the review policy, a batch passes only when the caller states that it was reviewed.
    if (revision.automation == VoiceAutomationPolicy::review && !explicitlyReviewed) store::organizationReviewRequired();
    validateOrganizationSource(tx, sessionID, sources);

    // `originals` keeps the targets as read, for comparison and for the undo snapshots; `current`
    // holds the working copies and the created notes. `operationLists` collects the operations per
    // note in proposal order, and `touchOrder` fixes the order of writes and receipt entries.
    std::map<QString, notes::Note> originals;
    std::map<QString, notes::Note> current;
    std::map<QString, QStringList> operationLists;
    QStringList touchOrder;
    QStringList createdOrder;

    // All targets are loaded before any operation runs, so a target has to exist before the batch;
    // an operation cannot address a note that the same batch creates.
    for (const VoiceNoteOperation& operation : proposal.operations) {
        const auto target = operation.target();
        if (!target) continue;
        // One working copy per note: later operations on it build on the result of earlier ones.
        if (originals.count(target->noteID)) continue;
        auto note = get(tx, target->noteID);
        if (!note || note->deletedAt) {
            store::organizationConflict(QStringLiteral("A target note is missing or in Trash. No changes were applied."));
        }
        // The revision must match exactly; a proposal made from revision 4 does not apply to
        // revision 5.
        if (note->revision != target->expectedRevision) {
            store::organizationConflict(
                QStringLiteral("A target note changed after it was read. Reread it before applying the batch."));
        }
        originals.emplace(target->noteID, *note);
        current.emplace(target->noteID, *note);
        touchOrder.append(target->noteID);
    }

    QJsonArray sourceArray = QJsonArray::fromStringList(sources);
    for (const VoiceNoteOperation& operation : proposal.operations) {
        std::visit(record::Overloaded{
                       [&](const VoiceNoteOperation::Create& create) {
                           // The key is derived from session, batch and operation, so the same
                           // create operation leads to the same note identity each time.
                           const QString key = QStringLiteral("voice-batch-")
                                               + hash(voiceJSON(QStringList{sessionID, batchID, create.operationID}));
                           const QString id = QStringLiteral("local-") + key;
                           // Also stops at a note in Trash, since get returns those too.
                           if (get(tx, id)) store::organizationReused();
                           notes::NoteInput input = store::noteInput(create.title, create.body, create.labels);
                           QJsonObject provenance;
                           provenance.insert(QStringLiteral("sessionId"), sessionID);
                           provenance.insert(QStringLiteral("batchId"), batchID);
                           provenance.insert(QStringLiteral("instructionRevision"), instructionRevision);
                           provenance.insert(QStringLiteral("sourceItemIds"), sourceArray);
                           store::setProvenance(input, provenance);
                           const notes::Note note = this->create(tx, input, key);
                           current.insert_or_assign(note.id, note);
                           createdOrder.append(note.id);
                           operationLists[note.id] = QStringList{create.operationID};
                       },
                       [&](const VoiceNoteOperation::Append& append) {
                           // The loading loop above put the target into `current`; at() would
                           // throw for a note that it did not load.
                           notes::Note& note = current.at(append.noteID);
                           // An empty body takes the text alone, without leading blank lines;
                           // otherwise "A" and "B" become two paragraphs, "A\n\nB".
                           note.bodyMarkdown = note.bodyMarkdown.isEmpty()
                                                   ? append.text
                                                   : note.bodyMarkdown + QStringLiteral("\n\n") + append.text;
                           operationLists[append.noteID].append(append.operationID);
                       },
                       [&](const VoiceNoteOperation::ReplaceSection& replace) {
                           notes::Note& note = current.at(replace.noteID);
                           // Searches the working body, not the stored one. The passage may come
                           // from an earlier operation, and an earlier append that repeats it
                           // makes this one a conflict.
                           note.bodyMarkdown = replacingSection(note.bodyMarkdown, replace.original, replace.replacement);
                           operationLists[replace.noteID].append(replace.operationID);
                       },
                       [&](const VoiceNoteOperation::SetLabels& set) {
                           // The given list replaces all labels of the note; none are merged.
                           current.at(set.noteID).labels = set.labels;
                           operationLists[set.noteID].append(set.operationID);
                       },
                   },
                   operation.value);
    }
    // Existing notes come first, in the order they were first targeted, and created notes follow.
    touchOrder.append(createdOrder);

    store::StoredOrganizationBatch batch;
    batch.schemaVersion = 1;
    batch.proposal = proposal;
    batch.explicitlyReviewed = explicitlyReviewed;
    VoiceOrganizationReceipt receipt;
    receipt.batchID = batchID;
    receipt.sessionID = sessionID;
    receipt.instructionRevision = instructionRevision;
    receipt.sourceItemIDs = sources;

    qint64 recoverable = 0;
    for (const QString& id : touchOrder) {
        const notes::Note& after = current.at(id);
        const auto original = originals.find(id);
        const bool existed = original != originals.end();
        // Operations can cancel out, such as replacing A by B and then B by A. Such a note gets no
        // new revision, snapshot or receipt entry. Body and labels are enough to compare, because
        // the operations alter nothing else on an existing note. The batch itself is recorded even
        // when no note changed.
        if (existed && after.bodyMarkdown.toUtf8() == original->second.bodyMarkdown.toUtf8()
            && sameLabels(after.labels, original->second.labels)) {
            continue;
        }
        // The limit is 2 MiB for the body of each changed or created note.
        if (utf8::byteLength(after.bodyMarkdown) > 2097152) {
            store::organizationInvalid(QStringLiteral("A changed note exceeds the organization size limit. Split this change."));
        }
        notes::Note finished = after;
        if (existed) {
            // Adding one to the largest value would be signed overflow.
            if (original->second.revision == std::numeric_limits<qint64>::max()) {
                store::organizationInvalid(QStringLiteral("Note revision limit reached."));
            }
            // Only existing notes are stamped here; a created note keeps the revision, times and
            // hash that create gave it.
            finished.revision = original->second.revision + 1;
            finished.updatedAt = timestamp();
            finished.contentHash = hash(after.bodyMarkdown);
        }
        // Counts what the snapshots will hold, before and after together, over the whole batch.
        // Three notes of 1.5 MiB on both sides come to 9 MiB and exceed the limit of 8 MiB, though
        // each would pass alone.
        recoverable += store::noteTextBytes(finished);
        if (existed) recoverable += store::noteTextBytes(original->second);
        if (recoverable > 8388608) store::organizationInvalid(QStringLiteral("This change needs a smaller recoverable batch."));
        put(tx, finished);

        store::OrganizationSnapshot snapshot;
        // A missing `before` is the mark of a created note; undo then moves it to Trash instead of
        // restoring a text.
        if (existed) snapshot.before = original->second;
        snapshot.after = finished;
        batch.snapshots.push_back(std::move(snapshot));
        VoiceChangedNote changed;
        changed.noteID = id;
        changed.title = finished.title;
        if (existed) changed.previousRevision = original->second.revision;
        changed.revision = finished.revision;
        changed.operationIDs = operationLists[id];
        receipt.changes.push_back(std::move(changed));
    }
    receipt.createdAt = timestamp();
    // Copied only once the changes and the time are complete. History and the changed note counts
    // read this copy inside the payload, not the returned receipt.
    batch.receipt = receipt;

    statement(tx, "INSERT INTO voice_organization_batches(session_id,batch_id,request,payload) VALUES (?,?,?,?)",
              {sessionID, batchID, request, voiceJSON(batch.toJson())})
        .run();
    return receipt;
}

// Finds the undo of a batch, or none when it was not undone. As in storedBatch, a receipt that
// names another session or batch is reported as missing.
std::optional<VoiceOrganizationUndoReceipt> LocalNotesStore::storedUndo(Db db, const QString& sessionID, const QString& batchID) {
    auto row =
        statement(db, "SELECT receipt FROM voice_organization_undo WHERE session_id=? AND batch_id=?", {sessionID, batchID});
    if (!row.step()) return std::nullopt;
    VoiceOrganizationUndoReceipt receipt = store::decodeRecord<VoiceOrganizationUndoReceipt>(row.requireText(0));
    if (receipt.sessionID != sessionID || receipt.batchID != batchID) store::organizationMissing();
    return receipt;
}

// Puts the notes of a batch back as they were, under new revisions. The event identity makes it
// repeatable: the same event gets the stored receipt, another event on an undone batch is refused.
VoiceOrganizationUndoReceipt LocalNotesStore::undoOrganizationBatch(const QString& sessionID, const QString& batchID,
                                                                    const QString& eventID) {
    identifier(eventID);
    return transaction([&](Transaction& tx) -> VoiceOrganizationUndoReceipt {
        if (auto undone = storedUndo(tx, sessionID, batchID)) {
            if (undone->eventID == eventID) return *undone;
            store::organizationAlreadyUndone();
        }
        {
            // Within a session an event identity belongs to one undo, so using it again for a
            // different batch is refused.
            auto used =
                statement(tx, "SELECT 1 FROM voice_organization_undo WHERE session_id=? AND event_id=?", {sessionID, eventID});
            if (used.step()) store::organizationReused();
        }
        auto stored = storedBatch(tx, sessionID, batchID);
        if (!stored) store::organizationMissing();

        // Every note is checked before the first one is written. The whole note is compared with
        // the snapshot, so any later difference counts, including a move to Trash.
        for (const store::OrganizationSnapshot& snapshot : stored->value.snapshots) {
            auto note = get(tx, snapshot.after.id);
            if (!note || !(*note == snapshot.after)) {
                store::organizationConflict(QStringLiteral(
                    "A note changed after this batch. Undo would overwrite newer work, so no notes were changed."));
            }
        }

        VoiceOrganizationUndoReceipt receipt;
        receipt.batchID = batchID;
        receipt.sessionID = sessionID;
        receipt.eventID = eventID;
        for (const store::OrganizationSnapshot& snapshot : stored->value.snapshots) {
            const notes::Note& after = snapshot.after;
            if (after.revision == std::numeric_limits<qint64>::max()) {
                store::organizationInvalid(QStringLiteral("Note revision limit reached."));
            }
            const QString now = timestamp();
            notes::Note restored = snapshot.before ? *snapshot.before : after;
            if (!snapshot.before) restored.deletedAt = now;
            // Revisions go forward, never back: a batch that took a note from 4 to 5 is undone as
            // revision 6 with the content of 4. A proposal that expects 4 or 5 is therefore still
            // refused afterwards.
            restored.revision = after.revision + 1;
            restored.updatedAt = now;
            put(tx, restored);
            VoiceChangedNote changed;
            changed.noteID = restored.id;
            changed.title = restored.title;
            changed.previousRevision = after.revision;
            changed.revision = restored.revision;
            receipt.changes.push_back(std::move(changed));
        }
        receipt.createdAt = timestamp();
        // The batch row stays as it is; this separate row is what marks it as undone for the
        // history and the counts.
        statement(tx, "INSERT INTO voice_organization_undo(session_id,batch_id,event_id,receipt) VALUES (?,?,?,?)",
                  {sessionID, batchID, eventID, voiceJSON(receipt.toJson())})
            .run();
        return receipt;
    });
}

// Reads one page, newest first. The sequence of the last entry serves as `beforeSequence` for the
// next page: with 9, 8 and 7 stored and a limit of 2, asking before 10 gives 9 and 8, and asking
// before 8 gives 7.
std::vector<VoiceOrganizationHistoryEntry> LocalNotesStore::organizationHistory(const std::optional<QString>& sessionID,
                                                                                const std::optional<QString>& noteID,
                                                                                qint64 beforeSequence, qint64 limit) {
    if (limit < 1 || limit > 100 || beforeSequence < 1) {
        store::organizationInvalid(QStringLiteral("Read at most 100 history entries per page."));
    }
    Db db = connection();
    QByteArray sql = "SELECT sequence,session_id,batch_id,payload FROM voice_organization_batches WHERE sequence < ?";
    // Values are bound by position, so every clause added below must append its value in the same
    // order as its question mark.
    QStringList binds{QString::number(beforeSequence)};
    if (sessionID) {
        sql += " AND session_id=?";
        binds.append(*sessionID);
    }
    if (noteID) {
        // Only characters that JSON writes unescaped qualify. Another identity could stand in the
        // payload in escaped form, and the text search would then miss a batch that names it.
        const bool plain = !noteID->isEmpty() && std::all_of(noteID->begin(), noteID->end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_';
        });
        if (plain) {
            // A cheap filter first: the payload holds such an identity as
            // this exact quoted text wherever the batch names it.
            sql += " AND instr(payload, ?) > 0";
            binds.append(QLatin1Char('"') + *noteID + QLatin1Char('"'));
        }
        // The text search can also hit a title or a source turn; this condition accepts only a
        // note among the receipt's changes.
        sql += " AND EXISTS (SELECT 1 FROM json_each(payload, '$.receipt.changes') "
               "WHERE json_extract(value, '$.noteID') = ?)";
        binds.append(*noteID);
    }
    sql += " ORDER BY sequence DESC LIMIT ?";
    binds.append(QString::number(limit));

    struct Row {
        qint64 sequence;
        QString session;
        QString batch;
        QString payload;
    };
    // The rows are collected first, so the query is finished before storedUndo runs a statement of
    // its own for each of them.
    std::vector<Row> rows;
    {
        auto query = statement(db, sql.constData(), binds);
        while (query.step()) {
            rows.push_back(Row{query.integer(0), query.requireText(1), query.requireText(2), query.requireText(3)});
        }
    }
    std::vector<VoiceOrganizationHistoryEntry> out;
    for (const Row& row : rows) {
        store::StoredOrganizationBatch batch = store::decodeRecord<store::StoredOrganizationBatch>(row.payload);
        if (batch.schemaVersion != 1 || batch.receipt.sessionID != row.session || batch.receipt.batchID != row.batch) {
            store::organizationMissing();
        }
        // Confirms the match on the decoded receipt, independently of the JSON query.
        if (noteID && std::none_of(batch.receipt.changes.begin(), batch.receipt.changes.end(), [&](const VoiceChangedNote& c) {
                return c.noteID == *noteID;
            })) {
            store::organizationMissing();
        }
        VoiceOrganizationHistoryEntry entry;
        entry.sequence = row.sequence;
        entry.receipt = batch.receipt;
        entry.undo = storedUndo(db, row.session, row.batch);
        out.push_back(std::move(entry));
    }
    return out;
}

// Counts each note once per conversation, over the batches that were not undone: batches changing
// A and B, then B and C, give 3. Undoing the second one brings it back to 2.
QMap<QString, qint64> LocalNotesStore::organizationChangedNoteCounts() {
    Db db = connection();
    QMap<QString, qint64> out;
    auto rows = statement(db, "SELECT b.session_id, COUNT(DISTINCT json_extract(c.value, '$.noteID')) "
                              "FROM voice_organization_batches b, json_each(b.payload, '$.receipt.changes') c "
                              "WHERE NOT EXISTS (SELECT 1 FROM voice_organization_undo u WHERE u.session_id=b.session_id "
                              "AND u.batch_id=b.batch_id) GROUP BY b.session_id");
    while (rows.step()) {
        const qint64 count = rows.integer(1);
        // Conversations without changed notes are absent from the map rather than present with
        // zero.
        if (count < 1) continue;
        out.insert(rows.requireText(0), count);
    }
    return out;
}

} // namespace vellora
