/*
 * Checks what the organizer can read from the store: paged note searches and the context assembled
 * for a conversation. The tests create notes through make, where key "1" yields the ID "local-1",
 * and then compare ID lists, cursors or exact error descriptions. A cursor is the ID of the last
 * row a page covered, and passing it back continues after that row. The context tests rely on the
 * fixture's two transcript items at sequences 0 and 1.
 */
#include "OrganizationTestSupport.h"

#include "VelloraSessionCore/VoiceOrganizationContext.h"

namespace vellora::test {
namespace {

class OrganizerReadsTest : public ConversationTest {
protected:
    notes::Note make(const QString& key, const QString& title, const QString& body, QStringList labels = {},
                     bool archived = false) {
        notes::NoteInput input(std::nullopt, title, body, labels, std::nullopt, std::nullopt);
        input.archived = archived;
        return store->create(input, key);
    }
    QStringList ids(const VoiceNoteSearchPage& page) {
        QStringList out;
        for (const auto& result : page.results) out.append(result.noteID);
        return out;
    }
    QString organizationError(const std::function<void()>& body) {
        return expectThrow<VoiceOrganizationError>(body).description();
    }
};

TEST_F(OrganizerReadsTest, searchFoldsCaseAndAccentsAndNeedsEveryTerm) {
    make(QStringLiteral("1"), QStringLiteral("Café plans"), QStringLiteral("Meet at NOON"));
    make(QStringLiteral("2"), QStringLiteral("Other"), QStringLiteral("nothing"), {QStringLiteral("cafe-list")});
    make(QStringLiteral("3"), QStringLiteral("plans"), QStringLiteral("cafe"));
    const notes::Note archived = make(QStringLiteral("4"), QStringLiteral("Archive"), QStringLiteral("x"), {}, true);
    const notes::Note trashed = make(QStringLiteral("5"), QStringLiteral("cafe"), QStringLiteral("x"));
    notes::NoteInput trash;
    // A newly made note is at revision 1, so the update names that as its base. The last argument
    // sends the note to Trash, which removes it from every search below, while the archived note 4
    // stays searchable.
    trash.baseRevision = 1;
    store->update(trashed.id, trash, true);

    // Only note 1 holds both terms: "cafe" comes from its accented title and "noon" from its
    // upper-case body. Notes 2 and 3 contain "cafe" but no "noon", so one matching term is not
    // enough.
    EXPECT_EQ(ids(store->searchOrganizationNotes(QStringLiteral("noon cafe"), QString(), 50)),
              QStringList{QStringLiteral("local-1")});
    // The match is inside the label "cafe-list", so labels are searched too and a term need not be
    // a whole word.
    EXPECT_EQ(ids(store->searchOrganizationNotes(QStringLiteral("list"), QString(), 50)), QStringList{QStringLiteral("local-2")});
    // Title and body are separated by a line feed, so no term spans them.
    EXPECT_TRUE(store->searchOrganizationNotes(QStringLiteral("planscafe"), QString(), 50).results.empty());

    // A query of spaces holds no terms and therefore matches each note outside Trash.
    const VoiceNoteSearchPage everything = store->searchOrganizationNotes(QStringLiteral("  "), QString(), 50);
    EXPECT_EQ(ids(everything),
              (QStringList{QStringLiteral("local-1"), QStringLiteral("local-2"), QStringLiteral("local-3"), archived.id}));
    EXPECT_TRUE(everything.results[3].archived);
    EXPECT_FALSE(everything.nextCursor);
    // Four notes qualify but the limit is 2, so the cursor names the second one, the last
    // returned.
    const VoiceNoteSearchPage two = store->searchOrganizationNotes(QString(), QString(), 2);
    EXPECT_EQ(two.nextCursor, QStringLiteral("local-2"));

    const QString thirteen = QStringLiteral("a b c d e f g h i j k l m");
    EXPECT_EQ(organizationError([&] { store->searchOrganizationNotes(thirteen, QString(), 10); }),
              QStringLiteral("Use at most 12 note search terms."));
    const QString bounds = QStringLiteral("Use a short note search and read at most 50 matches per page.");
    EXPECT_EQ(organizationError([&] { store->searchOrganizationNotes(QString(), QString(), 51); }), bounds);
    EXPECT_EQ(organizationError([&] { store->searchOrganizationNotes(QString(), QString(201, QLatin1Char('a')), 5); }), bounds);
}

TEST_F(OrganizerReadsTest, aCallScansAtMostOneHundredRows) {
    // Padding the number to three digits makes text order equal numeric order, so the keys n000 to
    // n100 give 101 rows whose place in the scan is known.
    for (int i = 0; i < 101; ++i)
        make(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("t"), QStringLiteral("b"));
    const VoiceNoteSearchPage page = store->searchOrganizationNotes(QStringLiteral("absent"), QString(), 50);
    EXPECT_TRUE(page.results.empty());
    // Nothing matched, yet there is a cursor: the scan stopped after n000 to n099, and n100 is
    // still unread. A caller must go on while a cursor is present, even when a page is empty.
    EXPECT_EQ(page.nextCursor, QStringLiteral("local-n099"));
    const VoiceNoteSearchPage rest = store->searchOrganizationNotes(QStringLiteral("absent"), QStringLiteral("local-n000"), 50);
    EXPECT_FALSE(rest.nextCursor); // exactly 100 rows left
}

TEST_F(OrganizerReadsTest, largePayloadsBoundThePage) {
    make(QStringLiteral("a"), QStringLiteral("t"), QString(2000000, QLatin1Char('x')));
    make(QStringLiteral("b"), QStringLiteral("t"), QString(3000000, QLatin1Char('x')));
    make(QStringLiteral("c"), QStringLiteral("t"), QString(3145729, QLatin1Char('x')));
    // Note a fits, but adding b would bring the page to 5,000,000 body characters, so the page
    // ends after a although the limit of 50 is far off.
    const VoiceNoteSearchPage first = store->searchOrganizationNotes(QString(), QString(), 50);
    EXPECT_EQ(ids(first), QStringList{QStringLiteral("local-a")});
    EXPECT_EQ(first.nextCursor, QStringLiteral("local-a"));
    const VoiceNoteSearchPage second = store->searchOrganizationNotes(QString(), *first.nextCursor, 50);
    EXPECT_EQ(ids(second), QStringList{QStringLiteral("local-b")});
    // Note c is too large for any page. It is counted and passed over instead of ending the scan,
    // so paging can finish without a cursor.
    EXPECT_EQ(second.oversizedNotesSkipped, 1);
    EXPECT_FALSE(second.nextCursor);
}

TEST_F(OrganizerReadsTest, contextReadsTheWholeBoundedConversation) {
    const notes::Note b = make(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("bee"));
    const notes::Note a = make(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("ay"), {QStringLiteral("l")});
    const VoiceOrganizationContext context =
        store->organizationContext(session.id, 1, {QStringLiteral("u0"), QStringLiteral("a1")}, {b.id, a.id});
    // Sources were given as u0, a1 and notes as b, a; both come back sorted by ID, so the order of
    // the arguments does not show in the context.
    EXPECT_EQ(context.sourceItemIDs, (QStringList{QStringLiteral("a1"), QStringLiteral("u0")}));
    ASSERT_EQ(context.conversation.size(), 2u);
    ASSERT_EQ(context.notes.size(), 2u);
    EXPECT_EQ(context.notes[0].noteID, a.id);
    EXPECT_EQ(context.notes[0].labels, QStringList{QStringLiteral("l")});
    EXPECT_EQ(context.instructions, instructions);
}

TEST_F(OrganizerReadsTest, contextRefusals) {
    const QString bounds =
        QStringLiteral("The local organizer needs a bounded, complete conversation and unique source and note identities. Longer "
                       "history needs linked retrieval before it can be organized.");
    // Boundaries 100 and -1 are refused by range, with the general message. Boundary 2 further
    // down is within range and gets its own message, because the conversation ends at sequence 1.
    EXPECT_EQ(organizationError([&] { store->organizationContext(session.id, 100, {QStringLiteral("u0")}, {}); }), bounds);
    EXPECT_EQ(organizationError([&] { store->organizationContext(session.id, -1, {QStringLiteral("u0")}, {}); }), bounds);
    // The same ID is passed with a composed letter and with its decomposed form. The two strings
    // differ in code units but count as one identity, so the list is refused as having a
    // duplicate.
    const QString composed = QString::fromUtf8("local-\xC3\xA9");
    EXPECT_EQ(organizationError([&] {
                  store->organizationContext(session.id, 1, {QStringLiteral("u0")},
                                             {composed, composed.normalized(QString::NormalizationForm_D)});
              }),
              bounds);
    EXPECT_EQ(organizationError([&] { store->organizationContext(session.id, 2, {QStringLiteral("u0")}, {}); }),
              QStringLiteral("The organization source boundary is not final yet."));
    // a1 exists and lies within the boundary, but it is an assistant item, and at least one source
    // must come from the user.
    EXPECT_EQ(organizationError([&] { store->organizationContext(session.id, 1, {QStringLiteral("a1")}, {}); }),
              QStringLiteral("Organization needs a user source turn within this conversation boundary."));
    EXPECT_EQ(
        organizationError(
            [&] { store->organizationContext(session.id, 1, {QStringLiteral("u0")}, {QStringLiteral("local-none")}); }),
        QStringLiteral("A selected note is missing or too large for the local organizer. Nothing was shortened or changed."));
    const notes::Note trashed = make(QStringLiteral("t"), QStringLiteral("T"), QStringLiteral("x"));
    notes::NoteInput trash;
    trash.baseRevision = 1;
    store->update(trashed.id, trash, true);
    EXPECT_EQ(organizationError([&] { store->organizationContext(session.id, 1, {QStringLiteral("u0")}, {trashed.id}); }),
              QStringLiteral("A selected note is missing or in Trash. Refresh note context."));
}

} // namespace
} // namespace vellora::test
