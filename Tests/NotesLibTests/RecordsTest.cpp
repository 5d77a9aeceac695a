/*
 * Checks how the notes records read JSON, write it back and compare, with no service involved.
 * Most cases start from noteObject(), change a member through with() or without(), turn the object
 * into bytes with text() and pass them to a record's fromJson, which must throw JSONError when a
 * required member is missing or has the wrong type. Table-driven suites pair a named input with
 * its expected outcome. The plain tests cover round trips, byte-exact output, equality and the
 * note carried inside a NotesAPIError.
 */
#include "NoteFixtures.h"
#include "TestCases.h"

#include "NotesLib/ChangesPage.h"
#include "NotesLib/LabelMutation.h"
#include "NotesLib/LabelsPage.h"
#include "NotesLib/NoteDeletion.h"
#include "NotesLib/NoteInput.h"
#include "NotesLib/NotesAPIError.h"
#include "NotesLib/NotesExport.h"
#include "NotesLib/NotesPage.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>

using namespace notes;
using notes::test::noteObject;
using notes::test::text;

namespace {

// Takes the object by value, so the caller's copy stays as it was. An existing key is replaced and
// a new one added; passing QJsonValue::Null stores an explicit null, which is a different input
// from a missing member.
QJsonObject with(QJsonObject object, const char* key, const QJsonValue& value) {
    object.insert(QLatin1String(key), value);
    return object;
}

// Removing a key that is not there does nothing, so a misspelled key would leave a complete note
// and the case would test nothing.
QJsonObject without(QJsonObject object, const char* key) {
    object.remove(QLatin1String(key));
    return object;
}

TEST(Note, readsEveryFieldAndWritesThemInOrder) {
    const Note note = Note::fromJson(text(noteObject()));
    EXPECT_EQ(note.id, QStringLiteral("n1"));
    EXPECT_EQ(note.clientId, QStringLiteral("c1"));
    // Labels keep the order they came in: "b" stays before "a" and is not sorted.
    EXPECT_EQ(note.labels, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(note.revision, 3);
    EXPECT_TRUE(note.pinned);
    EXPECT_FALSE(note.isDeleted());
    // A null inside the free-form frontmatter is kept as a value, unlike a null for an optional
    // member of the note itself, which reads as absent.
    EXPECT_TRUE(note.frontmatterJson.at(QStringLiteral("n")).isNull());
    // The comparison is by bytes, so the member order is part of the expectation, and so is the
    // lack of a deletedAt member on a note that has none.
    EXPECT_EQ(note.toJson(),
              QByteArray(R"({"id":"n1","tenantId":"t1","clientId":"c1","slug":"first-note","title":"First",)"
                         R"("bodyMarkdown":"# Hello\n","frontmatterJson":{"k":[1,2.5,"x"],"n":null},"folder":"Inbox",)"
                         R"("labels":["b","a"],"pinned":true,"archived":false,"revision":3,"contentHash":"h",)"
                         R"("source":"api","agentProvenanceJson":{},"createdAt":"2026-01-01T00:00:00Z",)"
                         R"("updatedAt":"2026-01-02T00:00:00.5Z"})"));
    // What is written must read back to an equal note, both through bytes and through the JSON
    // value.
    EXPECT_EQ(Note::fromJson(note.toJson()), note);
    EXPECT_EQ(Note::fromJsonValue(note.toJsonValue()), note);
}

// One altered note; `reads` says whether fromJson must accept it.
struct NoteCase : vellora::test::NamedCase {
    QJsonObject object;
    bool reads;
};

class NoteRead : public testing::TestWithParam<NoteCase> {};

TEST_P(NoteRead, acceptsOnlyWellTypedNotes) {
    const NoteCase& c = GetParam();
    if (c.reads) {
        EXPECT_NO_THROW(Note::fromJson(text(c.object)));
    } else {
        // Only JSONError satisfies this; another exception type fails the case.
        EXPECT_THROW(Note::fromJson(text(c.object)), JSONError);
    }
}

// The accepted rows show that clientId may be absent or null, unknown members are ignored and
// empty containers are fine. The refused rows show that nothing is converted: "3" is not a
// revision, 3.5 is not cut to 3, and 1 is not true for pinned. Null does not stand in for a
// required member or for an empty list.
INSTANTIATE_TEST_SUITE_P(Members, NoteRead,
                         testing::Values(NoteCase{"withoutClientId", without(noteObject(), "clientId"), true},
                                         NoteCase{"nullClientId", with(noteObject(), "clientId", QJsonValue::Null), true},
                                         NoteCase{"extraMember", with(noteObject(), "extra", 1), true},
                                         NoteCase{"emptyLabels", with(noteObject(), "labels", QJsonArray()), true},
                                         NoteCase{"emptyFrontmatter", with(noteObject(), "frontmatterJson", QJsonObject()), true},
                                         NoteCase{"withoutFrontmatter", without(noteObject(), "frontmatterJson"), false},
                                         NoteCase{"nullFrontmatter", with(noteObject(), "frontmatterJson", QJsonValue::Null),
                                                  false},
                                         NoteCase{"arrayFrontmatter", with(noteObject(), "frontmatterJson", QJsonArray()), false},
                                         NoteCase{"revisionAsString", with(noteObject(), "revision", QStringLiteral("3")), false},
                                         NoteCase{"revisionWithFraction", with(noteObject(), "revision", 3.5), false},
                                         NoteCase{"labelsHoldNumber", with(noteObject(), "labels", QJsonArray{1}), false},
                                         NoteCase{"nullLabels", with(noteObject(), "labels", QJsonValue::Null), false},
                                         NoteCase{"pinnedAsNumber", with(noteObject(), "pinned", 1), false},
                                         NoteCase{"folderAsNumber", with(noteObject(), "folder", 1), false},
                                         NoteCase{"withoutUpdatedAt", without(noteObject(), "updatedAt"), false},
                                         NoteCase{"nullTitle", with(noteObject(), "title", QJsonValue::Null), false}),
                         vellora::test::caseName);

// Null and missing both read as an unset optional, and an unset optional leaves no member behind
// when written. A null clientId therefore does not survive a round trip as null.
TEST(Note, readAbsentOptionalsAreNotWritten) {
    const Note note = Note::fromJson(text(with(without(noteObject(), "slug"), "clientId", QJsonValue::Null)));
    EXPECT_FALSE(note.clientId);
    EXPECT_FALSE(note.toJson().contains("clientId"));
    EXPECT_FALSE(note.toJson().contains("slug"));
    EXPECT_FALSE(note.toJson().contains("null,") && note.toJson().contains("deletedAt"));
    // A member the record does not know is dropped on reading, so writing the note back does not
    // return it.
    EXPECT_FALSE(Note::fromJson(text(with(noteObject(), "extra", 1))).toJson().contains("extra"));
}

// A body in a script of three UTF-8 bytes per unit is read into a buffer of
// its byte length; the kept text must not hold that room.
TEST(Note, readTextsKeepNoRoomFromTheirBytes) {
    // Six characters repeated 100 times make 600 UTF-16 units but 1800 UTF-8 bytes.
    const QString body = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30e1\u30e2").repeated(100);
    const Note note = Note::fromJson(text(with(noteObject(), "bodyMarkdown", body)));
    EXPECT_EQ(note.bodyMarkdown, body);
    // For 600 units the limit is 600 + 150 + 8 = 758, which allows some rounding by the allocator
    // but not a buffer still sized for the 1800 bytes.
    EXPECT_LE(note.bodyMarkdown.capacity(), body.size() + body.size() / 4 + 8);
}

struct LongTextCase : vellora::test::NamedCase {
    QString body;
};

class LongTextWrite : public ::testing::TestWithParam<LongTextCase> {};

// A long body is written slice by slice; across each cut its JSON is that
// of the whole text's UTF-8 (a lone surrogate as "?"), escapes included.
TEST_P(LongTextWrite, isWrittenAsTheWholeText) {
    // Setting the field directly gives the writer exactly these UTF-16 units, lone surrogates
    // included, without passing them through the reader.
    Note note = Note::fromJson(text(noteObject()));
    note.bodyMarkdown = GetParam().body;
    QByteArray escaped = note.bodyMarkdown.toUtf8();
    // Newline and slash are the only characters in these bodies that need an escape; a new case
    // with quotes, backslashes or other control characters needs its replacement here too.
    escaped.replace("\n", "\\n").replace("/", "\\/");
    // Including the next member's name pins the end of the body, so lost or repeated text at the
    // end is noticed as well.
    const QByteArray member = "\"bodyMarkdown\":\"" + escaped + "\",\"frontmatterJson\"";
    EXPECT_TRUE(note.toJson().contains(member));
}

// 16,383 units of one byte each, so the unit appended next is the last of the first 16,384 and the
// one after it starts the next block.
const QString kSliceLess1 = QString(16 * 1024 - 1, QLatin1Char('a'));

// In the first case the high surrogate is unit 16,384 and its low half falls behind the cut. The
// second puts a lone high surrogate before the cut, and the third uses one more "a" to push a lone
// low surrogate just behind it. The last repeats six units 20,000 times, 120,000 in all, so it
// passes several cuts with escapes and multi-byte characters around them.
INSTANTIATE_TEST_SUITE_P(
    Cuts, LongTextWrite,
    ::testing::Values(LongTextCase{{"pairAcrossTheCut"}, kSliceLess1 + QStringLiteral("\U0001F341 after\n")},
                      LongTextCase{{"loneHighBeforeTheCut"}, kSliceLess1 + QChar(0xD83C) + QStringLiteral("b/")},
                      LongTextCase{{"loneLowAfterTheCut"}, kSliceLess1 + QStringLiteral("a") + QChar(0xDF41)},
                      LongTextCase{{"escapesThroughout"}, QStringLiteral("l\u00e9\n/\U0001F341").repeated(20'000)}),
    vellora::test::caseName);

// Presence decides, not content: an empty deletedAt string still marks the note as deleted, while
// an explicit null counts as absent.
TEST(Note, isDeletedFollowsThePresenceOfDeletedAt) {
    EXPECT_TRUE(Note::fromJson(text(with(noteObject(), "deletedAt", QString()))).isDeleted());
    EXPECT_FALSE(Note::fromJson(text(with(noteObject(), "deletedAt", QJsonValue::Null))).isDeleted());
    EXPECT_FALSE(Note::fromJson(text(noteObject())).isDeleted());
}

TEST(Note, equality) {
    const Note note = Note::fromJson(text(noteObject()));
    Note reordered = note;
    // The same labels in another order make a different note.
    reordered.labels = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(reordered == note);

    const Note sameMembers = Note::fromJson(
        text(with(noteObject(), "frontmatterJson", QJsonDocument::fromJson(R"({"n":null,"k":[1,2.5,"x"]})").object())));
    EXPECT_EQ(sameMembers, note);

    // "e" followed by U+0301 and the single U+00E9 are canonically equivalent but differ unit by
    // unit, so comparing the titles with plain QString equality would tell these notes apart.
    Note decomposed = note;
    decomposed.title = QStringLiteral("Cafe\u0301");
    Note composed = note;
    composed.title = QStringLiteral("Caf\u00e9");
    EXPECT_EQ(decomposed, composed);

    // An unset slug is not equal to a set one.
    Note absentSlug = note;
    absentSlug.slug.reset();
    EXPECT_FALSE(absentSlug == note);
    Note otherRevision = note;
    otherRevision.revision = 4;
    EXPECT_FALSE(otherRevision == note);
}

TEST(NoteInput, writesOnlyTheFieldsThatAreSet) {
    EXPECT_EQ(NoteInput().toJson(), QByteArray("{}"));
    // The constructor takes client id, title, body, labels, pinned and base revision in that
    // order; nullopt leaves a member out.
    EXPECT_EQ(
        NoteInput(std::nullopt, QStringLiteral("T"), QStringLiteral("B"), std::nullopt, std::nullopt, std::nullopt).toJson(),
        QByteArray(R"({"title":"T","bodyMarkdown":"B"})"));
    // A false that was set is written, so it can be told apart from a pinned state that was never
    // given.
    EXPECT_EQ(NoteInput(std::nullopt, QStringLiteral("T"), QStringLiteral("B"), std::nullopt, false, 7).toJson(),
              QByteArray(R"({"title":"T","bodyMarkdown":"B","pinned":false,"baseRevision":7})"));

    // The folder has three states: unset writes no member, a JSON null writes null, and a string
    // writes its text.
    NoteInput folder;
    folder.folder = JSONValue();
    EXPECT_EQ(folder.toJson(), QByteArray(R"({"folder":null})"));
    folder.folder = JSONValue(QStringLiteral("Work/2026"));
    // The writer escapes a slash as \/, so "Work/2026" appears with a backslash in the bytes.
    EXPECT_EQ(folder.toJson(), QByteArray(R"({"folder":"Work\/2026"})"));

    // The output order is fixed by the record, not by the order of assignment: slug is set after
    // construction yet comes between clientId and title. An empty agentProvenanceJson that was set
    // is still written as {}.
    NoteInput all(QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("b"), QStringList{QStringLiteral("l")}, true, 2);
    all.slug = QStringLiteral("s");
    all.frontmatterJson = JSONValue::Object{{QStringLiteral("k"), JSONValue(1)}};
    all.archived = false;
    all.source = QStringLiteral("app");
    all.agentProvenanceJson = JSONValue::Object{};
    EXPECT_EQ(all.toJson(), QByteArray(R"({"clientId":"c","slug":"s","title":"t","bodyMarkdown":"b","frontmatterJson":{"k":1},)"
                                       R"("labels":["l"],"pinned":true,"archived":false,"source":"app",)"
                                       R"("agentProvenanceJson":{},"baseRevision":2})"));

    // JSON has no number for infinity, so writing throws instead of producing text that a reader
    // would refuse.
    NoteInput broken;
    broken.frontmatterJson = JSONValue::Object{{QStringLiteral("x"), JSONValue(std::numeric_limits<double>::infinity())}};
    EXPECT_THROW(broken.toJson(), JSONError);
}

TEST(Pages, readTheirCursorsAndNestedRecords) {
    const QJsonObject note = noteObject();
    const NotesPage page = NotesPage::fromJson(
        text(QJsonObject{{QStringLiteral("data"), QJsonArray{note, note}}, {QStringLiteral("hasMore"), false}}));
    EXPECT_EQ(page.data.size(), 2u);
    // A missing nextCursor reads as unset, not as an error.
    EXPECT_FALSE(page.nextCursor);
    EXPECT_EQ(NotesPage::fromJson(page.toJson()), page);

    // The second note lacks the required updatedAt, and the page is refused as a whole rather than
    // read with the good note alone.
    const QJsonArray broken{note, without(note, "updatedAt")};
    EXPECT_THROW(NotesPage::fromJson(text(QJsonObject{{QStringLiteral("data"), broken}, {QStringLiteral("hasMore"), true}})),
                 JSONError);

    // Builds a feed with one change. The sequence is passed as a JSON value so that a caller can
    // choose its type, and withCursor decides whether the cursor member exists.
    const auto changes = [&](const QJsonValue& sequence, bool withCursor) {
        QJsonObject object{
            {QStringLiteral("changes"), QJsonArray{QJsonObject{{QStringLiteral("sequence"), sequence},
                                                               {QStringLiteral("noteId"), QStringLiteral("n1")},
                                                               {QStringLiteral("action"), QStringLiteral("updated")},
                                                               {QStringLiteral("note"), note}}}},
            {QStringLiteral("hasMore"), false}};
        if (withCursor) object.insert(QStringLiteral("cursor"), QStringLiteral("9"));
        return text(object);
    };
    const ChangesPage feed = ChangesPage::fromJson(changes(QStringLiteral("41"), true));
    EXPECT_EQ(feed.changes.at(0).sequence, QStringLiteral("41"));
    EXPECT_EQ(feed.changes.at(0).note->id, QStringLiteral("n1"));
    EXPECT_EQ(ChangesPage::fromJson(feed.toJson()), feed);
    // A sequence must be a string: the number 41 is refused where "41" is read.
    EXPECT_THROW(ChangesPage::fromJson(changes(41, true)), JSONError);
    // Unlike nextCursor on a notes page, the cursor of a change feed is required even when hasMore
    // is false.
    EXPECT_THROW(ChangesPage::fromJson(changes(QStringLiteral("41"), false)), JSONError);
}

TEST(Results, readAsTheyCome) {
    // Types are checked but not ranges, so an empty id and a revision of -1 pass through and are
    // written back unchanged.
    const NoteDeletion deletion = NoteDeletion::fromJson(R"({"deleted":true,"id":"","revision":-1})");
    EXPECT_TRUE(deletion.deleted);
    EXPECT_EQ(deletion.revision, -1);
    EXPECT_EQ(deletion.toJson(), QByteArray(R"({"deleted":true,"id":"","revision":-1})"));
    const LabelsPage labels = LabelsPage::fromJson(R"({"data":[{"name":"a/b","count":2}]})");
    EXPECT_EQ(labels.data.at(0).name, QStringLiteral("a/b"));
    EXPECT_EQ(LabelMutation::fromJson(R"({"updated":3})").updated, 3);
    // The count is not converted from a string, and a top-level array is not taken for the object.
    EXPECT_THROW(LabelMutation::fromJson(R"({"updated":"3"})"), JSONError);
    EXPECT_THROW(LabelMutation::fromJson("[]"), JSONError);
    const NotesExport exported = NotesExport::fromJson(text(
        QJsonObject{{QStringLiteral("exportId"), QStringLiteral("e1")}, {QStringLiteral("notes"), QJsonArray{noteObject()}}}));
    EXPECT_EQ(exported.notes.size(), 1u);
}

// The details of an error, and whether a note must be found in them.
struct CurrentCase : vellora::test::NamedCase {
    std::optional<JSONValue> details;
    bool found;
};

class CurrentNote : public testing::TestWithParam<CurrentCase> {};

// Splices `current` in as raw JSON, so a caller passes null, a quoted string or a whole object as
// it should appear in the text. The second member makes sure that neighbours of "current" do no
// harm.
JSONValue detailsWith(const QByteArray& current) { return JSONValue::fromJson("{\"current\":" + current + ",\"other\":1}"); }

TEST_P(CurrentNote, isTheCompleteNoteUnderCurrent) {
    const CurrentCase& c = GetParam();
    const NotesAPIError error(QStringLiteral("REVISION_CONFLICT"), QStringLiteral("m"), 409, c.details);
    // Details that hold no readable note must give nullopt here; an exception would fail the case.
    const std::optional<Note> current = error.currentNote();
    EXPECT_EQ(current.has_value(), c.found);
    // Keeps the comparison from dereferencing an empty optional when the expectation above has
    // failed.
    if (current) {
        EXPECT_EQ(*current, Note::fromJson(text(noteObject())));
    }
}

// The incomplete case lacks only the revision, which is enough to give no note at all. The case
// with an unknown member still equals the plain note, because that member is dropped on reading.
INSTANTIATE_TEST_SUITE_P(
    Details, CurrentNote,
    testing::Values(CurrentCase{"absent", std::nullopt, false}, CurrentCase{"array", JSONValue::fromJson("[1]"), false},
                    CurrentCase{"noCurrent", JSONValue::fromJson(R"({"x":1})"), false},
                    CurrentCase{"nullCurrent", detailsWith("null"), false},
                    CurrentCase{"stringCurrent", detailsWith("\"n1\""), false},
                    CurrentCase{"incomplete", detailsWith(text(without(noteObject(), "revision"))), false},
                    CurrentCase{"complete", detailsWith(text(noteObject())), true},
                    CurrentCase{"unknownMembers", detailsWith(text(with(noteObject(), "extra", true))), true}),
    vellora::test::caseName);

TEST(NotesAPIError, describesItselfWithItsMessage) {
    // With an empty message the description stays empty too; neither the code "x" nor the status
    // 500 is put in its place.
    const NotesAPIError empty(QStringLiteral("x"), QString(), 500);
    EXPECT_TRUE(empty.description().isEmpty());
    EXPECT_STREQ(empty.what(), "");
    const NotesAPIError error(QStringLiteral("forbidden"), QStringLiteral("This account cannot perform that action."), 403);
    EXPECT_EQ(error.description(), error.message());
    // Details left out of the constructor stay unset.
    EXPECT_FALSE(error.details());
}

} // namespace
