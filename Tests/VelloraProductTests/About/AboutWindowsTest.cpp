/*
 * Tests the About and Acknowledgements windows and the lines of text they show. The version line
 * and the date line are checked as plain values. The window tests share a fixture that puts real
 * windows over a main window, drives them largely with key presses, and keeps the notices, their
 * manifest and the saved frames in a temporary folder. Whether the notices and the manifest agree
 * decides between the text and the message that it is missing. Links that are opened land in a
 * list. The last test runs once for each appearance and saves pictures.
 */
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Presenters/About/AboutWindows.h"
#include "VelloraProduct/Presenters/About/AcknowledgementsContent.h"
#include "VelloraSupport/Sha256.h"
#include "Support/Artefacts.h"
#include "Support/QmlTestSupport.h"
#include "Support/QmlWindowFixture.h"
#include "Support/TestCases.h"
#include "Support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vellora {
namespace {

using namespace std::chrono_literals;

// An invalid QVariant, written {} by the callers, leaves its key out, while a null QString is
// still a valid variant and goes in as empty text. That is how the cases tell a missing entry from
// an empty one.
QVariantMap versionInfo(const QVariant& shortVersion, const QVariant& buildNumber) {
    QVariantMap info;
    if (shortVersion.isValid()) info.insert(QStringLiteral("CFBundleShortVersionString"), shortVersion);
    if (buildNumber.isValid()) info.insert(QStringLiteral("CFBundleVersion"), buildNumber);
    return info;
}

struct VersionCase : test::NamedCase {
    QVariantMap info;
    const char* line;
};
class AboutVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(AboutVersion, ReadsTheVersionTexts) {
    EXPECT_EQ(ProductAboutVersion(GetParam().info).versionLine(), QString::fromUtf8(GetParam().line));
}

// The build number appears only as non-empty text: "34" gives (34), the number 34 gives nothing.
// Without a short version the whole line turns to unavailable, even if there is a build number.
INSTANTIATE_TEST_SUITE_P(
    Lists, AboutVersion,
    testing::Values(
        VersionCase{{"versionAndBuild"}, versionInfo(QStringLiteral("1.2"), QStringLiteral("34")), "Version 1.2 (34)"},
        VersionCase{{"emptyBuild"}, versionInfo(QStringLiteral("1.2"), QString()), "Version 1.2"},
        VersionCase{{"buildNotText"}, versionInfo(QStringLiteral("1.2"), 34), "Version 1.2"},
        VersionCase{{"noShortVersion"}, versionInfo({}, QStringLiteral("34")), "Version unavailable"},
        VersionCase{{"emptyShortVersion"}, versionInfo(QString(), QStringLiteral("34")), "Version unavailable"}),
    test::caseName);

// Only the date differs between the documents made here.
AcknowledgementsDocument documentOf(const char* updated) {
    return {QStringLiteral("notices"), QString::fromLatin1(updated), QString(64, QLatin1Char('0')), 7};
}
ProductAboutVersion version12() { return ProductAboutVersion(versionInfo(QStringLiteral("1.2"), QStringLiteral("34"))); }

TEST(AcknowledgementsLine, LongDateInUtcThenTheProduct) {
    const AcknowledgementsContent content(documentOf("2025-01-31"), version12());
    EXPECT_EQ(content.lastUpdatedLine(QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Last updated January 31, 2025 · Vellora 1.2 (34)"));
    // West of UTC the day stays.
    const QByteArray zone = qgetenv("TZ");
    // Midnight UTC on January 31 is 16:00 on January 30 in Los Angeles, so a line that converted
    // to local time would show the wrong day.
    qputenv("TZ", "America/Los_Angeles");
    // Makes the C library read TZ again. The same is needed after the variable is put back.
    tzset();
    EXPECT_EQ(content.lastUpdatedLine(QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Last updated January 31, 2025 · Vellora 1.2 (34)"));
    // A null array means TZ was not set at all, which is not the same as set to empty, so it is
    // removed again instead of being written.
    zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
    tzset();
    // Without a version only the product's name follows the date.
    EXPECT_EQ(AcknowledgementsContent(documentOf("2025-01-31"), ProductAboutVersion())
                  .lastUpdatedLine(QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Last updated January 31, 2025 · Vellora"));
    // Without a document the date goes, and the separator with it.
    EXPECT_EQ(AcknowledgementsContent(std::nullopt, version12()).lastUpdatedLine(QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Vellora 1.2 (34)"));
}

// The find test counts on this shape: "zlib" stands at offset 0 and once more in each numbered
// line. The 300 lines make the text long enough to scroll by a page.
const QByteArray notices = [] {
    QByteArray text = "zlib: permission is granted to anyone.\n";
    for (int i = 0; i < 300; ++i) text += "Line " + QByteArray::number(i) + " of the notices, with zlib named again.\n";
    return text;
}();

// The windows over a main window, with notices in an installation folder
// and frames saved in a store of the test's own; a QML warning of theirs
// fails the test.
struct AboutWindowsFixture : testing::Test {
    // Declared before the store, which takes its path from this folder while the members are
    // built. Members are destroyed in reverse order, so the folder also outlives this member's
    // hold on the store.
    QTemporaryDir folder;
    test::QmlWindowFixture qml;
    std::unique_ptr<QQuickWindow> main = std::make_unique<QQuickWindow>();
    std::shared_ptr<UserDefaults> defaults{UserDefaults::atPath(folder.filePath(QStringLiteral("defaults.json")))};
    std::vector<QUrl> opened;
    std::unique_ptr<ProductAboutWindows> windows;

    void SetUp() override {
        writeNotices(notices);
        main->resize(1000, 700);
        main->setPosition(100, 100);
        main->show();
        windows = make();
    }
    void TearDown() override {
        // The windows go first, because they were given the engine of the QML fixture and
        // functions that use this object.
        windows.reset();
        qml.closeWindow();
    }
    // Each call builds a new set of windows over the same main window, folder and store, so a
    // second call acts like a later start of the program that finds what the first one saved.
    std::unique_ptr<ProductAboutWindows> make(const QString& shortVersion = QStringLiteral("1.2"),
                                              const QString& buildNumber = QStringLiteral("34")) {
        return std::make_unique<ProductAboutWindows>(
            QStringLiteral("Vellora"),
            ProductAboutWindows::Bundle{versionInfo(shortVersion, buildNumber), folder.path(),
                                        QUrl::fromLocalFile(test::sourcePath(QStringLiteral("packaging/vellora.svg")))},
            QStringLiteral("VelloraAcknowledgements"),
            ProductAboutWindows::Environment{&qml.engine(), [this] { return main.get(); }, defaults,
                                             [this](const QUrl& url) { opened.push_back(url); }});
    }
    // With matchingManifest false only the text is replaced. The manifest of an earlier call
    // stays, and its digest and size no longer fit the text, so such a call needs a matching one
    // before it.
    void writeNotices(const QByteArray& text, bool matchingManifest = true) {
        QDir().mkpath(folder.filePath(QStringLiteral("Licenses")));
        QFile n(folder.filePath(QStringLiteral("Licenses/NOTICES.txt")));
        ASSERT_TRUE(n.open(QIODevice::WriteOnly));
        n.write(text);
        if (!matchingManifest) return;
        Sha256 digest;
        digest.add(text);
        QFile m(folder.filePath(QStringLiteral("Licenses/manifest.json")));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("{\"schema_version\":1,\"updated\":\"2025-01-31\",\"notices_sha256\":\"" + digest.peekHex().toLatin1()
                + "\",\"notices_bytes\":" + QByteArray::number(text.size()) + "}");
    }
    // Gives null when there is no such item, which the tests use to check that a part of the
    // window is absent.
    static QQuickItem* item(QQuickWindow* window, const char* name) {
        return qobject_cast<QQuickItem*>(test::findByName(window, QString::fromLatin1(name)));
    }
    // Key presses are sent only after this, since a window that is not yet active may have no item
    // with the keyboard focus.
    static void activate(QQuickWindow* window) {
        window->requestActivate();
        ASSERT_TRUE(test::waitUntil([&] { return window->isExposed() && window->isActive(); }));
    }
    // Goes the way a person would, by pressing Return in the About window. The result may be null,
    // so callers check it before use.
    QQuickWindow* openAcknowledgements() {
        windows->showAbout();
        QQuickWindow* about = windows->aboutWindow();
        activate(about);
        QTest::keyClick(about, Qt::Key_Return);
        QQuickWindow* acknowledgements = windows->acknowledgementsWindow();
        if (acknowledgements) activate(acknowledgements);
        return acknowledgements;
    }
};

TEST_F(AboutWindowsFixture, AboutShowsOneWindowOverTheMainWindowAndReturnOpensTheNotices) {
    windows->showAbout();
    QQuickWindow* about = windows->aboutWindow();
    ASSERT_NE(about, nullptr);
    windows->showAbout();
    // The same pointer shows that a second request reuses the window. It is also still valid after
    // closing, which only hides the window.
    EXPECT_EQ(windows->aboutWindow(), about);
    EXPECT_EQ(about->transientParent(), main.get());
    EXPECT_EQ(about->size(), QSize(400, 400));
    EXPECT_EQ(about->frameGeometry().center(), main->frameGeometry().center());
    EXPECT_EQ(item(about, "aboutVersion")->property("text").toString(), QStringLiteral("Version 1.2 (34)"));
    activate(about);
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
    const QPoint position = about->position();
    windows->showAbout();
    EXPECT_EQ(windows->aboutWindow(), about);
    // Opening again keeps the place the window had, without centring it anew.
    EXPECT_EQ(about->position(), position);
    activate(about);
    QTest::keyClick(about, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(about->isVisible());

    QQuickWindow* acknowledgements = openAcknowledgements();
    ASSERT_NE(acknowledgements, nullptr);
    EXPECT_EQ(acknowledgements->title(), QStringLiteral("Acknowledgements"));
    // Compares the whole text as bytes, so a lost or altered character anywhere in the notices
    // fails.
    EXPECT_EQ(item(acknowledgements, "noticesText")->property("text").toString().toUtf8(), notices);
    auto* maker = item(windows->aboutWindow(), "makerLink");
    ASSERT_NE(maker, nullptr);
    // Sends the signal directly, so the test needs no mouse position for the link.
    QMetaObject::invokeMethod(maker, "clicked");
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://vellora.app"))});
}

TEST_F(AboutWindowsFixture, NoticesKeysFindPageAndClose) {
    QQuickWindow* window = openAcknowledgements();
    ASSERT_NE(window, nullptr);
    QQuickItem* text = item(window, "noticesText");
    ASSERT_TRUE(test::waitUntil([&] { return window->activeFocusItem() == text; })) << "the notices take the keyboard";

    // The scroller's content item is what moves, and its contentY is the distance scrolled from
    // the top.
    QObject* flick = item(window, "noticesScroller")->property("contentItem").value<QObject*>();
    ASSERT_NE(flick, nullptr);
    const auto offset = [&] { return flick->property("contentY").toReal(); };
    QTest::keyClick(window, Qt::Key_Space);
    const qreal paged = offset();
    EXPECT_GT(paged, 100);
    QTest::keyClick(window, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(offset(), 0);
    QTest::keyClick(window, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(offset(), 0) << "Alt+Space is an ordinary key";

    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(item(window, "findBar")->isVisible());
    // The letters are typed right after Ctrl+F, so this also shows that the find field has taken
    // the keyboard.
    for (const char key : {'z', 'l', 'i', 'b'}) QTest::keyClick(window, key);
    EXPECT_EQ(text->property("selectionStart").toInt(), 0);
    EXPECT_EQ(text->property("selectedText").toString(), QStringLiteral("zlib"));
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    const int second = text->property("selectionStart").toInt();
    // The search starts at 1 to pass over the match at 0. The first line has 39 bytes with its
    // line break and "zlib" stands 28 into the next, so the second match is at 67. The text is
    // plain ASCII, so byte and character offsets agree.
    EXPECT_EQ(second, notices.indexOf("zlib", 1));
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text->property("selectionStart").toInt(), 0);
    EXPECT_TRUE(text->property("readOnly").toBool());

    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text->property("selectionStart").toInt(), 0) << "Shift+Ctrl+F is not taken";
    // The find bar was opened above and the test has not closed it, yet a single Esc closes the
    // window.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    windows->showAcknowledgements();
    activate(window);
    // Waits for the focus to be back in the notices, so the next Esc is handled from there and not
    // from the find field.
    ASSERT_TRUE(test::waitUntil([&] { return window->activeFocusItem() == item(window, "noticesText"); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Esc in the notices closes the window";
}

TEST_F(AboutWindowsFixture, NoticesChangedWhileClosedShowNoticesMissing) {
    QQuickWindow* window = openAcknowledgements();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(item(window, "noticesMissing"), nullptr);
    window->close();
    // Changed while the window is closed, so the next opening must check the files again and not
    // show the text it had.
    writeNotices(notices + "changed", false);
    windows->showAcknowledgements();
    ASSERT_TRUE(test::waitUntil([&] { return item(window, "noticesMissing") != nullptr; }));
    EXPECT_EQ(item(window, "noticesMissing")->property("message").toString(),
              QStringLiteral("This copy of Vellora is missing its notices file. They are also at vellora.app/acknowledgements."));
    // The manifest is still there with its date, but as the notices do not match it the line falls
    // back to the product alone.
    EXPECT_EQ(item(window, "lastUpdatedLine")->property("text").toString(), QStringLiteral("Vellora 1.2 (34)"));
    EXPECT_NE(item(window, "webLink"), nullptr);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(item(window, "findBar")->isVisible()) << "no notices, no find";
}

TEST_F(AboutWindowsFixture, TheSavedFrameReturnsAndTheFooterStacksWhenNarrow) {
    QQuickWindow* window = openAcknowledgements();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(item(window, "footer")->property("stacked").toBool());
    // Smaller than before and away from the place the window opened at, so finding this frame
    // again cannot be chance.
    window->setGeometry(QRect(40, 60, 560, 420));
    ASSERT_TRUE(test::waitUntil([&] { return window->geometry() == QRect(40, 60, 560, 420); }));
    // Gives events still queued after the resize a turn before the windows are destroyed.
    test::runEventsFor(0ms);
    // Cleared before make() runs, because a plain assignment would build the new windows while the
    // old ones were still alive. The store is shared, so the saved frame survives.
    windows.reset();
    windows = make(QStringLiteral("1.2.3-preview.45"), QStringLiteral("20260131.1"));
    windows->showAcknowledgements();
    // The old pointer belonged to the windows just destroyed, so it has to be fetched again.
    window = windows->acknowledgementsWindow();
    EXPECT_EQ(window->geometry(), QRect(40, 60, 560, 420));
    // A longer line no longer fits beside the link at the minimum width.
    ASSERT_TRUE(test::waitUntil([&] { return item(window, "footer")->property("stacked").toBool(); }));
    const auto* link = item(window, "webLink");
    const auto* line = item(window, "lastUpdatedLine");
    // Stacked means the link on top and the line under it, both starting at the same left edge.
    EXPECT_EQ(link->x(), line->x());
    EXPECT_GT(line->y(), link->y());
    window->setGeometry(QRect(40, 60, 900, 420));
    EXPECT_TRUE(test::waitUntil([&] { return !item(window, "footer")->property("stacked").toBool(); }));
}

// The windows as a person sees them, in every appearance.
class AboutArtefacts : public AboutWindowsFixture, public testing::WithParamInterface<test::ArtefactAppearance> {};

TEST_P(AboutArtefacts, RenderForAPerson) {
    // Applied before either window is shown, so that both appear in this appearance from the
    // start.
    GetParam().apply();
    windows->showAbout();
    QQuickWindow* about = qml.adopt(windows->aboutWindow());
    ASSERT_NE(about, nullptr);
    test::saveArtefact(about, QStringLiteral("about"), QStringLiteral("about"), GetParam());
    windows->showAcknowledgements();
    QQuickWindow* acknowledgements = qml.adopt(windows->acknowledgementsWindow());
    ASSERT_NE(acknowledgements, nullptr);
    test::saveArtefact(acknowledgements, QStringLiteral("about"), QStringLiteral("acknowledgements"), GetParam());
    // The find bar: in the appearance's field colour, above the notices.
    activate(acknowledgements);
    QTest::keyClick(acknowledgements, Qt::Key_F, Qt::ControlModifier);
    QQuickItem* field = item(acknowledgements, "findField");
    ASSERT_TRUE(test::waitUntil([&] { return field->isVisible(); }));
    qml.settle();
    const QImage drawn = acknowledgements->grabWindow();
    // Takes a point near the right edge at half height, where the empty field shows its background
    // and no text.
    const QPointF inside = field->mapToScene(QPointF(field->width() - 8, field->height() / 2));
    // The point is in logical units but the picture is in device pixels. At a ratio of 2, the
    // point (300, 20) reads the pixel (600, 40).
    const QColor fill = drawn.pixelColor(inside.toPoint() * drawn.devicePixelRatio());
    const QColor token = field->property("background").value<QQuickItem*>()->property("color").value<QColor>();
    EXPECT_EQ(fill.name(), token.name());
    const bool dark = GetParam().scheme == VLColorScheme::Dark;
    // Lightness runs from 0 to 255, so 128 splits the dark half from the light one.
    EXPECT_EQ(fill.lightness() < 128, dark) << "the field follows the appearance";
    QQuickItem* scroller = item(acknowledgements, "noticesScroller");
    // Both edges are mapped to the scene first, because the two items may have different parents
    // and their own y values could not be compared.
    EXPECT_GE(scroller->mapToScene(QPointF(0, 0)).y(), field->mapToScene(QPointF(0, field->height())).y())
        << "the notices start below the find bar";
    test::saveArtefact(acknowledgements, QStringLiteral("about"), QStringLiteral("acknowledgements-find"), GetParam());
    // Hidden directly, since Esc would close the window that the next picture needs.
    item(acknowledgements, "findBar")->setVisible(false);
    acknowledgements->setGeometry(QRect(100, 100, 560, 400));
    qml.settle();
    test::saveArtefact(acknowledgements, QStringLiteral("about"), QStringLiteral("acknowledgements-narrow"), GetParam());
    acknowledgements->close();
    // The manifest from SetUp does not fit this text, which brings up the message about missing
    // notices.
    writeNotices("changed", false);
    windows->showAcknowledgements();
    // Undoes the narrow size, which was only meant for the picture before.
    acknowledgements->setGeometry(QRect(100, 100, 760, 640));
    ASSERT_EQ(qml.adopt(acknowledgements), acknowledgements);
    test::saveArtefact(acknowledgements, QStringLiteral("about"), QStringLiteral("acknowledgements-missing"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, AboutArtefacts, testing::ValuesIn(test::artefactAppearances()),
                         vellora::test::appearanceName);

} // namespace
} // namespace vellora
