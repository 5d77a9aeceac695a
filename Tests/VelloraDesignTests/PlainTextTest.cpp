#include "ControlWindow.h"
#include "FakeService.h"
#include "QmlTestSupport.h"
#include "TestSupport.h"

#include "VelloraProduct/qml/Design/VLAppearance.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

using namespace vellora;
using namespace vellora::test;

namespace {

// Every text a control shows can come from a note, the user or the service,
// so markup in it must read as typed: bold tags stay tags, and an image tag
// fetches nothing.
struct ControlCase : vellora::test::NamedCase {
    const char* body; // the control; MARKUP stands for the text under test
    int markupTexts;  // how many of its texts show that text
};

class PlainText : public ::testing::TestWithParam<ControlCase> {
protected:
    void SetUp() override {
        VLAppearance::instance()->setColorScheme(VLColorScheme::Light);
        VLAppearance::instance()->setContrast(VLPreference::Off);
    }

    // "<b>Ann</b> &amp; <img src='http://127.0.0.1:…/<path>'>".
    QString markup(const char* path) const {
        const QUrl image = m_service.baseUrl().resolved(QUrl(QString::fromLatin1(path)));
        return QStringLiteral("<b>Ann</b> &amp; <img src='") + image.toString() + QStringLiteral("'>");
    }
    QByteArray quoted(const QString& text) const { return "\"" + text.toUtf8() + "\""; }

    // The width `text` takes drawn as plain text in `font`.
    double plainWidth(const QString& text, const QVariant& font) {
        QQmlComponent component(&m_controls.engine());
        component.setData("import QtQuick\nText { textFormat: Text.PlainText }",
                          QUrl(QStringLiteral("qrc:/vellora-test/PlainTwin.qml")));
        std::unique_ptr<QObject> twin(component.create());
        if (!twin) return -1;
        twin->setProperty("font", font);
        twin->setProperty("text", text);
        return twin->property("implicitWidth").toDouble();
    }

    bool requested(const std::string& prefix) const {
        for (const FakeService::Request& request : m_service.requests())
            if (request.path.rfind(prefix, 0) == 0) return true;
        return false;
    }

    FakeService m_service;
    ControlWindow m_controls;
};

// Every Text item under `object`: visual children, object children and the
// content of popups such as tool tips, which are not visual children.
void collectTexts(QObject* object, QSet<QObject*>& seen, QList<QQuickItem*>& texts) {
    if (!object || seen.contains(object)) return;
    // A control's Window attached object leads to the whole window's content.
    if (object->inherits("QQuickWindowAttached")) return;
    seen.insert(object);
    if (object->inherits("QQuickText")) texts.append(qobject_cast<QQuickItem*>(object));
    for (QObject* child : object->children()) collectTexts(child, seen, texts);
    if (auto* item = qobject_cast<QQuickItem*>(object))
        for (QQuickItem* child : item->childItems()) collectTexts(child, seen, texts);
    if (object->metaObject()->indexOfProperty("contentItem") >= 0)
        collectTexts(object->property("contentItem").value<QQuickItem*>(), seen, texts);
}

TEST_P(PlainText, DrawsMarkupLiterallyAndFetchesNothing) {
    const ControlCase& c = GetParam();
    QByteArray control(c.body);
    control.replace("MARKUP", quoted(markup("/probe.png")));
    // A rich text in the same window proves that an image tag would be
    // fetched: once its request arrived, a control's would have too.
    ASSERT_TRUE(m_controls.show("Column {\n" + control
                                + "\nText { textFormat: Text.RichText; text: " + quoted(markup("/canary.png")) + " }\n}"));

    QObject* root = findByName(m_controls.window(), QStringLiteral("control"));
    ASSERT_NE(root, nullptr);
    QSet<QObject*> seen;
    QList<QQuickItem*> texts;
    collectTexts(root, seen, texts);
    const QString literal = markup("/probe.png");
    int shown = 0;
    for (QQuickItem* text : texts) {
        const QString value = text->property("text").toString();
        if (!value.contains(QStringLiteral("<b>"))) continue;
        ++shown;
        // Row titles are drawn between directional isolates; what lies
        // between them is the point here.
        const bool isolated = value.startsWith(QChar(0x2068)) && value.endsWith(QChar(0x2069));
        EXPECT_EQ(isolated ? value.mid(1, value.size() - 2) : value, literal);
        // A pixel of slack for wrapped, centred layouts; drawn as rich text
        // the same words are hundreds of pixels narrower.
        EXPECT_NEAR(text->implicitWidth(), plainWidth(value, text->property("font")), 2.0)
            << "drawn as rich text: " << text->metaObject()->className();
    }
    EXPECT_EQ(shown, c.markupTexts);

    ASSERT_TRUE(waitUntil([&] { return requested("/canary.png"); }, std::chrono::seconds(10)))
        << "the rich text canary fetched nothing, so the probe proves nothing";
    QCoreApplication::processEvents();
    EXPECT_FALSE(requested("/probe.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Controls, PlainText,
    ::testing::Values(
        ControlCase{"badge", "VLBadge { objectName: 'control'; text: MARKUP }", 1},
        ControlCase{"banner", "VLBanner { objectName: 'control'; width: 380; title: MARKUP; message: MARKUP }", 2},
        ControlCase{"bubble", "VLBubble { objectName: 'control'; width: 380; speaker: MARKUP; text: MARKUP; note: MARKUP }", 3},
        ControlCase{"transcriptBlock",
                    "VLTranscriptBlock { objectName: 'control'; width: 380; speaker: MARKUP; text: MARKUP; trailing: MARKUP }",
                    3},
        ControlCase{"formRow", "VLFormRow { objectName: 'control'; width: 380; title: MARKUP; detail: MARKUP; value: MARKUP }",
                    3},
        ControlCase{"formSection", "VLFormSection { objectName: 'control'; width: 380; title: MARKUP; footer: MARKUP }", 2},
        ControlCase{"listRow", "VLListRow { objectName: 'control'; width: 380; title: MARKUP; subtitle: MARKUP }", 2},
        ControlCase{"sidebarRow", "VLSidebarRow { objectName: 'control'; width: 380; title: MARKUP; count: MARKUP }", 2},
        ControlCase{"toast", "VLToast { objectName: 'control'; text: MARKUP; action: MARKUP }", 2},
        ControlCase{"emptyState", "VLEmptyState { objectName: 'control'; title: MARKUP; message: MARKUP }", 2},
        ControlCase{"sectionHeader", "VLSectionHeader { objectName: 'control'; width: 380; title: MARKUP }", 1},
        ControlCase{"avatar", "VLAvatar { objectName: 'control'; initials: MARKUP }", 1},
        ControlCase{"button", "VLButton { objectName: 'control'; text: MARKUP }", 1},
        ControlCase{"linkButton", "VLLinkButton { objectName: 'control'; text: MARKUP }", 1},
        ControlCase{"iconButtonHelp", "VLIconButton { objectName: 'control'; symbol: 'mic'; help: MARKUP }", 1},
        ControlCase{"toolbarButtonTitle", "VLToolbarButton { objectName: 'control'; symbol: 'mic'; title: MARKUP }", 1}),
    vellora::test::caseName);

// The body of the `{ … }` block that opens at `open` (the brace's index),
// without the blocks nested in it.
QString ownBody(const QString& source, qsizetype open) {
    QString body;
    int depth = 0;
    for (qsizetype i = open; i < source.size(); ++i) {
        const QChar ch = source.at(i);
        if (ch == u'{') {
            ++depth;
            if (depth == 1) continue;
        } else if (ch == u'}') {
            if (--depth == 0) break;
        }
        if (depth == 1) body.append(ch);
    }
    return body;
}

// A control added later cannot slip back to Qt's automatic text format: every
// Text and Label of the design module names its format, and tool tips go
// through VLToolTip, whose text is plain (the attached ToolTip's is not).
// Every folder of views: they show notes, spoken and typed words and the
// service's texts.
class PlainTextSources : public ::testing::TestWithParam<const char*> {};

const std::vector<const char*> checkedFolders{"Sources/VelloraProduct/qml/Design",
                                              "Sources/VelloraProduct/qml/Capture",
                                              "Sources/VelloraProduct/qml/Window",
                                              "Sources/VelloraProduct/qml/Library",
                                              "Sources/VelloraProduct/qml/About",
                                              "Sources/VelloraProduct/qml/Account",
                                              "Sources/VelloraProduct/qml/Onboarding",
                                              "Sources/VelloraProduct/qml/Settings",
                                              "Sources/VelloraProduct/qml/Organization",
                                              "Sources/VelloraProduct/qml/Talk",
                                              "Sources/VelloraApp/qml"};

TEST_P(PlainTextSources, EveryTextNamesItsFormat) {
    const QString folder = sourcePath(QString::fromUtf8(GetParam()));
    QDirIterator files(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    const QRegularExpression textBlock(QStringLiteral(R"(\b(Text|Label|TextEdit|TextArea)\s*\{)"));
    const QRegularExpression format(QStringLiteral(R"((^|[\s;])textFormat\s*:)"));
    int checked = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (auto match = textBlock.globalMatch(source); match.hasNext();) {
            const QRegularExpressionMatch block = match.next();
            const qsizetype line = source.left(block.capturedStart()).count(u'\n') + 1;
            EXPECT_TRUE(ownBody(source, block.capturedEnd() - 1).contains(format))
                << QFileInfo(path).fileName().toStdString() << ":" << line << " has a " << block.captured(1).toStdString()
                << " without textFormat";
            ++checked;
        }
        EXPECT_FALSE(source.contains(QStringLiteral("RichText")) || source.contains(QStringLiteral("StyledText")))
            << QFileInfo(path).fileName().toStdString() << " reads markup";
        EXPECT_FALSE(source.contains(QStringLiteral("ToolTip.text")))
            << QFileInfo(path).fileName().toStdString() << " uses the attached ToolTip; use VLToolTip";
    }
    EXPECT_GT(checked, 0) << "no QML text found under " << folder.toStdString();
}

// A folder of views added later is checked too.
TEST(PlainTextSourceFolders, EveryFolderOfViewsIsChecked) {
    QStringList checked;
    for (const char* folder : checkedFolders) checked << sourcePath(QString::fromUtf8(folder));
    QDirIterator files(sourcePath(QStringLiteral("Sources")), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString folder = QFileInfo(files.next()).absolutePath();
        EXPECT_TRUE(
            std::any_of(checked.begin(), checked.end(),
                        [&](const QString& root) { return QDir(folder).absolutePath().startsWith(QDir(root).absolutePath()); }))
            << folder.toStdString() << " holds views that no plain-text check reads";
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, PlainTextSources, testing::ValuesIn(checkedFolders), [](const auto& info) {
    const std::string folder = info.param;
    return folder.substr(folder.find_last_of('/') + 1) + std::to_string(info.index);
});

} // namespace
