/*
 * Drives the sessions page and the session detail page in a real window, over a library kept in a
 * local store. A test builds sessions through the store with makeSession, adds audio with
 * keepAudio where it matters, reloads the model, and then loads a page and checks its items by
 * name, its state object and the model's navigation. That order matters: the sessions and audio
 * have to be there before the page reads them. Reading is asynchronous, so checks wait for a
 * condition instead of assuming it. Later suites cover paging, a library held by another program,
 * and pictures of the pages.
 */
#include "LibraryTestSupport.h"

#include <QAccessible>

#include "AccessibilityEvents.h"
#include "HeldLibrary.h"
#include "TestCases.h"

#include "VelloraCaptureIntegration/CaptureAudioJournal.h"
#include "VelloraCaptureIntegration/CaptureRecoveryLease.h"
#include "VelloraProduct/Presenters/Library/SessionDetailState.h"
#include "VelloraProduct/Presenters/Library/SessionsPageState.h"
#include "VelloraProduct/Models/Recording/PendingTranscriptions.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Window/WorkspaceRouting.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceJournalError.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

using Change = VoiceSessionChange;

// Holds what the session tests share: making sessions and their audio on disk, opening the detail
// page, and reading its items by name.
class SessionPagesTest : public PageFixture {
protected:
    LocalNotesStore& store() { return model->localStore(); }

    // The event gets an ID of its own and is sent with the revision in the given session. Callers
    // therefore keep the returned session and pass that one to the next change.
    VoiceSession apply(const VoiceSession& session, const Change& change) {
        return store().applyVoiceEvent(session.id, QUuid::createUuid().toString(QUuid::WithoutBraces), session.revision, change);
    }

    // A session with `items` final transcript items, left in `capture`
    // (inputClosed, interrupted or cancelled); saved as a note when `save`.
    VoiceSession makeSession(VoiceSessionMode mode, int items, VoiceCaptureState capture, bool save = false,
                             const std::function<void(const VoiceSession&)>& whileCapturing = {}) {
        store().open();
        // A conversation names the agent instructions it follows.
        const QString revision = mode == VoiceSessionMode::talk ? store().currentVoiceInstructions().id : u"verbatim-record-v1"_s;
        VoiceSession session = store().createVoiceSession(QUuid::createUuid(), mode, revision);
        // A cancelled session goes there straight from its creation: items, save and the callback
        // have no effect on it.
        if (capture == VoiceCaptureState::cancelled) return apply(session, Change::capture(capture));
        session = apply(session, Change::capture(VoiceCaptureState::capturing));
        // Items are numbered from 0. In a conversation the odd ones are the assistant's, so
        // speakers alternate from the user on; in a recording they are all the user's.
        for (int i = 0; i < items; ++i)
            session = apply(session, Change::finalTranscript(VoiceTranscriptItem{u"i%1"_s.arg(i), i,
                                                                                 i % 2 && mode == VoiceSessionMode::talk
                                                                                     ? VoiceTranscriptSpeaker::assistant
                                                                                     : VoiceTranscriptSpeaker::user,
                                                                                 u"Line %1 of what was said."_s.arg(i)}));
        // Runs after the items are in and while the capture is still open, for work that needs a
        // running session. The next change still carries the revision from before this call.
        if (whileCapturing) whileCapturing(session);
        session = apply(session, Change::capture(capture));
        if (save) session = apply(session, Change::saveRecording(QString(), items));
        return session;
    }

    QString sessionFolder(const VoiceSession& session) {
        return QDir(store().directory()).filePath(u"VoiceSessions/"_s + session.id);
    }

    // A capture journal of `seconds` of silence committed in `folder`.
    static void keepAudio(const QString& folder, const QUuid& id, double seconds, const QString& language) {
        QDir().mkpath(folder);
        // Narrows the folder to its owner before the journal is opened in it, whatever permissions
        // mkpath gave it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        CaptureAudioJournal journal(folder, id, language);
        // Silence takes 48,000 bytes a second, and clearing the lowest bit keeps the number of
        // bytes even. 65 seconds are 3,120,000 bytes, which the page shows as 1:05. Zero seconds
        // append nothing and leave a finished journal without audio.
        journal.append(QByteArray(static_cast<qsizetype>(seconds * 48'000) & ~qsizetype(1), '\0'));
        journal.finish();
    }

    // Asks the current root each time, since loading another page replaces it. It is null while
    // the root is not a detail page.
    SessionDetailState* detail() { return root->property("state").value<SessionDetailState*>(); }

    // Opens the page for a session and returns it once its first read is done, whether or not that
    // read found the session; null when the page did not load.
    QQuickItem* openDetail(const VoiceSession& session, NotesWindowFixture fixture = {}, QSize size = {760, 900}) {
        // The section and the ID are set before the load, so the page finds its session when it
        // first reads.
        model->navigation().setSection(u"sessions"_s);
        model->navigation().setSessionDetailID(session.id);
        QQuickItem* page = load(u"SessionDetailPage"_s, size, std::move(fixture));
        if (page) waitUntil([&] { return detail()->loaded(); });
        settle();
        return page;
    }

    // Scrolls the page so that the item is in view, as a person would
    // before clicking it.
    void scrollTo(const QString& name) {
        auto* target = item(name);
        auto* scroll = item(u"sessionDetailScroll"_s);
        ASSERT_TRUE(target && scroll);
        auto* flickable = scroll->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(flickable, nullptr);
        auto* content = flickable->property("contentItem").value<QQuickItem*>();
        // Measured inside the scrolled content, so the result does not change with how far the
        // page is scrolled already.
        const double y = target->mapToItem(content, QPointF(0, 0)).y();
        // Never below zero, even when the content is shorter than the view; std::clamp needs its
        // upper bound to be no less than its lower one.
        const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
        // Brings the top of the item to the middle of the view, as far as the content allows. With
        // y at 1200, a view 900 high and content 1500 high, 750 is asked for and the limit of 600
        // is used.
        flickable->setProperty("contentY", std::clamp(y - flickable->height() / 2, 0.0, most));
        settle();
    }

    // A missing item reads as an empty string instead of crashing the test, so a comparison with
    // real text also proves that the item is there. detailValue does the same for a row, which is
    // found by its title.
    QString text(const QString& name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    QString detailValue(const QString& title) {
        auto* row = item(u"detail:"_s + title);
        return row ? row->property("value").toString() : QString();
    }
};

// ---- Sessions page ---------------------------------------------------------------

TEST_F(SessionPagesTest, EmptyHistoryOffersANewSession) {
    localModel();
    reload();
    ASSERT_NE(load(u"SessionsPage"_s), nullptr);
    settle();
    ASSERT_TRUE(shown(u"sessionsEmpty"_s));
    EXPECT_EQ(item(u"sessionsEmptyState"_s)->property("title").toString(), u"No sessions yet"_s);
    // With no sessions the page's one way onward is a new one, and that leads to the capture
    // section.
    click(u"sessionsNewSession"_s);
    EXPECT_EQ(model->section(), u"capture"_s);
}

TEST_F(SessionPagesTest, RowsOpenTheirDetailIdentifierFirst) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    const VoiceSession unfinished = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    reload();
    model->navigation().setSection(u"sessions"_s);
    ASSERT_NE(load(u"SessionsPage"_s), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"sessionRow:"_s + unfinished.id); }, std::chrono::seconds(5)));
    settle();
    // Searched inside the one row, because the badge's name carries no session ID and so does not
    // tell rows apart.
    auto* statusBadge = findByName(item(u"sessionRow:"_s + unfinished.id), u"sessionRowStatus"_s);
    ASSERT_NE(statusBadge, nullptr);
    EXPECT_TRUE(statusBadge->property("visible").toBool());

    // The arrow keys move between rows, past the day headings.
    auto* state = root->property("state").value<SessionsPageState*>();
    auto* list = item(u"sessionList"_s);
    list->forceActiveFocus();
    ASSERT_TRUE(waitUntil([&] { return list->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Down);
    // Place 0 holds a day heading, so the first session is at 1 and the first press of Down has to
    // land there.
    const QString firstRow = state->list()->data(state->list()->index(1), SessionListModel::RowIdRole).toString();
    EXPECT_EQ(state->list()->focusedId(), firstRow);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down); // the last row stays
    // There are two sessions, so the second press reaches the last row, and the third has nowhere
    // to go and must not lose the focus.
    EXPECT_NE(state->list()->focusedId(), firstRow);
    EXPECT_EQ(state->list()->indexOf(state->list()->focusedId()), state->list()->rowCount() - 1);

    QStringList order;
    // Both signals write into one list, which keeps the order they came in.
    QObject::connect(&model->navigation(), &WorkspaceNavigation::sessionDetailIDChanged, [&] { order << u"detail"_s; });
    QObject::connect(&model->navigation(), &WorkspaceNavigation::sectionChanged, [&] { order << u"section"_s; });
    // Leaves the section first, so that the click has a section change to report; the signal from
    // leaving is then cleared away.
    model->navigation().setSection(u"notes"_s);
    order.clear();
    click(u"sessionRow:"_s + saved.id);
    EXPECT_EQ(model->sessionDetailIDText(), saved.id);
    EXPECT_EQ(model->section(), u"sessions"_s);
    // The ID comes before the section, so whatever reacts to the section change already finds the
    // session to show.
    EXPECT_EQ(order, (QStringList{u"detail"_s, u"section"_s}));
}

TEST_F(SessionPagesTest, GroupsAreRebuiltOnceAtMidnightAndOnALocaleChange) {
    localModel();
    makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    reload();
    ASSERT_NE(load(u"SessionsPage"_s), nullptr);
    auto* state = root->property("state").value<SessionsPageState*>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(waitUntil([&] { return state->shows() == u"list"_s; }));
    // A default-made QLocale takes the default of this moment, which is put back at the end so
    // that later tests do not inherit the change.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // A clock that runs from two seconds before a local midnight.
    const QTimeZone zone("Europe/Bucharest");
    const QDateTime start = QDateTime(QDate(2025, 3, 3), QTime(23, 59, 58), zone);
    // Shared, because the state keeps the clock function and may call it after this test's own
    // variables are gone.
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // The zone is fixed along with the clock, so midnight falls two seconds after the start on
    // whatever computer the test runs.
    state->setZoneReader([] { return QByteArray("Europe/Bucharest"); });
    state->setClock([start, elapsed] { return start.addMSecs(elapsed->elapsed()); });
    const auto title = [&] { return state->list()->data(state->list()->index(0), SessionListModel::TitleRole).toString(); };
    // Begins counting only after the zone and clock are set, so a rebuild caused by setting them
    // is not taken for the one at midnight.
    QSignalSpy resets(state->list(), &QAbstractItemModel::modelReset);
    // About 2000 ms remain until midnight; the bound of 3000 proves that the timer follows the
    // given clock and not the computer's.
    ASSERT_GT(state->dayTimerRemaining(), 0);
    ASSERT_LT(state->dayTimerRemaining(), 3000);
    // The clock runs in real time, so this takes some two seconds; the eight allow for a slow
    // machine.
    ASSERT_TRUE(waitUntil([&] { return resets.count() >= 1; }, std::chrono::seconds(8)));
    EXPECT_EQ(resets.count(), 1);
    // 82,800,000 ms. Just after midnight nearly 24 hours remain, so a timer armed again for the
    // midnight just passed would fail here.
    EXPECT_GT(state->dayTimerRemaining(), 23 * 3600 * 1000); // armed for the next midnight
    // Ordinary changes within the day reuse the groups.
    Q_EMIT model->voice().changed();
    EXPECT_EQ(resets.count(), 1);

    const QString englishTitle = title();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // sendEvent delivers before it returns, so the second reset can be counted on the next line
    // without waiting.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    EXPECT_EQ(resets.count(), 2);
    // A heading that gives a date must read differently in German. The two relative words are left
    // out of the comparison.
    if (englishTitle != u"Today"_s && englishTitle != u"Yesterday"_s) {
        EXPECT_NE(title(), englishTitle);
    }
    QLocale::setDefault(before);
}

// The window's table names both pages; the workspace gives a page its
// window after loading it, and the page reads its state then.
TEST_F(SessionPagesTest, TheWindowsTableLoadsBothPages) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    reload();
    model->navigation().setSection(u"sessions"_s);
    ASSERT_NE(load(u"LibraryPage"_s), nullptr); // a window and a view
    for (const QString& key : {u"page.sessions"_s, u"page.sessionDetail"_s}) {
        // The ID alone chooses the page here: with one the view names the detail page, without one
        // the list.
        model->navigation().setSessionDetailID(key == u"page.sessionDetail"_s ? std::optional(saved.id) : std::nullopt);
        EXPECT_EQ(view->detailPage(), key);
        QObject* page = harness.loader().createFromUrl(view->componentUrl(key)); // the engine keeps it
        ASSERT_NE(page, nullptr) << key.toStdString();
        // Given after creation, as the workspace does it; the state is asked for only after that.
        page->setProperty("window", QVariant::fromValue(view.get()));
        QObject* state = page->property("state").value<QObject*>();
        ASSERT_NE(state, nullptr);
        // The two states have different types, so each is read through a property by name. The
        // list is ready when it shows rows, the detail when it has found its session.
        if (key == u"page.sessions"_s) {
            EXPECT_TRUE(waitUntil([&] { return state->property("shows").toString() == u"list"_s; }));
        } else {
            EXPECT_TRUE(waitUntil([&] { return state->property("hasSession").toBool(); }));
        }
    }
}

// ---- Session detail ------------------------------------------------------------------

TEST_F(SessionPagesTest, SavedRecordingShowsItsNoteAudioAndTranscript) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 3, VoiceCaptureState::inputClosed, true);
    // Written before the reload and the opening of the page. The 65 seconds and the language code
    // are what the Audio and Language rows below are made from.
    keepAudio(sessionFolder(saved), QUuid::fromString(saved.id), 65, u"ro"_s);
    reload();
    ASSERT_NE(openDetail(saved), nullptr);
    EXPECT_EQ(text(u"sessionTitle"_s), u"Voice note"_s); // the saved note's own title
    EXPECT_TRUE(text(u"sessionHeaderLine"_s).endsWith(u" \u00B7 On this computer"_s));
    // The title already says "Voice note", so the line under it must not begin with the same
    // words.
    EXPECT_FALSE(text(u"sessionHeaderLine"_s).startsWith(u"Voice note \u00B7"_s));
    EXPECT_EQ(item(u"sessionBadge"_s)->property("text").toString(), u"Saved"_s);
    EXPECT_EQ(detailValue(u"Audio"_s), u"1:05 \u00B7 Kept on this computer"_s);
    EXPECT_EQ(detailValue(u"Language"_s), u"Romanian"_s);
    EXPECT_EQ(detailValue(u"Status"_s), u"Transcribed and saved as a note"_s);
    EXPECT_FALSE(shown(u"sessionBanner"_s));
    // Items of a recording are joined as paragraphs with a blank line between them, without
    // speakers.
    EXPECT_EQ(text(u"recordingTranscript"_s),
              u"Line 0 of what was said.\n\nLine 1 of what was said.\n\nLine 2 of what was said."_s);
    // The receipt exists because the session was saved as a note; for an unsaved one there would
    // be nothing to dereference here.
    EXPECT_TRUE(shown(u"produced:"_s + saved.noteReceipt->noteID));
    // A click goes to a place in the window, so the button has to be scrolled into view first.
    scrollTo(u"openNote:"_s + saved.noteReceipt->noteID);
    click(u"openNote:"_s + saved.noteReceipt->noteID);
    EXPECT_EQ(model->selectionText(), saved.noteReceipt->noteID);
    EXPECT_EQ(model->section(), u"notes"_s);
}

TEST_F(SessionPagesTest, ConversationSumsEveryEpochsAudio) {
    localModel();
    const QString owner = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString first = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString second = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const VoiceSession conversation =
        makeSession(VoiceSessionMode::talk, 4, VoiceCaptureState::inputClosed, false, [&](const VoiceSession& running) {
            // Only the first epoch is entered in the store, and it has to begin while the capture
            // is open. The second exists as an audio folder alone.
            store().beginTalkEpoch(running.id, first, owner, u"de"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        });
    const QString audio = sessionFolder(conversation) + u"/TalkAudio/"_s;
    keepAudio(audio + first, QUuid::fromString(first), 30, u"de"_s);
    keepAudio(audio + second, QUuid::fromString(second), 29.5, u"fr"_s);
    // Neither an upper-case name nor a link counts.
    keepAudio(audio + first.toUpper(), QUuid::fromString(first), 100, u"en"_s);
    // The link points at the first epoch's folder under a well-formed new ID, so only its being a
    // link keeps it out of the sum.
    QFile::link(audio + first, audio + QUuid::createUuid().toString(QUuid::WithoutBraces));
    reload();
    ASSERT_NE(openDetail(conversation), nullptr);
    EXPECT_EQ(text(u"sessionTitle"_s), u"Conversation"_s);
    EXPECT_FALSE(item(u"sessionBadge"_s)->isVisible());
    // 30 and 29.5 seconds make 59.5, shown rounded as 1:00. The upper-case folder would add 100
    // seconds and the link another 30, so counting either would show here.
    EXPECT_EQ(detailValue(u"Audio"_s), u"1:00 \u00B7 Kept on this computer"_s);
    EXPECT_EQ(detailValue(u"Language"_s), u"German"_s); // the store's first epoch
    EXPECT_EQ(detailValue(u"Status"_s), u"Saved conversation"_s);
    EXPECT_EQ(detailValue(u"Conversation"_s), u"Talk runs in the cloud with Pro"_s);
    EXPECT_EQ(item(u"sessionProducedEmpty"_s)->property("text").toString(), u"This conversation has not changed any notes."_s);
    EXPECT_FALSE(shown(u"sessionActivity"_s));
    // Four items with alternating speakers give four blocks. The size is asserted first because
    // the next lines read blocks by index.
    ASSERT_EQ(detail()->blocks().size(), 4);
    EXPECT_EQ(detail()->blocks()[1].speaker, u"Vellora"_s);
    EXPECT_EQ(detail()->blocks()[0].speaker, u"You"_s);
}

struct PagingCase : NamedCase {
    int items;
    // A full page does not tell whether more follows, so exactly a hundred items still take one
    // press, which finds nothing and removes the button. With 250 items the presses give 200 and
    // then 250, and the short last page ends it.
    int presses; // of "Load More" until it goes
};

class TranscriptPagingTest : public SessionPagesTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(TranscriptPagingTest, LoadsPagesOfAHundredAndStartsAgainOnAPhaseChange) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, GetParam().items, VoiceCaptureState::inputClosed);
    reload();
    ASSERT_NE(openDetail(saved), nullptr);
    EXPECT_EQ(detail()->items().size(), 100u);
    for (int press = 0; press < GetParam().presses; ++press) {
        ASSERT_TRUE(shown(u"loadMoreItems"_s)) << "press " << press;
        scrollTo(u"loadMoreItems"_s);
        const auto before = detail()->items().size();
        click(u"loadMoreItems"_s);
        // Waiting for a longer list alone would time out in the case of exactly a hundred items,
        // where the press adds nothing and only the button goes.
        ASSERT_TRUE(waitUntil([&] { return detail()->items().size() > before || !detail()->moreItems(); }));
        settle();
    }
    EXPECT_FALSE(shown(u"loadMoreItems"_s));
    EXPECT_EQ(detail()->items().size(), static_cast<std::size_t>(GetParam().items));
    // A phase change of the recording model (a recovery taking the session
    // up) reads the first page again.
    const auto phase = model->voice().phase();
    (void)model->voice().recover(saved);
    // The phase was noted before the recovery began, so this sees the change even if it comes at
    // once.
    ASSERT_TRUE(waitUntil([&] { return model->voice().phase() != phase; }, std::chrono::seconds(5)));
    // With 250 items the list has to fall back to its first page. With a hundred the count is the
    // same before and after, so there this checks only that the items are still shown.
    ASSERT_TRUE(waitUntil([&] { return detail()->items().size() == 100u; }, std::chrono::seconds(5)));
    // Gives events still queued by the recovery time to be handled while the page and model exist.
    runEventsFor(std::chrono::milliseconds(200));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TranscriptPagingTest,
                         ::testing::Values(PagingCase{{"exactlyAHundred"}, 100, 1}, PagingCase{{"twoFiftyItems"}, 250, 2}),
                         caseName);

TEST_F(SessionPagesTest, UnfinishedRecordingOffersRetryWithAReadyModel) {
    localModel();
    const VoiceSession unfinished = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    keepAudio(sessionFolder(unfinished), QUuid::fromString(unfinished.id), 3, u"en"_s);
    reload();
    NotesWindowFixture fixture;
    fixture.record = NotesWindowFixture::Record{};
    // A ready speech model and three seconds of kept audio are what let the banner offer a retry;
    // the deletion test below, without audio, gets another button.
    fixture.record->modelReady = true;
    ASSERT_NE(openDetail(unfinished, fixture), nullptr);
    ASSERT_TRUE(shown(u"sessionBanner"_s));
    EXPECT_EQ(item(u"sessionBanner"_s)->property("title").toString(), u"This recording did not finish"_s);
    EXPECT_EQ(text(u"sessionBannerButton"_s), u"Retry"_s);
    EXPECT_EQ(item(u"sessionBadge"_s)->property("text").toString(), u"Needs attention"_s);
    EXPECT_EQ(detailValue(u"Status"_s), u"Interrupted \u00B7 Audio kept"_s);
    EXPECT_EQ(text(u"transcriptEmpty"_s), u"The transcript appears after a successful retry."_s);
    click(u"sessionBannerButton"_s);
    // The recording model takes the session up and reports; the page reads it again.
    ASSERT_TRUE(waitUntil([&] { return model->voice().selected() && model->voice().selected()->id == unfinished.id; },
                          std::chrono::seconds(5)));
    // Waits only for the transcribing to end, however it ends. What is checked afterwards is that
    // the page still has its session.
    ASSERT_TRUE(
        waitUntil([&] { return model->voice().phase() != VoiceCaptureModel::Phase::transcribing; }, std::chrono::seconds(10)));
    settle();
    EXPECT_TRUE(detail()->hasSession());
}

// The badge sits on the title's line, beside it: from the first drawn frame,
// not only after the page is loaded again.
TEST_F(SessionPagesTest, TheStatusBadgeSitsBesideTheTitle) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    const VoiceSession unfinished = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    reload();
    // As a person comes to it: the list first, then a session.
    ASSERT_NE(load(u"SessionsPage"_s, {760, 560}), nullptr);
    closePage();
    for (const VoiceSession& session : {saved, unfinished}) {
        ASSERT_NE(openDetail(session), nullptr);
        QQuickItem* title = item(u"sessionTitle"_s);
        QQuickItem* badge = item(u"sessionBadge"_s);
        ASSERT_TRUE(title && badge && badge->isVisible());
        // The rectangle at position 0 is the caret before the first letter, so its top and bottom
        // are those of the first line, even when a long title wraps.
        QRectF firstLine;
        ASSERT_TRUE(QMetaObject::invokeMethod(title, "positionToRectangle", Q_RETURN_ARG(QRectF, firstLine), Q_ARG(int, 0)));
        // Title and badge may sit in different parents, so all three boxes are turned into scene
        // coordinates before they are compared.
        firstLine = title->mapRectToScene(firstLine);
        // Uses the size of the drawn text, not of the item, which may be wider than its words.
        const QRectF textBox = title->mapRectToScene(
            {0, 0, title->property("contentWidth").toDouble(), title->property("contentHeight").toDouble()});
        const QRectF badgeBox = badge->mapRectToScene({0, 0, badge->width(), badge->height()});
        const std::string what = badge->property("text").toString().toStdString();
        EXPECT_GE(badgeBox.left(), textBox.right()) << what << " is drawn over the title";
        EXPECT_GE(badgeBox.top(), firstLine.top()) << what << " is on the title's first line";
        EXPECT_LE(badgeBox.bottom(), firstLine.bottom()) << what << " is on the title's first line";
        closePage();
    }
}

TEST_F(SessionPagesTest, AMissingSessionIsNotFoundAndCannotBeDeleted) {
    localModel();
    reload();
    // Created in memory and never given to the store, so its ID is well formed but no session
    // answers to it.
    VoiceSession missing = VoiceSession::create(QUuid::createUuid().toString(QUuid::WithoutBraces), VoiceSessionMode::record,
                                                VoiceExecution::local, u"r"_s, u"x"_s);
    ASSERT_NE(openDetail(missing), nullptr);
    ASSERT_TRUE(shown(u"sessionNotFound"_s));
    EXPECT_EQ(item(u"sessionNotFoundState"_s)->property("message").toString(), u"This recording session could not be found."_s);
    EXPECT_FALSE(item(u"sessionDelete"_s)->isEnabled());
    click(u"notFoundBack"_s);
    // Going back clears the ID, so the list takes the place of the page that found nothing.
    EXPECT_FALSE(model->sessionDetailID().has_value());
}

TEST_F(SessionPagesTest, DeleteRemovesRowsAndAudioAfterItsConfirmation) {
    localModel();
    const VoiceSession unfinished = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    // Finishes a journal with no audio in it: the folder exists, yet the page must not claim that
    // a recording was kept.
    keepAudio(sessionFolder(unfinished), QUuid::fromString(unfinished.id), 0, u"en"_s);
    reload();
    ASSERT_NE(openDetail(unfinished), nullptr);
    // An empty checkpoint keeps no audio.
    EXPECT_EQ(detailValue(u"Audio"_s), u"No audio kept"_s);
    EXPECT_EQ(item(u"detail:Language"_s), nullptr);
    // With no audio there is nothing to retry, so the banner offers the deletion instead.
    EXPECT_EQ(text(u"sessionBannerButton"_s), u"Delete Session\u2026"_s);
    // A screen reader meets the question as the dialog's name and its
    // message inside it.
    AccessibilityEvents reader;
    // The button only opens the question; nothing is deleted until the second click, on
    // confirmDelete.
    click(u"sessionBannerButton"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"confirmDelete"_s); }));
    settle();
    QAccessibleInterface* message = QAccessible::queryAccessibleInterface(item(u"deleteMessage"_s));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->role(), QAccessible::StaticText);
    EXPECT_TRUE(message->text(QAccessible::Name).startsWith(u"Its transcript and any audio"_s));
    // The message may lie several levels deep, so the walk goes up its parents to the first
    // dialog. Null at the end means that the message is in no dialog.
    QAccessibleInterface* dialog = message->parent();
    while (dialog && dialog->role() != QAccessible::Dialog) dialog = dialog->parent();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(QAccessible::Name), u"Delete this session?"_s);
    click(u"confirmDelete"_s);
    // The page is left once the deletion is done, so the ID going away is the sign that the folder
    // and the store can be checked.
    ASSERT_TRUE(waitUntil([&] { return !model->sessionDetailID().has_value(); }));
    EXPECT_FALSE(QFileInfo::exists(sessionFolder(unfinished)));
    // The store throws for a session it does not have, so this shows that the record is gone and
    // not just the audio.
    EXPECT_THROW(store().voiceSession(unfinished.id), VoiceJournalError);
}

TEST_F(SessionPagesTest, DeletingAWaitingRecordingTakesItOffTheWaitingList) {
    localModel();
    const VoiceSession waiting = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    keepAudio(sessionFolder(waiting), QUuid::fromString(waiting.id), 1.0, u"en"_s);
    // A second waiting session stays untouched and shows that only the deleted one leaves the
    // list.
    const VoiceSession other = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    const PendingTranscriptions list(store().directory());
    // Written before the reload, so the model and the page start from a list that already holds
    // both.
    list.write({waiting.id, other.id});
    reload();
    ASSERT_NE(openDetail(waiting), nullptr);
    click(u"sessionDelete"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"confirmDelete"_s); }));
    settle();
    click(u"confirmDelete"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->sessionDetailID().has_value(); }));
    // Checked in two places: the list on disk keeps the other session, and the model's count drops
    // from 2 to 1 with it.
    EXPECT_EQ(list.read(), QStringList{other.id});
    EXPECT_EQ(model->voice().pendingTranscriptions(), 1);
}

// A recording waiting for the speech model reads the same in the list and on
// its page: one state, one word.
TEST_F(SessionPagesTest, AWaitingRecordingReadsTheSameInTheListAndOnItsPage) {
    localModel();
    const VoiceSession waiting = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    keepAudio(sessionFolder(waiting), QUuid::fromString(waiting.id), 1.0, u"en"_s);
    // The session is interrupted like any unfinished one; being on this list is what makes it a
    // waiting one.
    PendingTranscriptions(store().directory()).write({waiting.id});
    reload();
    model->navigation().setSection(u"sessions"_s);
    ASSERT_NE(load(u"SessionsPage"_s), nullptr);
    const QString row = u"sessionRow:"_s + waiting.id;
    ASSERT_TRUE(waitUntil([&] { return shown(row); }, std::chrono::seconds(5)));
    settle();
    const QString listed = item(row)->property("status").toString();
    EXPECT_EQ(listed, u"Waiting for the speech model"_s);
    click(row);
    ASSERT_EQ(model->sessionDetailIDText(), waiting.id);

    // The sessions page was loaded alone, without the workspace that would change pages, so the
    // click only sets the navigation and the detail is opened here.
    ASSERT_NE(openDetail(waiting), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown(u"sessionBadge"_s); }));
    // Compared with the text read from the row and not with a second literal, so the two places
    // cannot drift apart.
    EXPECT_EQ(item(u"sessionBadge"_s)->property("text").toString(), listed);
}

TEST_F(SessionPagesTest, RefusedDeletesLeaveThePageWithTheirSentence) {
    localModel();
    const VoiceSession unfinished = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    keepAudio(sessionFolder(unfinished), QUuid::fromString(unfinished.id), 2, u"en"_s);
    reload();
    ASSERT_NE(openDetail(unfinished), nullptr);

    // The audio is being recovered elsewhere: its lock is held.
    auto lease = CaptureAudioJournal::acquireRecovery(sessionFolder(unfinished));
    // The page still offers the deletion while the lock is held; the refusal comes only after the
    // person confirms.
    click(u"sessionDelete"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"confirmDelete"_s); }));
    settle();
    click(u"confirmDelete"_s);
    ASSERT_TRUE(waitUntil([&] { return shown(u"sessionFailure"_s); }));
    // Only that there is a sentence is checked here, since its wording belongs to the lock's own
    // error.
    const QString heldSentence = item(u"sessionFailure"_s)->property("message").toString();
    EXPECT_FALSE(heldSentence.isEmpty());
    EXPECT_EQ(model->sessionDetailIDText(), unfinished.id);
    // Let go before the next part, so that the second refusal cannot come from the lock.
    lease->release();

    // Only the library on this computer deletes sessions.
    model->setIsLocal(false);
    // Calls the state directly, past the button and the dialog, so the refusal is shown to be the
    // state's own and not that of a disabled control.
    detail()->deleteSession();
    settle();
    EXPECT_EQ(item(u"sessionFailure"_s)->property("message").toString(),
              u"Only sessions on this computer can be deleted here."_s);
    // After two refusals the session's folder is still there.
    EXPECT_TRUE(QFileInfo::exists(sessionFolder(unfinished)));
    // The sentence stays through later reloads.
    model->setIsLocal(true);
    // A successful read must not wipe the sentence, or the person might never see why nothing was
    // deleted.
    detail()->reload();
    EXPECT_EQ(detail()->message(), u"Only sessions on this computer can be deleted here."_s);
    EXPECT_TRUE(detail()->hasSession());
}

// The session pages read the library beside the window: while another
// program holds a library the window has not opened yet, the window keeps
// turning, and the page shows the session once the other program lets go.
struct HeldPageCase : NamedCase {
    bool detailPage; // else the sessions page
};
// Runs the same check on both pages, since each reads the library for itself.
class PageWhileHeld : public SessionPagesTest, public ::testing::WithParamInterface<HeldPageCase> {};

TEST_P(PageWhileHeld, KeepsTheWindowTurningAndShowsTheSessionOnceTheLibraryIsFree) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    reload();
    // The window lets go of the library, so the other program can take it first and the page has
    // to open it anew.
    store().closeLibrary();
    constexpr int heldTurns = 40;
    HeldLibrary other(libraryFolder());
    // Held for 40 turns and then let go, so the page can finish its read only after the wait.
    ASSERT_TRUE(other.hold(heldTurns));

    model->navigation().setSection(u"sessions"_s);
    if (GetParam().detailPage) {
        model->navigation().setSessionDetailID(saved.id);
        ASSERT_NE(load(u"SessionDetailPage"_s, {760, 900}), nullptr);
        ASSERT_TRUE(waitUntil([&] { return detail()->loaded(); }, std::chrono::seconds(5)));
        // A read made on the window's own thread would stop the turns, and the count would not
        // reach 40.
        EXPECT_GE(other.turns(), heldTurns) << "the window kept turning while the library was held";
        EXPECT_TRUE(detail()->hasSession()) << detail()->message().toStdString();
        EXPECT_EQ(detail()->recordingText(), u"Line 0 of what was said."_s);
        // The session has one item, less than a page, so nothing more is offered.
        EXPECT_FALSE(detail()->moreItems());
    } else {
        ASSERT_NE(load(u"SessionsPage"_s), nullptr);
        ASSERT_TRUE(waitUntil([&] { return shown(u"sessionRow:"_s + saved.id); }, std::chrono::seconds(5)));
        EXPECT_GE(other.turns(), heldTurns) << "the window kept turning while the library was held";
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageWhileHeld,
                         ::testing::Values(HeldPageCase{{"sessionDetail"}, true}, HeldPageCase{{"sessions"}, false}), caseName);

// The pages read on a worker that keeps its one connection: another program
// that takes the library after the window opened it, and holds it past the
// busy time-out, does not stop the detail from reading the session again.
TEST_F(SessionPagesTest, TheDetailReadsAgainWhileAnotherProgramHoldsTheLibraryPastItsTimeOut) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    reload();
    ASSERT_NE(openDetail(saved), nullptr);
    ASSERT_TRUE(detail()->hasSession()) << detail()->message().toStdString();

    HeldLibrary other(libraryFolder());
    // Taken without a number of turns, so it stays held for the whole read; the last line of the
    // test makes sure of that.
    ASSERT_TRUE(other.hold());
    // Set up after the first read, so the signal waited for is that of the second.
    QSignalSpy read(detail(), &SessionDetailState::changed);
    detail()->reload();
    ASSERT_TRUE(waitUntil([&] { return read.count() > 0; }, std::chrono::seconds(5)));
    // The old session could also remain after a failed read, so the empty message is checked with
    // it.
    EXPECT_TRUE(detail()->hasSession()) << detail()->message().toStdString();
    EXPECT_EQ(detail()->message(), QString());
    EXPECT_EQ(detail()->recordingText(), u"Line 0 of what was said."_s);
    EXPECT_TRUE(other.held());
}

TEST_F(SessionPagesTest, TheCloudLibraryReadsNothing) {
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    reload();
    // The session is in the store, but the model no longer stands for the library on this
    // computer, so the page must not look there.
    model->setIsLocal(false);
    ASSERT_NE(openDetail(saved), nullptr);
    ASSERT_TRUE(shown(u"sessionNotFound"_s));
    // Worded differently from the sentence for a session missing from the local library, so a
    // person can tell the two cases apart.
    EXPECT_EQ(item(u"sessionNotFoundState"_s)->property("message").toString(),
              u"This session is no longer in the library on this computer."_s);
    model->setIsLocal(true);
}

// ---- Artefacts ---------------------------------------------------------------------------

class SessionArtefacts : public SessionPagesTest, public ::testing::WithParamInterface<ArtefactAppearance> {};

TEST_P(SessionArtefacts, RenderForAPerson) {
    // Applied before the model and the pages are made, so they are drawn in this appearance from
    // the start.
    GetParam().apply();
    const QLocale before;
    // Fixed so that dates and language names come out the same on every computer.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    localModel();
    const VoiceSession saved = makeSession(VoiceSessionMode::record, 3, VoiceCaptureState::inputClosed, true);
    keepAudio(sessionFolder(saved), QUuid::fromString(saved.id), 65, u"en"_s);
    const VoiceSession waiting = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::interrupted);
    const VoiceSession cancelledOne = makeSession(VoiceSessionMode::record, 0, VoiceCaptureState::cancelled);
    const VoiceSession conversation = makeSession(VoiceSessionMode::talk, 4, VoiceCaptureState::inputClosed);
    const VoiceSession older = makeSession(VoiceSessionMode::record, 1, VoiceCaptureState::inputClosed, true);
    reload();
    const QDateTime now = QDateTime::currentDateTime();
    NotesWindowFixture fixture;
    // The sessions were made moments apart, so the fixture spreads them: ten and thirty minutes
    // ago, a day ago, a day and an hour ago, and nine days ago. That gives the list several day
    // headings.
    fixture.sessionDates = QHash<QString, QDateTime>{{saved.id, now.addSecs(-600)},
                                                     {waiting.id, now.addSecs(-1800)},
                                                     {cancelledOne.id, now.addDays(-1)},
                                                     {conversation.id, now.addDays(-1).addSecs(-3600)},
                                                     {older.id, now.addDays(-9)}};
    ASSERT_NE(load(u"SessionsPage"_s, {760, 560}, fixture), nullptr);
    // Waits for the oldest session, which the list shows last, so the picture is not taken of a
    // half-filled list.
    ASSERT_TRUE(waitUntil([&] { return shown(u"sessionRow:"_s + older.id); }, std::chrono::seconds(5)));
    settle();
    saveArtefact(window, u"library"_s, u"sessions-list"_s, GetParam());

    closePage();
    // Set after the list is drawn and used for the waiting session, which has no journal on disk.
    // The saved one is opened without the fixture and shows its real 65 seconds.
    fixture.sessionAudio = SessionAudioDisplay{65, u"en"_s};
    ASSERT_NE(openDetail(saved), nullptr);
    saveArtefact(window, u"library"_s, u"session-detail-recording"_s, GetParam());
    closePage();
    ASSERT_NE(openDetail(waiting, fixture), nullptr);
    saveArtefact(window, u"library"_s, u"session-detail-unfinished"_s, GetParam());
    closePage();
    ASSERT_NE(openDetail(conversation), nullptr);
    saveArtefact(window, u"library"_s, u"session-detail-conversation"_s, GetParam());
    closePage();
    // Again a session the store never received, for the picture of the page that finds nothing.
    VoiceSession missing = VoiceSession::create(QUuid::createUuid().toString(QUuid::WithoutBraces), VoiceSessionMode::record,
                                                VoiceExecution::local, u"r"_s, u"x"_s);
    ASSERT_NE(openDetail(missing, {}, {760, 560}), nullptr);
    saveArtefact(window, u"library"_s, u"session-detail-not-found"_s, GetParam());
    // Puts back the default that was in force before, for the tests that run after this one.
    QLocale::setDefault(before);
}

INSTANTIATE_TEST_SUITE_P(Appearances, SessionArtefacts, ::testing::ValuesIn(artefactAppearances()),
                         vellora::test::appearanceName);

} // namespace
