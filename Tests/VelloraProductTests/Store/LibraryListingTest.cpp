/*
 * Fills a library with 3,000 varied notes and holds the store's listing against a plain row-by-row
 * reading of the same payloads. The success test compares ids and JSON index by index, so order
 * counts as much as content. The failure tests overwrite chosen rows directly in the database and
 * expect the listing to throw the error of the lowest bad row, with the same type and message.
 */
#include "StoreTestSupport.h"
#include "TestCases.h"

#include "VelloraProduct/Store/LibraryNote.h"

#include "NotesLib/Note.h"
#include "VelloraSupport/CloudError.h"

#include <map>
#include <typeindex>
#include <typeinfo>

namespace vellora::test {
namespace {

// Several batches of the listing's decoding, one row of them over a
// megabyte on its own.
constexpr int libraryNotes = 3'000;
constexpr int longNote = 1'700;

// Padding to five digits makes text order follow number order: key(42) is n00042 and sorts before
// n00100, while an unpadded n100 would sort before n42. A row's number is therefore its index in a
// listing by id.
QString key(int i) { return QStringLiteral("n%1").arg(i, 5, 10, QLatin1Char('0')); }
QString id(int i) { return QStringLiteral("local-") + key(i); }

// A library whose notes differ in what a reader reads differently: label
// sets, texts outside ASCII, escapes, optional members, one long body.
class LibraryListingTest : public StoreTest {
public:
    LibraryListingTest() {
        store->transaction([&](LocalNotesStore::Transaction& tx) {
            for (int i = 0; i < libraryNotes; ++i) {
                QString body = QStringLiteral("Line %1\nwith \"quotes\" and a tab\t.").arg(i);
                if (i % 7 == 0) body += QStringLiteral(" Café — 日本 🎙");
                // Replaces the body built above instead of adding to it: 13 characters times
                // 90,000 is 1,170,000 characters in one row.
                if (i == longNote) body = QStringLiteral("A long note. ").repeated(90'000);
                QStringList labels;
                // The two tests on i give four label sets: row 1 has only the first label, row 0
                // only the second, row 5 both and row 3 none.
                if (i % 3 != 0) labels << QStringLiteral("work");
                if (i % 5 == 0) labels << QStringLiteral("Ideen für später");
                notes::NoteInput input(std::nullopt, QStringLiteral("Note %1").arg(i), body, labels, i % 10 == 0, std::nullopt);
                input.archived = i % 11 == 0;
                store->create(tx, input, key(i));
            }
        });
    }

    // The notes as a reading of the rows one by one gives them.
    std::vector<LibraryNote> oneByOne() {
        std::vector<LibraryNote> out;
        // One reader serves all rows here, and store->list() is not involved, so the expected
        // notes do not depend on how the listing splits its work.
        LibraryNote::Reader reader;
        store::SqliteStatement rows(StoreProbe::connection(*store), "SELECT payload FROM notes ORDER BY id");
        while (rows.step()) out.push_back(reader.read(rows.requireBytes(0)));
        return out;
    }

    // Writes beneath the store, so a row can hold text that is not a note at all. The id column
    // stays as it was, which keeps the row at its place in the listing.
    void setPayload(int i, const QString& payload) {
        store::SqliteStatement(StoreProbe::connection(*store), "UPDATE notes SET payload = ? WHERE id = ?", {payload, id(i)})
            .run();
    }
    // Only the tenant changes, so the payload still parses and the listing has to refuse it for
    // its owner. The replacement matches the exact text with no space after the colon; without a
    // match the row would stay local.
    void makeForeign(int i) {
        const QString payload = scalar("SELECT payload FROM notes WHERE id = ?", {id(i)});
        setPayload(i,
                   QString(payload).replace(QStringLiteral("\"tenantId\":\"local\""), QStringLiteral("\"tenantId\":\"acme\"")));
    }
};

TEST_F(LibraryListingTest, aListingOfManyBatchesIsTheRowByRowReadingInRowOrder) {
    const std::vector<LibraryNote> expected = oneByOne();
    ASSERT_EQ(expected.size(), std::size_t(libraryNotes));
    for (int round = 0; round < 2; ++round) {
        const std::vector<LibraryNote> listed = store->list();
        ASSERT_EQ(listed.size(), expected.size());
        // Counted rather than expected row by row, so a shifted listing reports one number instead
        // of thousands of failures.
        int differing = 0;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            if (listed[i].id != id(int(i)) || listed[i].toNote().toJson() != expected[i].toNote().toJson()) ++differing;
        }
        EXPECT_EQ(differing, 0) << "round " << round;
        EXPECT_EQ(listed[longNote].body().size(), expected[longNote].body().size());
    }
}

// What a failure is: its type and its message.
struct Failure {
    // No exception can have the type void, so typeid(void) marks a body that threw nothing.
    std::type_index type = typeid(void);
    std::string message;
    bool operator==(const Failure&) const = default;
};

template <typename F>
Failure failureOf(F&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        // Through the reference, typeid gives the type actually thrown, not std::exception.
        return {typeid(error), error.what()};
    }
    return {typeid(void), "<no error>"};
}

const QString foreign = QStringLiteral("foreign");

struct BadRowsCase : NamedCase {
    std::map<int, QString> rows; // row → its payload, or `foreign` for another tenant's note
    QString firstBad;            // the earliest bad row's payload, or `foreign`
};

class LibraryListingFailure : public LibraryListingTest, public ::testing::WithParamInterface<BadRowsCase> {};

// The listing fails with the error of its earliest bad row, wherever the
// rows fall among the batches.
TEST_P(LibraryListingFailure, failsWithTheEarliestBadRowsError) {
    for (const auto& [row, payload] : GetParam().rows) {
        if (payload == foreign)
            makeForeign(row);
        else
            setPayload(row, payload);
    }
    const Failure expected = GetParam().firstBad == foreign
                                 ? Failure{typeid(CloudError), "This file is not a local notes library."}
                                 : failureOf([&] { notes::Note::fromJson(GetParam().firstBad.toUtf8()); });
    // Had the parser accepted firstBad, the expected failure would be "<no error>", and a listing
    // that overlooked the row would pass.
    ASSERT_NE(expected.type, std::type_index(typeid(void)));
    // The same store lists again after it has failed, and must report the same error.
    for (int round = 0; round < 3; ++round) {
        const Failure failure = failureOf([&] { store->list(); });
        EXPECT_EQ(failure.type, expected.type) << "round " << round;
        EXPECT_EQ(failure.message, expected.message) << "round " << round;
    }
}

// Where a case has two bad rows their contents differ, so the error tells which one was reported.
// Rows 1,030 and 2,999 appear in both orders of malformed and foreign, so neither kind of error
// can win by its kind alone.
INSTANTIATE_TEST_SUITE_P(
    LibraryListing, LibraryListingFailure,
    ::testing::Values(
        BadRowsCase{{"malformedInALaterBatch"}, {{2'100, QStringLiteral("{}")}}, QStringLiteral("{}")},
        BadRowsCase{{"earlierMalformedBeforeLater"},
                    {{1'500, QStringLiteral("[1")}, {2'900, QStringLiteral("{}")}},
                    QStringLiteral("[1")},
        BadRowsCase{{"malformedBeforeForeign"}, {{1'030, QStringLiteral("{}")}, {2'999, foreign}}, QStringLiteral("{}")},
        BadRowsCase{{"foreignBeforeMalformed"}, {{1'030, foreign}, {2'999, QStringLiteral("{}")}}, foreign},
        BadRowsCase{{"bothInOneBatch"}, {{2'050, QStringLiteral("{\"id\":1}")}, {2'051, foreign}}, QStringLiteral("{\"id\":1}")},
        BadRowsCase{{"lastRow"}, {{2'999, QStringLiteral("nope")}}, QStringLiteral("nope")}),
    caseName);

} // namespace
} // namespace vellora::test
