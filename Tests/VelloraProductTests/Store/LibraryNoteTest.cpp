/*
 * Checks that a LibraryNote, the form in which the store lists notes, stands for the full
 * notes::Note without loss. Notes are turned into listed notes directly or by way of their JSON
 * payload, then turned back and compared as JSON. Equality and parse errors are held against what
 * notes::Note itself answers, so the full note is the measure throughout. The last tests look at
 * memory: the spare room of a body, and the buffers that a note read again shares with its former
 * self.
 */
#include "StoreTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Store/LibraryNote.h"

#include "NotesLib/JSONValue.h"

#include <initializer_list>
#include <vector>

namespace vellora::test {
namespace {

// A local note as the store writes it.
notes::Note localNote() {
    notes::Note note;
    note.id = QStringLiteral("local-k1");
    note.tenantId = QStringLiteral("local");
    note.clientId = QStringLiteral("k1");
    note.title = QStringLiteral("Plan");
    note.bodyMarkdown = QStringLiteral("# Plan\n\nfirst line");
    note.labels = {QStringLiteral("work"), QStringLiteral("home")};
    note.revision = 3;
    // Has to come after the body is set, since the hash is worked out from it. Cases below that
    // change the body alone therefore leave a hash that no longer belongs to it.
    note.contentHash = LocalNotesStore::hash(note.bodyMarkdown);
    note.source = QStringLiteral("local");
    // Both stamps are in UTC with exactly three decimals; several cases below depart from this
    // spelling on purpose.
    note.createdAt = QStringLiteral("2026-03-05T09:15:30.123Z");
    note.updatedAt = QStringLiteral("2026-03-06T10:00:00.000Z");
    return note;
}

struct RoundTripCase : NamedCase {
    // A plain function pointer is enough because the lambdas in the case lists capture nothing.
    void (*change)(notes::Note&);
};

class LibraryNoteRoundTrip : public StoreTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Kept whole whichever way the listed note was made: from a note, from the
// row's payload, and listed by the store from a row written beneath it.
TEST_P(LibraryNoteRoundTrip, keepsEveryField) {
    // The changed note is the expected value for the rest of the test; each way of making a listed
    // note has to lead back to it.
    notes::Note note = localNote();
    GetParam().change(note);

    const LibraryNote converted(note);
    EXPECT_EQ(converted.toNote(), note);
    EXPECT_EQ(converted.toNote().toJson(), note.toJson());
    EXPECT_EQ(converted.body(), note.bodyMarkdown);
    EXPECT_EQ(converted.isDeleted(), note.isDeleted());

    LibraryNote::Reader reader;
    const LibraryNote read = reader.read(note.toJson());
    EXPECT_EQ(read.toNote().toJson(), note.toJson());
    // Both sides are compared as UTF-8 bytes, so a body that merely looks the same does not pass.
    EXPECT_EQ(read.bodyUtf8(), QUtf8StringView(note.bodyMarkdown.toUtf8()));
    // Text is ASCII when it takes as many UTF-8 bytes as it has UTF-16 units. "é" survives the
    // trip through Latin-1 but takes two bytes for one unit, so it counts as not ASCII; an empty
    // body counts as ASCII.
    EXPECT_EQ(read.bodyIsAscii(), note.bodyMarkdown == QString::fromLatin1(note.bodyMarkdown.toLatin1())
                                      && note.bodyMarkdown.toUtf8().size() == note.bodyMarkdown.size());
    // The same reader has just read this note from its payload, so this also checks that its
    // earlier work does not alter the next note.
    EXPECT_EQ(reader.adopt(note).toNote().toJson(), note.toJson());

    // The store refuses to list a library with another tenant's note, so such a case ends with the
    // conversions above.
    if (note.tenantId != QStringLiteral("local")) return;
    store->open();
    // Inserted past the store's own create, so that the row holds the odd hash, stamps or revision
    // of the case exactly as given. The store is opened first because the statement runs on its
    // connection.
    store::SqliteStatement(StoreProbe::connection(*store), "INSERT INTO notes (id,payload) VALUES (?,?)",
                           {note.id, QString::fromUtf8(note.toJson())})
        .run();
    const std::vector<LibraryNote> listed = store->list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].toNote().toJson(), note.toJson());
}

// Many cases hold values that look as if they could be worked out again but would then come back
// in another spelling. The stamp with an offset, for one, 11:00 at +01:00, is the same instant as
// the 10:00 UTC of the plain note, yet its text has to return unchanged.
INSTANTIATE_TEST_SUITE_P(
    LibraryNote, LibraryNoteRoundTrip,
    ::testing::Values(RoundTripCase{{"plain"}, [](notes::Note&) {}},
                      RoundTripCase{{"noOptionalsAndEmptyTexts"},
                                    [](notes::Note& n) {
                                        n.clientId.reset();
                                        n.title.clear();
                                        n.bodyMarkdown.clear();
                                        n.labels.clear();
                                        // The hash is empty as well, and must stay so rather than
                                        // become the hash of an empty body.
                                        n.contentHash.clear();
                                    }},
                      RoundTripCase{{"everyOptionalPresentAndEmpty"},
                                    [](notes::Note& n) {
                                        // A member that is present but empty differs from one that
                                        // is absent, so these must not come back as null. For
                                        // deletedAt it also matters to isDeleted, which has to
                                        // answer as the full note does.
                                        n.clientId = QString();
                                        n.slug = QString();
                                        n.folder = QString();
                                        n.deletedAt = QString();
                                    }},
                      RoundTripCase{{"deletedPinnedArchivedInAFolder"},
                                    [](notes::Note& n) {
                                        n.deletedAt = QStringLiteral("2026-04-01T00:00:00.000Z");
                                        n.pinned = true;
                                        n.archived = true;
                                        n.folder = QStringLiteral("Projects/2026");
                                        n.slug = QStringLiteral("plan");
                                        // 9,223,372,036,854,775,807 is far beyond 2^53, so a
                                        // revision that passed through a double on its way would
                                        // come back rounded.
                                        n.revision = std::numeric_limits<qint64>::max();
                                    }},
                      RoundTripCase{{"nonAsciiAndEscapes"},
                                    [](notes::Note& n) {
                                        n.title = QString::fromUtf8("Caf\xC3\xA9 \xF0\x9F\x98\x80 \"quoted\"");
                                        // The control character can stand in JSON only as an
                                        // escape. The "e" followed by a combining accent has to
                                        // stay two code points and not be merged into one "é".
                                        n.bodyMarkdown = QString::fromUtf8("tab\there\\ \"q\" </a> \x01 end\r\n"
                                                                           "e\xCC\x81 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\x89");
                                        n.labels = {QString::fromUtf8("\xC3\xA9t\xC3\xA9")};
                                        n.folder = QString::fromUtf8("Dossier \xC3\xA0 moi");
                                        // deletedAt need not be a date, so text that no date
                                        // parser accepts must be kept as it is.
                                        n.deletedAt = QString::fromUtf8("hier \xE2\x80\x94 pas une date");
                                        n.clientId = QString::fromUtf8("cl\xC3\xA9");
                                    }},
                      RoundTripCase{
                          {"frontmatterAndProvenance"},
                          [](notes::Note& n) {
                              // A whole number and a fraction share one array, so each has to keep
                              // its own form in the JSON.
                              n.frontmatterJson = {{QStringLiteral("tags"), notes::JSONValue(notes::JSONValue::Array{
                                                                                notes::JSONValue(1), notes::JSONValue(2.5)})},
                                                   {QStringLiteral("title"), notes::JSONValue(QStringLiteral("x"))}};
                              // A member whose value is null has to survive, as it is not the same
                              // as a missing member.
                              n.agentProvenanceJson = {{QStringLiteral("sessionId"), notes::JSONValue(QStringLiteral("s"))},
                                                       {QStringLiteral("none"), notes::JSONValue(nullptr)}};
                          }},
                      RoundTripCase{{"upperCaseHashAndOneStamp"},
                                    [](notes::Note& n) {
                                        // Turning these digits into bytes and back into lower-case
                                        // hex would lose their case.
                                        n.contentHash = QStringLiteral("ABCDEF0123");
                                        n.updatedAt = n.createdAt;
                                    }},
                      RoundTripCase{{"oddHexHashAndStampsOutsideAscii"},
                                    [](notes::Note& n) {
                                        // Three hex digits do not fill whole bytes, so this hash
                                        // cannot be held as a byte string without losing or adding
                                        // a digit.
                                        n.contentHash = QStringLiteral("abc");
                                        n.createdAt = QString::fromUtf8("mardi \xC3\xA0 midi");
                                    }},
                      RoundTripCase{{"hashOfAnotherBodyAndStampsWithoutMilliseconds"},
                                    [](notes::Note& n) {
                                        // Looks like any real hash but does not belong to this
                                        // body, so hashing the body again would give the wrong
                                        // answer.
                                        n.contentHash = LocalNotesStore::hash(QStringLiteral("an earlier body"));
                                        n.createdAt = QStringLiteral("2026-03-05T09:15:30Z");
                                        // Four decimals do not fit in milliseconds: held as .123,
                                        // the stamp would lose its last digit. The stamp above has
                                        // no decimals at all and must not gain .000.
                                        n.updatedAt = QStringLiteral("2026-03-06T10:00:00.1234Z");
                                    }},
                      RoundTripCase{{"longBodyWithItsOwnHash"},
                                    [](notes::Note& n) {
                                        n.bodyMarkdown = QString(20'000, QLatin1Char('x'));
                                        n.contentHash = LocalNotesStore::hash(n.bodyMarkdown);
                                    }},
                      RoundTripCase{{"stampsBeforeTheEpochAndInTheLastYear"},
                                    [](notes::Note& n) {
                                        // One millisecond before the epoch, so a count of
                                        // milliseconds is -1 here. The other stamp is the last
                                        // millisecond that a four-digit year can spell.
                                        n.createdAt = QStringLiteral("1969-12-31T23:59:59.999Z");
                                        n.updatedAt = QStringLiteral("9999-12-31T23:59:59.999Z");
                                    }},
                      RoundTripCase{{"stampWithAnOffset"},
                                    [](notes::Note& n) { n.updatedAt = QStringLiteral("2026-03-06T11:00:00.000+01:00"); }},
                      RoundTripCase{{"cloudNote"},
                                    [](notes::Note& n) {
                                        n.id = QStringLiteral("note_01");
                                        n.tenantId = QStringLiteral("tenant-9");
                                        n.source = QStringLiteral("agent");
                                        n.clientId.reset();
                                    }}),
    caseName);

// `stored`, then a copy of it for each change.
std::vector<notes::Note> withChanges(const notes::Note& stored, std::initializer_list<void (*)(notes::Note&)> changes) {
    // The unchanged note comes first, so the comparisons below also meet a pair that must be
    // equal.
    std::vector<notes::Note> notes{stored};
    for (const auto change : changes) {
        // Each change starts from the stored note again, so the changes do not add up and each
        // result differs by its own change alone.
        notes.push_back(stored);
        change(notes.back());
    }
    return notes;
}

// Notes whose stamps or hash the listed note makes again compare as their
// full notes do against notes that spell the same instant or digest
// otherwise.
TEST(LibraryNoteEquality, followsTheFullNotesWhereAStampOrHashIsMadeAgain) {
    const notes::Note stored = localNote();
    // Some changes move a value and others only respell it: .1230Z is the same instant as the
    // stored .123Z, and 10:00:00Z the same as 10:00:00.000Z. No result is written down here; the
    // comparison of the full notes decides each pair.
    const std::vector<notes::Note> others =
        withChanges(stored, {
                                [](notes::Note& n) { n.createdAt = QStringLiteral("2026-03-05T09:15:31.123Z"); },
                                [](notes::Note& n) { n.updatedAt = QStringLiteral("2026-03-06T10:00:00.001Z"); },
                                [](notes::Note& n) { n.createdAt = QStringLiteral("2026-03-05T09:15:30.1230Z"); },
                                [](notes::Note& n) { n.updatedAt = QStringLiteral("2026-03-06T10:00:00Z"); },
                                [](notes::Note& n) { n.updatedAt = n.createdAt; },
                                [](notes::Note& n) { n.contentHash = n.contentHash.toUpper(); },
                                [](notes::Note& n) { n.contentHash.clear(); },
                                [](notes::Note& n) { n.bodyMarkdown += QStringLiteral("!"); },
                            });
    LibraryNote::Reader reader;
    const LibraryNote listed = reader.read(stored.toJson());
    for (const notes::Note& other : others) {
        // One side was read from a payload and the other made from a note, and the two may hold
        // the same value differently. Both orders are tried so that equality does not depend on
        // which side is asked.
        EXPECT_EQ(listed == LibraryNote(other), stored == other) << other.toJson().toStdString();
        EXPECT_EQ(LibraryNote(other) == listed, stored == other) << other.toJson().toStdString();
    }
}

// Notes with front matter or provenance of their own (a recording's note)
// compare as their full notes do, each read from its own payload as two
// listings of the library read them.
TEST(LibraryNoteEquality, followsTheFullNotesInFrontMatterAndProvenance) {
    notes::Note stored = localNote();
    stored.frontmatterJson = {{QStringLiteral("mood"), notes::JSONValue(QStringLiteral("caf\u00e9"))}};
    stored.agentProvenanceJson = {{QStringLiteral("sessionId"), notes::JSONValue(QStringLiteral("s1"))}};
    const std::vector<notes::Note> others = withChanges(
        stored, {
                    [](notes::Note& n) {
                        // Looks the same on screen as the stored "café" but is spelled with a
                        // separate accent, so the code points differ.
                        n.frontmatterJson = {{QStringLiteral("mood"), notes::JSONValue(QStringLiteral("cafe\u0301"))}};
                    },
                    [](notes::Note& n) {
                        n.agentProvenanceJson = {{QStringLiteral("sessionId"), notes::JSONValue(QStringLiteral("s2"))}};
                    },
                    [](notes::Note& n) { n.agentProvenanceJson.clear(); },
                    [](notes::Note& n) { n.frontmatterJson.clear(); },
                });
    // Each side gets a reader of its own, so equality cannot come from something that one reader
    // handed to both notes.
    const LibraryNote listed = LibraryNote::Reader().read(stored.toJson());
    for (const notes::Note& other : others) {
        const LibraryNote again = LibraryNote::Reader().read(other.toJson());
        EXPECT_EQ(listed == again, stored == other) << other.toJson().toStdString();
        EXPECT_EQ(again == listed, stored == other) << other.toJson().toStdString();
    }
}

// The payload reader reads what the store's rows and other writers hold
// exactly as the note reader does: escapes of every kind, raw UTF-8, members
// in any order, unknown members, and the same error for a bad row.
TEST(LibraryNoteReader, readsPayloadsAsTheNoteReaderDoes) {
    const char* const payloads[] = {
        R"({"updatedAt":"b","createdAt":"a","deletedAt":null,"agentProvenanceJson":{},"source":"local","contentHash":"h",)"
        R"("revision":1,"archived":false,"pinned":false,"labels":[],"folder":null,"frontmatterJson":{},)"
        R"("bodyMarkdown":"\u00e9\ud83d\ude00\/\b\f\u0000x","title":"t","tenantId":"local","id":"i","extra":[1,{}]})",
        "{\"id\":\"i\",\"tenantId\":\"local\",\"title\":\"t\",\"bodyMarkdown\":\"caf\xC3\xA9\\n\xF0\x9F\x98\x80\","
        "\"frontmatterJson\":{},\"labels\":[\"a\"],\"pinned\":true,\"archived\":false,\"revision\":2,\"contentHash\":\"\","
        "\"source\":\"s\",\"agentProvenanceJson\":{},\"deletedAt\":\"\\u00e9\",\"createdAt\":\"a\",\"updatedAt\":\"a\"}",
    };
    for (const char* payload : payloads) {
        const QByteArray json(payload);
        EXPECT_EQ(LibraryNote::Reader().read(json).toNote().toJson(), notes::Note::fromJson(json).toJson()) << payload;
    }

    const QByteArray good = localNote().toJson();
    // Works on a copy, since replace changes the array in place. A search text that no longer
    // matched would leave the payload good, which the check on the expected message below would
    // catch.
    const auto replaced = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
    // The faults lie at different depths: bytes and escapes inside a string, a value of the wrong
    // type, a required member under another name, text after the end, a payload cut off 20 bytes
    // early, and an array where an object belongs.
    const QByteArray bad[] = {
        replaced("first line", "first \xC3 line"),    // invalid UTF-8 in the body
        replaced("first line", "first \\ud83d line"), // unpaired surrogate
        replaced("first line", "first \\q line"),     // unknown escape
        replaced("\"bodyMarkdown\":\"# Plan\\n\\nfirst line\"", "\"bodyMarkdown\":7"),
        replaced("\"clientId\":\"k1\"", "\"clientId\":1"),
        replaced("\"contentHash\"", "\"contentHashes\""),
        replaced("\"deletedAt\"", "\"x\"") + "x", // trailing content
        good.left(good.size() - 20),
        QByteArray("[]"),
    };
    for (const QByteArray& json : bad) {
        // Stays empty if the note reader accepts the payload, so the assertion below stops a case
        // that is not bad after all.
        std::string expected;
        try {
            notes::Note::fromJson(json);
        } catch (const notes::JSONError& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty()) << json.toStdString();
        try {
            LibraryNote::Reader().read(json);
            // Reached only when the read returned without throwing, which would otherwise pass
            // unnoticed.
            ADD_FAILURE() << "read " << json.toStdString();
        } catch (const notes::JSONError& error) {
            EXPECT_EQ(error.what(), expected) << json.toStdString();
        }
    }
}

// A body decoded to UTF-8 for the list starts with room for three bytes a
// character; a listed note of a long note must not keep it.
TEST(LibraryNote, keepsNoRoomBeyondItsBytes) {
    notes::Note note = localNote();
    // 23 ASCII characters times 20,000 make 460,000 bytes, while room for three bytes a character
    // would be 1,380,000.
    note.bodyMarkdown = QStringLiteral("A line of a long note.\n").repeated(20'000);
    const LibraryNote listed(note);
    EXPECT_EQ(listed.body(), note.bodyMarkdown);
    // Some slack is allowed because an allocation may be rounded up; it is a fixed 64 bytes and
    // does not grow with the body.
    EXPECT_LE(listed.bodyStorage().capacity(), listed.bodyStorage().size() + 64);
}

struct SharingCase : NamedCase {
    void (*change)(notes::Note&);
    // Whether the note read again is expected to use the former note's own buffer for each of
    // these, not merely an equal copy.
    bool sharesTitle, sharesBody, sharesLabels;
};

class LibraryNoteSharing : public ::testing::TestWithParam<SharingCase> {};

// The same note read again holds what it did not change in the former
// note's allocations, and stays the note it read.
TEST_P(LibraryNoteSharing, holdsWhatDidNotChangeAsTheFormerNoteDoes) {
    const notes::Note stored = localNote();
    const LibraryNote former = LibraryNote::Reader().read(stored.toJson());
    notes::Note now = stored;
    GetParam().change(now);
    // Read by a new reader from new JSON, so its texts begin in buffers of their own and the
    // sharing seen below comes from shareTextsWith.
    LibraryNote again = LibraryNote::Reader().read(now.toJson());
    again.shareTextsWith(former);
    EXPECT_EQ(again.toNote().toJson(), now.toJson());
    EXPECT_EQ(again == former, now == stored);
    // No case changes the id, so its buffer is shared throughout.
    EXPECT_EQ(again.id.constData(), former.id.constData());
    // Compared in both directions: a buffer not shared where the text is the same wastes memory,
    // and one shared where it differs would show the former text.
    EXPECT_EQ(again.title.constData() == former.title.constData(), GetParam().sharesTitle);
    EXPECT_EQ(again.bodyUtf8().data() == former.bodyUtf8().data(), GetParam().sharesBody);
    EXPECT_EQ(again.labels.constData() == former.labels.constData(), GetParam().sharesLabels);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LibraryNoteSharing,
    ::testing::Values(SharingCase{{"unchanged"}, [](notes::Note&) {}, true, true, true},
                      SharingCase{{"labelRenamed"},
                                  [](notes::Note& n) {
                                      // Only the second label differs, yet the buffer compared is
                                      // that of the whole list, so the list counts as not shared.
                                      // The new revision and stamp below do not keep the title and
                                      // body from being shared.
                                      n.labels = {QStringLiteral("work"), QStringLiteral("house")};
                                      n.revision += 1;
                                      n.updatedAt = QStringLiteral("2026-03-07T08:00:00.000Z");
                                  },
                                  true,
                                  true,
                                  false},
                      SharingCase{{"bodyEdited"},
                                  [](notes::Note& n) {
                                      n.bodyMarkdown += QStringLiteral(" and more");
                                      // The hash follows the edited body, as it would in a note
                                      // that was really saved.
                                      n.contentHash = LocalNotesStore::hash(n.bodyMarkdown);
                                  },
                                  true,
                                  false,
                                  true},
                      SharingCase{{"renamed"}, [](notes::Note& n) { n.title = QStringLiteral("Plans"); }, false, true, true}),
    caseName);

} // namespace
} // namespace vellora::test
