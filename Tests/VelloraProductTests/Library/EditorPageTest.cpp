#include "LibraryTestSupport.h"

#include "DrawnPixels.h"

#include "VelloraProduct/Presenters/Library/EditorPageState.h"
#include "VelloraProduct/Presenters/Library/MarkdownStyler.h"
#include "VelloraProduct/Presenters/Library/MarkdownTextController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

class EditorPageTest : public PageFixture {
protected:
    // Opens `body`'s note in the editor with the caret at the body's end.
    void open(const notes::Note& note) {
        model->select(note);
        settle();
    }
    void startEditor(const QString& body) {
        localModel();
        first = store(u"First"_s, body);
        second = store(u"Second"_s, body);
        reload();
        open(first);
        ASSERT_NE(load(u"EditorPage"_s), nullptr);
        settle();
        waitForText();
        focusBody();
    }
    // A long text reaches the view over some turns of the event loop.
    void waitForText() {
        ASSERT_TRUE(waitUntil([&] { return !controller()->loading(); }, std::chrono::seconds(60)));
        settle();
    }
    void focusBody() {
        QQuickItem* edit = item(u"noteBody"_s);
        ASSERT_NE(edit, nullptr);
        edit->forceActiveFocus();
        edit->setProperty("cursorPosition", edit->property("length"));
    }
    QString bodyText() const { return item(u"noteBody"_s)->property("text").toString(); }
    QString draftBody() const { return model->currentDraft() ? model->currentDraft()->body : QString(); }
    MarkdownTextController* controller() const {
        return findByName(root, u"markdownView"_s)->property("controller").value<MarkdownTextController*>();
    }

    notes::Note first, second;
};

TEST_F(EditorPageTest, EachChangeIsOneEditAndUndoWalksBackToTheLoadedText) {
    startEditor(u"# Plan"_s);
    // The library on this computer saves an edit at once, and the keys typed
    // during that save together after it: a revision per key at most, and
    // the newest text stored.
    const qint64 before = model->currentDraft()->base.revision;
    type(u" for Monday"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    EXPECT_LE(model->currentDraft()->base.revision - before, 11);
    bool found = false;
    for (const LibraryNote& stored : LocalNotesStore(libraryFolder()).list())
        if (stored.id == first.id) {
            found = true;
            EXPECT_EQ(stored.body(), u"# Plan for Monday"_s);
        }
    EXPECT_TRUE(found) << "the note is in the file";
    EXPECT_EQ(draftBody(), u"# Plan for Monday"_s);
    QTest::keyClick(window, Qt::Key_Return);
    type(u"- milk"_s);
    EXPECT_EQ(draftBody(), u"# Plan for Monday\n- milk"_s);

    int undos = 0;
    while (bodyText() != u"# Plan"_s && undos < 20) {
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        ++undos;
    }
    EXPECT_EQ(bodyText(), u"# Plan"_s);
    EXPECT_EQ(draftBody(), u"# Plan"_s);
    EXPECT_LE(undos, 6); // typing merged into a few steps
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(bodyText(), u"# Plan"_s); // never past the loaded text

    for (int i = 0; i < undos; ++i) QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bodyText(), u"# Plan for Monday\n- milk"_s);
    EXPECT_EQ(draftBody(), u"# Plan for Monday\n- milk"_s);
}

// The body reads out as the document's plain text while characters that
// read differently (a no-break space, a line separator) come and go.
TEST_F(EditorPageTest, TheBodyReadsOutPlainAsSeparatorsAndNoBreakSpacesComeAndGo) {
    startEditor(u"Plan"_s);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_nobreakspace, Qt::NoModifier, u"\u00a0"_s);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_nobreakspace, Qt::NoModifier, u"\u00a0"_s);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
    type(u"x"_s);
    QTest::keyClick(window, Qt::Key_Return, Qt::ShiftModifier);
    type(u"y"_s);
    EXPECT_EQ(controller()->plainText(), u"Plan x\ny"_s);
    EXPECT_EQ(draftBody(), u"Plan x\ny"_s);
    EXPECT_TRUE(controller()->shows(u"Plan x\ny"_s));

    for (int i = 0; i < 3; ++i) QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(controller()->plainText(), u"Plan "_s);
    QTest::keyClick(window, Qt::Key_Backspace);
    type(u"s"_s);
    EXPECT_EQ(controller()->plainText(), u"Plans"_s);
    EXPECT_EQ(draftBody(), u"Plans"_s);
    EXPECT_EQ(controller()->plainText(), bodyText());
    EXPECT_FALSE(controller()->shows(u"Plan"_s));
}

TEST_F(EditorPageTest, UndoNeverReachesAnotherNoteEvenWithEqualTexts) {
    startEditor(u"same text"_s);
    type(u" A"_s);
    EXPECT_EQ(draftBody(), u"same text A"_s);
    // Back to equal texts: the first note's edit is undone, so both read alike.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(draftBody(), u"same text"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(draftBody(), u"same text A"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);

    open(second);
    focusBody();
    EXPECT_EQ(model->selectionText(), second.id);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(draftBody(), u"same text"_s);
    EXPECT_EQ(model->drafts().at(first.id).body, u"same text"_s);
}

// A note opens at its top, the caret there too, wherever the caret and the
// view were in the note before.
TEST_F(EditorPageTest, ALongNoteOpensAtItsTop) {
    startEditor(u"A paragraph of a long note, typed by hand.\n"_s.repeated(6000));
    QQuickItem* edit = item(u"noteBody"_s);
    QQuickItem* scroll = item(u"noteScroll"_s);
    ASSERT_GT(scroll->property("contentY").toReal(), 0) << "the caret at the end shows the end";

    model->select(second);
    settle();
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 0);
    EXPECT_EQ(scroll->property("contentY").toReal(), 0);
    waitForText();
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 0);
    EXPECT_EQ(scroll->property("contentY").toReal(), 0);
    EXPECT_EQ(bodyText().size(), 6000 * 43);
}

TEST_F(EditorPageTest, ACompositionIsNeitherRestyledNorReplaced) {
    startEditor(u"hello"_s);
    QQuickItem* edit = item(u"noteBody"_s);
    QInputMethodEvent preedit(u"\u3042"_s, {});
    QCoreApplication::sendEvent(edit, &preedit);
    EXPECT_TRUE(edit->property("inputMethodComposing").toBool());
    const int restyles = controller()->restyles();
    // Text and size from outside wait while the input method composes.
    auto drafts = model->drafts();
    model->setDrafts(drafts);
    controller()->setBodySize(18);
    EXPECT_EQ(controller()->restyles(), restyles);
    EXPECT_EQ(bodyText(), u"hello"_s);
    QInputMethodEvent commit;
    commit.setCommitString(u"\u3042"_s);
    QCoreApplication::sendEvent(edit, &commit);
    EXPECT_FALSE(edit->property("inputMethodComposing").toBool());
    EXPECT_EQ(draftBody(), u"hello\u3042"_s);
    EXPECT_EQ(controller()->restyles(), restyles + 1);
}

TEST_F(EditorPageTest, PastedHtmlArrivesPlainAndASizeChangeRestylesOnce) {
    startEditor(u"start "_s);
    auto* mime = new QMimeData;
    mime->setHtml(u"<b>bold</b> “quoted” -- dash"_s);
    mime->setText(u"bold “quoted” -- dash"_s);
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(draftBody(), u"start bold “quoted” -- dash"_s);

    QSignalSpy restyled(controller(), &MarkdownTextController::restyled);
    findByName(root, u"markdownView"_s)->setProperty("fontSize", 18);
    EXPECT_EQ(restyled.count(), 1);
    findByName(root, u"markdownView"_s)->setProperty("fontSize", 18.2); // the same whole size
    EXPECT_EQ(restyled.count(), 1);
}

TEST_F(EditorPageTest, ATrashedNoteIsReadOnlyWithItsBannerAndTwoToolbarItems) {
    localModel();
    first = store(u"Gone"_s, u"body"_s, {}, false, true);
    reload();
    model->navigation().setSection(u"trash"_s);
    open(first);
    ASSERT_NE(load(u"EditorPage"_s), nullptr);
    settle();
    EXPECT_TRUE(shown(u"editorBanner:restore"_s));
    EXPECT_FALSE(item(u"noteTitle"_s)->isEnabled());
    EXPECT_TRUE(item(u"noteBody"_s)->property("readOnly").toBool());
    EXPECT_FALSE(shown(u"pinButton"_s));
    EXPECT_FALSE(shown(u"assistantButton"_s));
    EXPECT_EQ(item(u"trashButton"_s)->property("title").toString(), u"Restore Note"_s);
    EXPECT_EQ(item(u"backButton"_s)->property("title").toString(), u"Back to Trash"_s);
    click(u"editorBannerButton:restore"_s);
    const auto restored = [&] {
        for (const auto& note : model->notes())
            if (note.id == first.id) return !note.isDeleted();
        return false;
    };
    ASSERT_TRUE(waitUntil(restored)) << model->message().toStdString();
    settle();
    EXPECT_TRUE(item(u"noteTitle"_s)->isEnabled());
    EXPECT_EQ(item(u"assistantButton"_s)->property("title").toString(), u"Writing Assistant is not available on this system"_s);
    EXPECT_FALSE(item(u"assistantButton"_s)->isEnabled());
}

// The library on this computer saves each key at once; the field must keep
// the separator the saved form drops, or the second label cannot be typed.
TEST_F(EditorPageTest, TheLabelsFieldKeepsWhatIsTypedUntilItLosesFocus) {
    startEditor(u"body"_s);
    click(u"noteLabels"_s);
    ASSERT_TRUE(item(u"noteLabels"_s)->hasActiveFocus());
    type(u"shopping, weekly"_s);
    EXPECT_EQ(item(u"noteLabels"_s)->property("text").toString(), u"shopping, weekly"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    EXPECT_EQ(model->currentDraft()->base.labels, (QStringList{u"shopping"_s, u"weekly"_s}));

    type(u",  "_s);
    EXPECT_EQ(item(u"noteLabels"_s)->property("text").toString(), u"shopping, weekly,  "_s);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    focusBody();
    settle();
    EXPECT_EQ(item(u"noteLabels"_s)->property("text").toString(), model->currentDraft()->labelsText);
    EXPECT_FALSE(model->currentDraft()->labelsText.endsWith(u' '));
}

// A title is one line, whether pasted, typed with Return or stored with the
// placeholder pasted rich text leaves for an image.
TEST_F(EditorPageTest, ATitleStaysOneLineAndDrawsTheTextBesideAnImagePlaceholder) {
    startEditor(u"body"_s);
    click(u"noteTitle"_s);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(u"Groceries\r\nfor\u2028Monday"_s);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Return);
    type(u"!"_s);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    EXPECT_EQ(model->currentDraft()->base.title, u"Groceries for Monday!"_s);
    EXPECT_EQ(item(u"noteTitle"_s)->property("text").toString(), u"Groceries for Monday!"_s);
    EXPECT_EQ(item(u"noteTitle"_s)->property("lineCount").toInt(), 1);

    first = store(u"\uFFFCHoliday photos"_s, u"body"_s);
    reload();
    open(first);
    settle();
    EXPECT_EQ(item(u"noteTitle"_s)->property("text").toString(), u"Holiday photos"_s);
    EXPECT_FALSE(model->currentDraft()->dirty()) << "showing a title is no edit";
    // Drawn: the title's box holds text-coloured pixels.
    QQuickItem* title = item(u"noteTitle"_s);
    const QRectF box = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
    const QImage image = window->grabWindow();
    const QColor ground = image.pixelColor(box.toRect().topLeft() + QPoint(0, 0));
    int inked = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y)
        for (int x = int(box.left()); x < int(std::min<qreal>(box.right(), box.left() + 200)); ++x)
            if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60) ++inked;
    EXPECT_GT(inked, 100);
}

// A copy from a browser or an office program may offer only HTML: its text
// is what arrives.
TEST_F(EditorPageTest, AClipboardOfferingOnlyHtmlPastesItsText) {
    startEditor(u"start "_s);
    auto* mime = new QMimeData;
    mime->setHtml(u"<p><b>Buy</b> milk &amp; <i>bread</i></p>"_s);
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bodyText(), u"start Buy milk & bread"_s);
    EXPECT_EQ(draftBody(), u"start Buy milk & bread"_s);
}

// The find bar over the body: Ctrl+F opens it, each letter searches, the
// status says where the match stands or that there is none; Return, F3 and
// Ctrl+G step on, with Shift back, wrapping round; Escape lets go of the
// match and gives the keyboard back to the text.
TEST_F(EditorPageTest, TheFindBarCountsStepsBothWaysAndEscapeLetsGoOfTheMatch) {
    startEditor(u"Milk, tea, more milk and milk again"_s);
    QQuickItem* edit = item(u"noteBody"_s);
    auto selection = [&] { return std::pair(edit->property("selectionStart").toInt(), edit->property("selectionEnd").toInt()); };
    auto status = [&] { return item(u"findStatus"_s)->property("text").toString(); };
    edit->setProperty("cursorPosition", 0);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(shown(u"findField"_s));
    ASSERT_TRUE(item(u"findField"_s)->hasActiveFocus());
    EXPECT_FALSE(shown(u"findStatus"_s)) << "nothing is said before a search";
    type(u"milk"_s);
    EXPECT_EQ(selection(), std::pair(0, 4));
    EXPECT_EQ(status(), u"1 of 3"_s);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int start;
        const char* status;
    } steps[] = {
        {Qt::Key_Return, {}, 16, "2 of 3"},
        {Qt::Key_F3, {}, 25, "3 of 3"},
        {Qt::Key_Return, {}, 0, "1 of 3"},
        {Qt::Key_Return, Qt::ShiftModifier, 25, "3 of 3"},
        {Qt::Key_F3, Qt::ShiftModifier, 16, "2 of 3"},
        {Qt::Key_G, Qt::ControlModifier, 25, "3 of 3"},
    };
    for (const auto& step : steps) {
        QTest::keyClick(window, step.key, step.modifiers);
        EXPECT_EQ(selection(), std::pair(step.start, step.start + 4)) << step.status;
        EXPECT_EQ(status(), QString::fromLatin1(step.status));
    }

    type(u"s"_s);
    EXPECT_EQ(status(), u"No matches"_s);
    EXPECT_TRUE(item(u"findField"_s)->property("invalid").toBool());
    EXPECT_EQ(selection().first, selection().second) << "no match leaves nothing selected";
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(status(), u"3 of 3"_s);
    EXPECT_EQ(selection(), std::pair(25, 29));

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(shown(u"findBar"_s));
    EXPECT_TRUE(edit->hasActiveFocus());
    EXPECT_EQ(selection(), std::pair(29, 29)) << "the caret stays at the match's end";
    type(u"!"_s);
    EXPECT_EQ(bodyText(), u"Milk, tea, more milk and milk! again"_s) << "typing replaces no match";
    QTest::keyClick(window, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::pair(25, 29)) << "F3 in the text finds the last query again";
}

// Pasted rich text leaves U+FFFC for an image: the note keeps the text
// around it, in the title and in the body alike.
struct PlaceholderPaste : NamedCase {
    QString field;
};

class PastedPlaceholderTest : public EditorPageTest, public ::testing::WithParamInterface<PlaceholderPaste> {};

TEST_P(PastedPlaceholderTest, ArrivesWithoutTheImagePlaceholder) {
    startEditor(u""_s);
    click(GetParam().field);
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(u"Holiday \uFFFC photos\uFFFC"_s);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !model->currentDraft()->dirty(); }));
    const notes::Note saved = model->currentDraft()->base;
    EXPECT_EQ(GetParam().field == u"noteTitle"_s ? saved.title : saved.bodyMarkdown, u"Holiday  photos"_s);
    EXPECT_EQ(item(GetParam().field)->property("text").toString(), u"Holiday  photos"_s);
}

INSTANTIATE_TEST_SUITE_P(Fields, PastedPlaceholderTest,
                         ::testing::Values(PlaceholderPaste{{"title"}, u"noteTitle"_s},
                                           PlaceholderPaste{{"body"}, u"noteBody"_s}),
                         caseName);

// Stored text from elsewhere keeps its placeholder, and its line is drawn.
TEST_F(EditorPageTest, ABodyLineHoldingAnImagePlaceholderIsDrawn) {
    startEditor(u"Holiday \uFFFC photos from the coast"_s);
    EXPECT_EQ(bodyText(), u"Holiday \uFFFC photos from the coast"_s);
    EXPECT_FALSE(model->currentDraft()->dirty()) << "showing the text is no edit";
    QQuickItem* body = item(u"noteBody"_s);
    const QRect line = body->mapRectToScene(QRectF(0, 0, body->width(), 24)).toRect();
    const QImage image = window->grabWindow();
    const QColor ground = image.pixelColor(line.topLeft());
    int inked = 0;
    for (int y = line.top(); y < line.bottom(); ++y)
        for (int x = line.left(); x < line.right(); ++x)
            if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60) ++inked;
    EXPECT_GT(inked, 200);
}

// A long paste that takes the text past the styler's limit replaces the
// document in one edit; it still lands where the selection was, leaves the
// caret after it and undoes in one step.
TEST_F(EditorPageTest, ALongPasteLandsAtTheSelectionAndUndoesInOneStep) {
    startEditor(u"# Start\nthe end"_s);
    QQuickItem* edit = item(u"noteBody"_s);
    QMetaObject::invokeMethod(edit, "select", Q_ARG(int, 8), Q_ARG(int, 11)); // "the"
    const QString pasted = u"- pasted **line**\n"_s.repeated(MarkdownStyler::limit / 18 + 1);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    waitForText();
    const QString expected = u"# Start\n"_s + pasted + u" end"_s;
    EXPECT_EQ(bodyText(), expected);
    EXPECT_EQ(draftBody(), expected);
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 8 + pasted.size());
    type(u"!"_s);
    EXPECT_EQ(draftBody(), u"# Start\n"_s + pasted + u"! end"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(draftBody(), u"# Start\nthe end"_s);
    EXPECT_EQ(bodyText(), u"# Start\nthe end"_s);
    // Redone, the paste and the key read as they did, to the letter.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(bodyText(), u"# Start\n"_s + pasted + u"! end"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(draftBody(), u"# Start\nthe end"_s);

    // Line ends written as carriage returns become the document's line
    // ends, in the note as in the view.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(u"\rold line"_s.repeated(MarkdownStyler::limit / 9 + 1));
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    waitForText();
    const QString lines = u"# Start\nthe end"_s + u"\nold line"_s.repeated(MarkdownStyler::limit / 9 + 1);
    EXPECT_EQ(bodyText(), lines);
    EXPECT_EQ(draftBody(), lines);
    type(u"!"_s);
    EXPECT_EQ(draftBody(), lines + u"!"_s);
}

// While a long note comes in, a key at its top is typed at once; the rest
// of the note follows it.
TEST_F(EditorPageTest, ALongNoteTakesAKeyAtItsTopWhileTheRestComesIn) {
    // Long enough to come in pieces, short of the window.
    const QString body = u"A line of a long note, typed by hand.\n"_s.repeated(12000);
    localModel();
    first = store(u"First"_s, u"short"_s);
    second = store(u"Second"_s, body);
    reload();
    open(first);
    ASSERT_NE(load(u"EditorPage"_s), nullptr);
    settle();
    model->select(second);
    ASSERT_TRUE(controller()->loading());
    focusBody();
    item(u"noteBody"_s)->setProperty("cursorPosition", 0);
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_TRUE(controller()->loading());
    EXPECT_TRUE(bodyText().startsWith(u"xA line"_s));
    EXPECT_EQ(draftBody(), u"x"_s + body);
    waitForText();
    EXPECT_EQ(bodyText(), u"x"_s + body);
    EXPECT_EQ(draftBody(), u"x"_s + body);
}

// A paste past the styler's limit reaches the view in pieces while the
// window goes on drawing; the keys typed meanwhile land after it, and the
// note is stored to the letter.
TEST_F(EditorPageTest, ABigPasteKeepsTheWindowDrawingAndIsSavedWithTheKeysTypedDuringIt) {
    startEditor(u"Before\nafter"_s);
    QQuickItem* edit = item(u"noteBody"_s);
    edit->setProperty("cursorPosition", 7);
    QString pasted;
    for (int line = 0; pasted.size() <= MarkdownStyler::limit; ++line)
        pasted += u"Line %1 of a long paste, with **bold** words and a caf\u00e9\r\n"_s.arg(line);
    QGuiApplication::clipboard()->setText(pasted);
    QString shown = pasted;
    shown.replace(u"\r\n"_s, u"\n"_s);
    const QString expected = u"Before\n"_s + shown + u"!?after"_s;

    // Frames drawn from the paste key until the view holds the whole text.
    int frames = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (edit->property("length").toInt() < expected.size() - 2) ++frames;
    });
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    type(u"!?"_s);
    ASSERT_TRUE(waitUntil([&] { return edit->property("length").toInt() >= expected.size() - 2; }, std::chrono::seconds(60)));
    EXPECT_GE(frames, 2) << "the window drew while the text came in";
    waitForText();

    EXPECT_EQ(bodyText(), expected);
    EXPECT_EQ(edit->property("cursorPosition").toInt(), 7 + shown.size() + 2);
    ASSERT_TRUE(waitUntil([&] { return draftBody() == expected && !model->currentDraft()->dirty(); }, std::chrono::seconds(30)));
    bool found = false;
    for (const LibraryNote& stored : LocalNotesStore(libraryFolder()).list())
        if (stored.id == first.id) {
            found = true;
            EXPECT_TRUE(stored.body() == expected) << "the stored body is the text shown";
        }
    EXPECT_TRUE(found);
}

// ---- A long note through a window of its text ----------------------------------

// Past the window's threshold the view holds a window of the note. Numbered
// lines with multi-byte text end in an emoji, so that a piece lost, doubled
// or split at a window's edge shows in the whole text.
class WindowedEditorTest : public EditorPageTest {
protected:
    static QString longBody() {
        QString body;
        for (int line = 0; body.size() <= MarkdownTextController::windowedFrom; ++line)
            body += u"%1 caf\u00e9 \u2713 **word** \U0001F600\n"_s.arg(line, 7, 10, QChar(u'0'));
        return body;
    }
    void SetUp() override {
        EditorPageTest::SetUp();
        body = longBody();
        startEditor(body);
        edit = item(u"noteBody"_s);
        ASSERT_TRUE(controller()->windowed());
        ASSERT_LT(bodyText().size(), body.size() / 10);
    }
    // Text committed by an input method, as multi-byte text arrives.
    void commit(const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(edit, &event);
    }
    // Text positions of the view's caret and selection.
    int caret() const { return controller()->windowFrom() + edit->property("cursorPosition").toInt(); }
    int selectionStart() const { return controller()->windowFrom() + edit->property("selectionStart").toInt(); }
    int selectionEnd() const { return controller()->windowFrom() + edit->property("selectionEnd").toInt(); }
    // The whole text is the draft's and, once saved, the stored note's.
    void expectSaved(const QString& expected) {
        EXPECT_TRUE(controller()->plainText() == expected);
        ASSERT_TRUE(
            waitUntil([&] { return draftBody() == expected && !model->currentDraft()->dirty(); }, std::chrono::seconds(60)));
        bool found = false;
        for (const LibraryNote& stored : LocalNotesStore(libraryFolder()).list())
            if (stored.id == first.id) {
                found = true;
                EXPECT_TRUE(stored.body() == expected) << "the stored body is the whole text";
            }
        EXPECT_TRUE(found);
    }

    QString body;
    QQuickItem* edit = nullptr;
};

TEST_F(WindowedEditorTest, EditsAtBothEndsAreSavedWithTheWholeText) {
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caret(), body.size());
    EXPECT_EQ(controller()->windowAfter(), 0);
    type(u"END"_s);
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(controller()->windowFrom(), 0);
    EXPECT_EQ(caret(), 0);
    commit(u"\u00e9"_s);
    type(u"START"_s);
    expectSaved(u"\u00e9START"_s + body + u"END"_s);
}

// A key at a window's edge reaches the text beyond it: the window moves
// before the key reaches the view.
TEST_F(WindowedEditorTest, KeysAtTheWindowsEdgesReachTheTextBeyondThem) {
    QString expected = body;
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    const int end = controller()->windowFrom() + edit->property("length").toInt();
    ASSERT_EQ(expected[end - 1], u'\n') << "the window ends at a line's end";
    edit->setProperty("cursorPosition", edit->property("length"));
    QTest::keyClick(window, Qt::Key_Delete);
    expected.remove(end, 1);
    EXPECT_TRUE(controller()->plainText() == expected);
    commit(u"\u00e9"_s);
    type(u"x"_s);
    expected.insert(end, u"\u00e9x"_s);
    for (int i = 0; i < 3; ++i) QTest::keyClick(window, Qt::Key_Backspace);
    expected.remove(end - 1, 3);
    EXPECT_TRUE(controller()->plainText() == expected);

    // At the start of a window further on, Left steps over the line end
    // and Backspace takes the whole emoji before it.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    const int start = controller()->windowFrom();
    ASSERT_GT(start, 0);
    edit->setProperty("cursorPosition", 0);
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_EQ(caret(), start - 1);
    QTest::keyClick(window, Qt::Key_Backspace);
    ASSERT_EQ(expected.mid(start - 3, 2), u"\U0001F600"_s);
    expected.remove(start - 3, 2);
    expectSaved(expected);
}

TEST_F(WindowedEditorTest, UndoAndRedoReachEditsOutsideTheWindow) {
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    type(u"tail"_s);
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    type(u"head"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(controller()->plainText() == body);
    EXPECT_EQ(caret(), body.size()) << "the caret where the undone edit was";
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectSaved(u"head"_s + body + u"tail"_s);
}

// A selection made across the window's edge is kept as the window moves
// and replaced whole.
TEST_F(WindowedEditorTest, ASelectionAcrossTheWindowsEdgeIsReplacedWhole) {
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    const int end = controller()->windowFrom() + edit->property("length").toInt();
    const int from = int(body.indexOf(u"0000010 "_s));
    edit->setProperty("cursorPosition", from);
    for (int i = 0; i < 20'000 && selectionEnd() <= end + 100; ++i) QTest::keyClick(window, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_GT(selectionEnd(), end + 100);
    ASSERT_EQ(selectionStart(), from);
    const int to = selectionEnd();
    type(u"Z"_s);
    expectSaved(body.first(from) + u"Z"_s + body.sliced(to));
}

TEST_F(WindowedEditorTest, SelectAllCopiesAndReplacesTheWholeText) {
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == body);
    type(u"x"_s);
    EXPECT_EQ(draftBody(), u"x"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    expectSaved(body);
    // Any other key ends the whole selection: a key then types at the caret.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Right);
    type(u"!"_s);
    EXPECT_EQ(controller()->plainText().size(), body.size() + 1);
}

// A selection to either end of the text longer than the window keeps is
// held whole: copied, cut, typed over and undone as it was made.
TEST_F(WindowedEditorTest, ASelectionToEitherEndLongerThanTheWindowKeepsIsHeldWhole) {
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    const int from = int(body.indexOf(u"0000100 "_s));
    edit->setProperty("cursorPosition", from);
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_GT(body.size() - from, MarkdownTextController::selectionReach);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == body.sliced(from)) << "Copy takes all of the selection";
    type(u"Z"_s);
    EXPECT_TRUE(controller()->plainText() == body.first(from) + u"Z"_s);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(controller()->plainText() == body);

    // From near the end to the start, cut.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    const int to = int(body.lastIndexOf(u'\n', body.size() - 2)) + 1;
    edit->setProperty("cursorPosition", to - controller()->windowFrom());
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == body.first(to)) << "Cut takes all of the selection";
    EXPECT_EQ(caret(), 0);
    expectSaved(body.sliced(to));
}

TEST_F(WindowedEditorTest, FindReachesTheWholeText) {
    const QString last = u"%1 caf"_s.arg(int(body.count(u'\n')) - 1, 7, 10, QChar(u'0'));
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    type(last);
    EXPECT_EQ(selectionStart(), body.lastIndexOf(last));
    EXPECT_EQ(selectionEnd(), body.lastIndexOf(last) + last.size());
    EXPECT_EQ(item(u"findStatus"_s)->property("text").toString(), u"1 of 1"_s);
}

// Scrolled by the bar, the window follows the part shown, to the end.
TEST_F(WindowedEditorTest, TheWindowFollowsTheScrollToTheEnd) {
    auto* flick = item(u"noteScroll"_s);
    QTest::keyClick(window, Qt::Key_Home, Qt::ControlModifier);
    flick->setProperty("contentY", flick->property("contentHeight").toDouble() / 2);
    ASSERT_TRUE(waitUntil([&] { return controller()->windowFrom() > body.size() / 4; }));
    EXPECT_GT(controller()->windowAfter(), 0);
    for (int i = 0; i < 100 && controller()->windowAfter() > 0; ++i) {
        flick->setProperty("contentY", flick->property("contentHeight").toDouble() - flick->height());
        settle();
    }
    EXPECT_EQ(controller()->windowAfter(), 0);
    EXPECT_TRUE(body.endsWith(bodyText()));
    type(u"!"_s);
    EXPECT_EQ(controller()->plainText().size(), body.size() + 1);
}

// A long paste into a short note takes it past the threshold: in one step,
// undone in one step.
TEST_F(EditorPageTest, APasteThatMakesANoteLongShowsItThroughAWindow) {
    startEditor(u"Before\nafter"_s);
    item(u"noteBody"_s)->setProperty("cursorPosition", 7);
    const QString pasted = u"a pasted line \u2713\n"_s.repeated(MarkdownTextController::windowedFrom / 16 + 1);
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(controller()->windowed());
    EXPECT_FALSE(controller()->loading());
    type(u"!"_s);
    const QString expected = u"Before\n"_s + pasted + u"!after"_s;
    EXPECT_TRUE(controller()->plainText() == expected);
    ASSERT_TRUE(waitUntil([&] { return draftBody() == expected; }, std::chrono::seconds(60)));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(controller()->plainText(), u"Before\nafter"_s);
    EXPECT_EQ(bodyText(), u"Before\nafter"_s);
    ASSERT_TRUE(waitUntil([&] { return draftBody() == u"Before\nafter"_s; }, std::chrono::seconds(60)));
}

// ---- Artefacts ---------------------------------------------------------------

class EditorArtefacts : public EditorPageTest, public ::testing::WithParamInterface<ArtefactAppearance> {};

TEST_P(EditorArtefacts, RenderForAPerson) {
    GetParam().apply();
    localModel();
    first = store(u"Weekly plan"_s,
                  u"# Heading one\n## Heading two\n### Heading three\nPlain text with **bold**, *italic* and `code`.\n"
                  "- a list item that is long enough to wrap onto a second line in the reading column of the editor\n"
                  "- [x] a ticked task\n- [ ] an open task\n1. numbered\n> a quoted line"_s,
                  {u"Work"_s, u"Plans"_s});
    reload();
    open(first);
    auto drafts = model->drafts();
    drafts[first.id].generation += 1;
    drafts[first.id].status = u"Not saved \u2014 The library could not be written."_s;
    model->setDrafts(drafts);
    ASSERT_NE(load(u"EditorPage"_s, {820, 640}), nullptr);
    settle();
    saveArtefact(window, u"library"_s, u"editor-markdown"_s, GetParam());
    focusBody();
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    type(u"heading"_s);
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    saveArtefact(window, u"library"_s, u"editor-find"_s, GetParam());
    // The found match, selected, reads on its selection colour.
    QQuickItem* body = item(u"noteBody"_s);
    ASSERT_LT(body->property("selectionStart").toInt(), body->property("selectionEnd").toInt());
    QRectF start, end;
    QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, start),
                              Q_ARG(int, body->property("selectionStart").toInt()));
    QMetaObject::invokeMethod(body, "positionToRectangle", Q_RETURN_ARG(QRectF, end),
                              Q_ARG(int, body->property("selectionEnd").toInt()));
    const QRect match = body->mapRectToScene(QRectF(start.topLeft(), QPointF(end.left(), start.bottom()))).toAlignedRect();
    const DrawnContrast drawn = drawnContrast(renderedWindow(window).convertToFormat(QImage::Format_RGB32), match);
    EXPECT_GE(drawn.ratio, 4.5) << drawn.ink.name().toStdString() << " on " << drawn.background.name().toStdString();
    type(u"x"_s);
    settle();
    saveArtefact(window, u"library"_s, u"editor-find-no-match"_s, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, EditorArtefacts, ::testing::ValuesIn(artefactAppearances()), vellora::test::appearanceName);

} // namespace
