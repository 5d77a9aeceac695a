#include "NoteFixtures.h"
#include "TestCases.h"

#include "NotesLib/NoteTextPool.h"

#include <gtest/gtest.h>

#include <optional>

using namespace notes;

namespace {

// A note with `members` added at its end; a repeated member replaces the
// earlier one.
QByteArray noteText(const QByteArray& members) {
    return QByteArray(R"({"id":"n1","tenantId":"t1","clientId":"c1","title":"First","bodyMarkdown":"# Hello\n",)"
                      R"("frontmatterJson":{},"labels":["b","a"],"pinned":false,"archived":false,"revision":3,)"
                      R"("contentHash":"h","source":"api","agentProvenanceJson":{},)"
                      R"("createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-02T00:00:00Z")")
           + members + '}';
}

// What a read gives: the note's exact text, or the error's message.
struct Outcome {
    std::optional<QByteArray> json;
    QString error;
    bool operator==(const Outcome&) const = default;
};

template <typename Read>
Outcome outcome(Read&& read) {
    try {
        return {read().toJson(), {}};
    } catch (const JSONError& error) {
        return {std::nullopt, QString::fromUtf8(error.what())};
    }
}

struct PoolCase : vellora::test::NamedCase {
    QByteArray json;
};

class PooledRead : public testing::TestWithParam<PoolCase> {};

// The pooled read gives exactly the plain read's note or error, whether its
// texts are met for the first time or come from the pool.
TEST_P(PooledRead, decodesExactlyAsThePlainRead) {
    const QByteArray& json = GetParam().json;
    const Outcome plain = outcome([&] { return Note::fromJson(json); });
    NoteTextPool pool;
    EXPECT_EQ(outcome([&] { return pool.note(json); }), plain);
    EXPECT_EQ(outcome([&] { return pool.note(json); }), plain);
    NoteTextPool warmed;
    warmed.note(noteText(""));
    EXPECT_EQ(outcome([&] { return warmed.note(json); }), plain);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, PooledRead,
    testing::Values(
        PoolCase{"service", notes::test::text(notes::test::noteObject())}, PoolCase{"emptyLabels", noteText(R"(,"labels":[])")},
        PoolCase{"labelsInOtherOrder", noteText(R"(,"labels":["a","b"])")},
        PoolCase{"repeatedLabel", noteText(R"(,"labels":["a","a",""])")},
        PoolCase{
            "escapedAndUnicodeTexts",
            noteText(R"(,"tenantId":"t\u00e9","source":"Qu\u00e9bec \ud83c\udf41","labels":["\u00e9t\u00e9","été","\"q\""])")},
        PoolCase{"nullOptionals", noteText(R"(,"clientId":null,"folder":null,"deletedAt":null,"slug":null)")},
        PoolCase{"repeatedMembersKeepTheLast", noteText(R"(,"tenantId":"t2","labels":["z"],"updatedAt":"2026-01-01T00:00:00Z")")},
        PoolCase{"updatedAsCreated", noteText(R"(,"updatedAt":"2026-01-01T00:00:00Z")")},
        PoolCase{"updatedLongerThanCreated", noteText(R"(,"updatedAt":"2026-01-01T00:00:00Z0")")},
        PoolCase{"updatedEscapedAsCreated", noteText(R"(,"updatedAt":"2026-01-01T00:00:00\u005a")")},
        PoolCase{"updatedBeforeCreated",
                 QByteArray(R"({"updatedAt":"u","createdAt":"u","id":"n1","tenantId":"t1","title":"T",)"
                            R"("bodyMarkdown":"","frontmatterJson":{},"labels":[],"pinned":false,"archived":false,)"
                            R"("revision":1,"contentHash":"h","source":"s","agentProvenanceJson":{}})")},
        PoolCase{"tenantAsNumber", noteText(R"(,"tenantId":1)")}, PoolCase{"nullSource", noteText(R"(,"source":null)")},
        PoolCase{"labelsHoldNull", noteText(R"(,"labels":["a",null])")}, PoolCase{"nullLabels", noteText(R"(,"labels":null)")},
        PoolCase{"nullUpdatedAfterCreated", noteText(R"(,"updatedAt":null)")},
        PoolCase{"controlCharacterInLabel", noteText(",\"labels\":[\"a\x01\"]")},
        PoolCase{"invalidUtf8InSource", noteText(",\"source\":\"\xc3\x28\"")}, PoolCase{"notAnObject", QByteArray("[]")},
        PoolCase{"trailingContent", noteText("") + " x"},
        PoolCase{"plainTitleThenEscaped", noteText(R"(,"title":"Plain","title":"\u00e9t\u00e9")")},
        PoolCase{"escapedTitleThenPlain", noteText(R"(,"title":"\u00e9t\u00e9","title":"Plain")")},
        PoolCase{"plainTextThenNull", noteText(R"(,"clientId":"c2","clientId":null)")},
        PoolCase{"textThenOtherKind", noteText(R"(,"contentHash":"h2","contentHash":7)")},
        PoolCase{"emptyTexts", noteText(R"(,"title":"","slug":"","clientId":"")")},
        PoolCase{"plainBody", noteText(R"(,"bodyMarkdown":"Plain words")")},
        PoolCase{"emptyBody", noteText(R"(,"bodyMarkdown":"")")},
        PoolCase{"unicodeBodyAndTitle", noteText(R"(,"title":"Caf\u00e9","bodyMarkdown":"\u00e9t\u00e9 \ud83c\udf41\n\"q\"")")},
        PoolCase{"escapedBodyThenPlain", noteText(R"(,"bodyMarkdown":"a\nb","bodyMarkdown":"c")")},
        PoolCase{"bodyAsNumber", noteText(R"(,"bodyMarkdown":1)")},
        PoolCase{"longPlainBody", noteText(",\"bodyMarkdown\":\"" + QByteArray(5000, 'x') + "\"")},
        PoolCase{"longEscapedBody", noteText(",\"bodyMarkdown\":\"" + QByteArray("a\\n").repeated(2000) + "\"")},
        PoolCase{"invalidEscapeInBody", noteText(R"(,"bodyMarkdown":"a\qb")")},
        PoolCase{"textsEndingOthers", noteText(R"(,"id":"local-c1","title":"1","slug":"al-c1","folder":"c")")},
        PoolCase{"equalTextsInOtherMembers",
                 noteText(R"(,"slug":"n1","folder":"n1","deletedAt":"2026-01-01T00:00:00Z","clientId":"n1")")}),
    vellora::test::caseName);

// What a listing keeps per note: the texts that notes repeat are one copy.
TEST(NoteTextPool, notesShareTheirRepeatedTexts) {
    NoteTextPool pool;
    const Note first = pool.note(noteText(R"(,"labels":["été","a"],"updatedAt":"2026-01-01T00:00:00Z")"));
    const Note second = pool.note(noteText(R"(,"id":"n2","labels":["été","a"])"));
    EXPECT_EQ(first.tenantId.constData(), second.tenantId.constData());
    EXPECT_EQ(first.source.constData(), second.source.constData());
    EXPECT_EQ(first.labels.constData(), second.labels.constData());
    EXPECT_EQ(first.updatedAt.constData(), first.createdAt.constData());
    EXPECT_NE(second.updatedAt, second.createdAt);
    EXPECT_NE(first.id.constData(), second.id.constData());
}

// A listing keeps a note's own texts in one allocation: each still acts as
// a value of its own, whatever is done to it or to the others.
TEST(NoteTextPool, textsOfOneNoteStayIndependentValues) {
    // The key ends the identifier, as in the library on this computer.
    const QByteArray json =
        noteText(R"(,"id":"local-c1","slug":"s1","folder":"Work","deletedAt":"2026-01-03T00:00:00Z","title":"c1")");
    const Note plain = Note::fromJson(json);
    NoteTextPool pool;
    Note note = pool.note(json);
    ASSERT_EQ(note, plain);
    for (const QString* text : {&note.id, &note.title, &note.bodyMarkdown, &*note.clientId, &*note.slug, &*note.folder,
                                &note.contentHash, &*note.deletedAt, &note.createdAt, &note.updatedAt})
        EXPECT_EQ(text->utf16()[text->size()], u'\0') << text->toStdString();
    EXPECT_EQ(note.clientId->constData(), note.id.constData() + 6);

    note.title.append(QStringLiteral(" and more text than the whole note held"));
    note.id[7] = u'X';
    note.clientId->resize(40, u'c');
    note.bodyMarkdown.prepend(u'>');
    EXPECT_EQ(note.title, plain.title + QStringLiteral(" and more text than the whole note held"));
    EXPECT_EQ(note.id, QStringLiteral("local-cX"));
    EXPECT_EQ(*note.clientId, *plain.clientId + QString(38, u'c'));
    EXPECT_EQ(note.bodyMarkdown, u'>' + plain.bodyMarkdown);
    EXPECT_EQ(*note.slug, *plain.slug);
    EXPECT_EQ(*note.folder, *plain.folder);
    EXPECT_EQ(note.contentHash, plain.contentHash);
    EXPECT_EQ(*note.deletedAt, *plain.deletedAt);
    EXPECT_EQ(note.createdAt, plain.createdAt);
    EXPECT_EQ(note.updatedAt, plain.updatedAt);

    // The last text left holds the allocation alone and may grow inside it.
    QString survivor = pool.note(json).clientId.value();
    survivor.append(QStringLiteral("+later"));
    EXPECT_EQ(survivor, *plain.clientId + QStringLiteral("+later"));
    QString body = pool.note(json).bodyMarkdown;
    body.append(QStringLiteral("+later"));
    EXPECT_EQ(body, plain.bodyMarkdown + QStringLiteral("+later"));
}

} // namespace
