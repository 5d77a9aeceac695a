/*
 * Tests the settings store, the save panel, the installed and build layouts, the private data
 * folder and the build constants, largely against real files in temporary folders. The store tests
 * lay out a folder, open the store with atPath(), and then look at the values, the raw bytes or
 * the permissions. Where a store must have written or must not have, it is first let go at the end
 * of a scope, so that its last chance to write has passed. The save panel test changes the working
 * folder of the process and makes a documents folder, and undoes both at its end.
 */
#include "VelloraPlatform/AppPaths.h"
#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/BundleLocation.h"
#include "VelloraPlatform/DialogFileChooser.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraSupport/Error.h"
#include "TestSupport.h"
#include "TestCases.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <ostream>

using vellora::test::TempFolder;

namespace {

TEST(UserDefaults, KeepsBooleansNumbersAndStringsApartAcrossReopening) {
    TempFolder folder;
    // The test does not make the config folder, so the store has to create it before it can save.
    const QString path = folder.file(QStringLiteral("config/defaults.json"));
    {
        // The store ends with this scope and sync() is not called, so ending it must be enough to
        // save the values.
        auto defaults = vellora::UserDefaults::atPath(path);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.menuBarItem"), false);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.editorTextSize"), 15);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.talkPanelWidth"), 264.5);
        defaults->setValue(QStringLiteral("com.dunmere.vellora.workspaceMode"), QStringLiteral("local"));
        defaults->setValue(QStringLiteral("com.dunmere.vellora.gone"), QStringLiteral("x"));
        defaults->remove(QStringLiteral("com.dunmere.vellora.gone"));
    }
    auto reopened = vellora::UserDefaults::atPath(path);
    const QVariant flag = reopened->value(QStringLiteral("com.dunmere.vellora.menuBarItem"));
    EXPECT_EQ(flag.typeId(), QMetaType::Bool);
    EXPECT_FALSE(flag.toBool());
    const QVariant size = reopened->value(QStringLiteral("com.dunmere.vellora.editorTextSize"));
    // 15 went in as an int and comes back as a LongLong: the stored text keeps whether a number is
    // whole, not how wide its C++ type was.
    EXPECT_EQ(size.typeId(), QMetaType::LongLong);
    EXPECT_EQ(size.toLongLong(), 15);
    // 264.5 has a fraction, so it is read as a Double where 15 is not.
    EXPECT_EQ(reopened->value(QStringLiteral("com.dunmere.vellora.talkPanelWidth")).typeId(), QMetaType::Double);
    const QVariant mode = reopened->value(QStringLiteral("com.dunmere.vellora.workspaceMode"));
    EXPECT_EQ(mode.typeId(), QMetaType::QString);
    EXPECT_EQ(mode.toString(), QStringLiteral("local"));
    EXPECT_FALSE(reopened->contains(QStringLiteral("com.dunmere.vellora.gone")));
    // A key that was not set gives an invalid QVariant, which a caller can tell from a stored
    // false or 0.
    EXPECT_FALSE(reopened->value(QStringLiteral("com.dunmere.vellora.missing")).isValid());
    // The mask keeps just the read bits of group and others, so the result is empty only if
    // neither is set.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(UserDefaults, TheFileStaysPrivateWhenTheEventLoopWritesIt) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    auto defaults = vellora::UserDefaults::atPath(path);
    defaults->setValue(QStringLiteral("com.dunmere.vellora.menuBarItem"), true);
    // QSettings writes on its own once the event loop runs, without sync().
    ASSERT_TRUE(vellora::test::waitUntil([&] { return QFileInfo(path).size() > 0; }));
    // The owner's rights can show up under both the Owner and the User flags, so both pairs are
    // allowed. Whatever is left after the mask, such as a group or execute bit, fails the test.
    EXPECT_EQ(QFileInfo(path).permissions()
                  & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
}

TEST(UserDefaults, RefusesASymbolicLinkInPlaceOfItsFile) {
    TempFolder folder;
    const QString elsewhere = folder.file(QStringLiteral("elsewhere.json"));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("{}");
    target.close();
    const QString path = folder.file(QStringLiteral("config/defaults.json"));
    ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("config"))));
    // The first argument is the file pointed to, the second the link that is made.
    ASSERT_TRUE(QFile::link(elsewhere, path));
    // Either call in the block may throw: what counts is that the value is refused by the time
    // setValue() is done.
    EXPECT_THROW(
        {
            auto defaults = vellora::UserDefaults::atPath(path);
            defaults->setValue(QStringLiteral("com.dunmere.vellora.menuBarItem"), true);
        },
        vellora::FileError);
    // The file behind the link must still hold its two bytes, which shows that nothing was written
    // through the link.
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), QByteArray("{}"));
}

TEST(UserDefaults, AStoredNumberIsNotReadAsABoolean) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // With toBool() all three values would read as true, so only the type id tells them apart.
    file.write(R"({"k.bool":true,"k.int":1,"k.string":"1"})");
    file.close();
    auto defaults = vellora::UserDefaults::atPath(path);
    EXPECT_EQ(defaults->value(QStringLiteral("k.bool")).typeId(), QMetaType::Bool);
    EXPECT_EQ(defaults->value(QStringLiteral("k.int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(defaults->value(QStringLiteral("k.string")).typeId(), QMetaType::QString);
}

// Gives an empty array for whatever cannot be opened, so a missing file and an empty one look
// alike. The listing in RefusedSettings relies on this, as it also calls it for folders and
// dangling links.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void, and a failure here leaves only this helper, not
// the test that called it. The file is closed, and so fully written, when the function returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One stray comma: the file is set aside whole, the store starts empty and
// what it writes later goes to a new file.
TEST(UserDefaults, SetsAsideAFileItCannotReadAndNeverWritesOverIt) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.json"));
    const QByteArray damaged = R"({"com.dunmere.vellora.menuBarItem":false,"com.dunmere.vellora.workspaceMode":"local",})";
    writeFile(path, damaged);
    {
        auto defaults = vellora::UserDefaults::atPath(path);
        EXPECT_TRUE(defaults->foundUnreadable());
        // With the damaged file moved out of the way its old path is free again, so saving goes
        // on.
        EXPECT_TRUE(defaults->saves());
        // This key stood before the stray comma and was well formed, yet it is not rescued: a file
        // is read whole or not at all.
        EXPECT_FALSE(defaults->contains(QStringLiteral("com.dunmere.vellora.workspaceMode")));
        // Stops the test here if there is no path, since the next checks read the file at that
        // path.
        ASSERT_FALSE(defaults->setAsidePath().isEmpty());
        EXPECT_TRUE(QFileInfo(defaults->setAsidePath()).fileName().startsWith(QStringLiteral("defaults.json.unreadable-")));
        EXPECT_EQ(contentOf(defaults->setAsidePath()), damaged);
        const auto notice = defaults->openingNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->message, QStringLiteral("Vellora could not read its settings"));
        EXPECT_TRUE(notice->informativeText.contains(QFileInfo(defaults->setAsidePath()).fileName()));
        defaults->setValue(QStringLiteral("com.dunmere.vellora.editorTextSize"), 15);
    }
    // The store picks the end of the name, so a pattern has to find it. Exactly one match also
    // shows that writing the new value did not set a second file aside.
    const QStringList kept = QDir(folder.path()).entryList({QStringLiteral("defaults.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contentOf(folder.file(kept[0])), damaged);
    auto reopened = vellora::UserDefaults::atPath(path);
    // The second opening finds the new, readable file, so the notice is not repeated.
    EXPECT_FALSE(reopened->foundUnreadable());
    EXPECT_FALSE(reopened->openingNotice().has_value());
    EXPECT_EQ(reopened->value(QStringLiteral("com.dunmere.vellora.editorTextSize")).toLongLong(), 15);
}

// A folder its owner made read-only: the store reads it, keeps changes in
// memory and leaves the file and the folder as they are.
TEST(UserDefaults, InAReadOnlyFolderReadsButNeverWrites) {
    TempFolder folder;
    const QString config = folder.file(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(config));
    const QString path = config + QStringLiteral("/defaults.json");
    const QByteArray stored = R"({"k.bool":false,"k.int":3})";
    writeFile(path, stored);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The folder has to lose its write bit too: in a writable folder even a read-only file can be
    // replaced by renaming another over it. The execute bits stay, because without them the file
    // inside could not be reached.
    ASSERT_TRUE(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ExeGroup));
    // Read back instead of built from the flags above, because Qt may report User bits that were
    // not passed in.
    const QFileDevice::Permissions folderMode = QFileInfo(config).permissions();
    {
        auto defaults = vellora::UserDefaults::atPath(path);
        EXPECT_FALSE(defaults->saves());
        EXPECT_FALSE(defaults->notSavedReason().isEmpty());
        EXPECT_EQ(defaults->value(QStringLiteral("k.int")).typeId(), QMetaType::LongLong);
        EXPECT_EQ(defaults->value(QStringLiteral("k.int")).toLongLong(), 3);
        defaults->setValue(QStringLiteral("k.int"), 4);
        EXPECT_EQ(defaults->value(QStringLiteral("k.int")).toLongLong(), 4) << "kept for the run";
        const auto notice = defaults->openingNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->message, QStringLiteral("Settings will not be saved"));
        // Asks outright for a write, so the checks below cover an explicit save as well as the end
        // of the store.
        defaults->sync();
    }
    EXPECT_EQ(contentOf(path), stored);
    EXPECT_EQ(QFileInfo(config).permissions(), folderMode) << "the folder is not loosened";
    // Hidden entries are listed as well, so a lock or temporary file left behind would show.
    EXPECT_EQ(QDir(config).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("defaults.json")});
    // Gives the write bit back, without which the file inside could not be deleted when the
    // temporary folder is cleared.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// One layout that atPath() must refuse. The function is a plain pointer, so the lambdas below
// cannot capture and get both paths as arguments. The config folder does not exist when it is
// called: each layout makes it or puts something else in its place.
struct RefusalCase : vellora::test::NamedCase {
    // Lays out `config` (the folder of defaults.json) beside `elsewhere`.
    void (*prepare)(const QString& config, const QString& elsewhere);
    const char* sentence; // how the description begins
};

class RefusedSettings : public ::testing::TestWithParam<RefusalCase> {};

// Refused with a sentence that names what stands in the way; nothing there changes.
TEST_P(RefusedSettings, ThrowTheSentenceAndTouchNothing) {
    TempFolder folder;
    const QString config = folder.file(QStringLiteral("config"));
    const QString elsewhere = folder.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Readable settings wait behind the links, so a store that followed one would open without
    // complaint. The refusal has to come from the link itself.
    writeFile(elsewhere + QStringLiteral("/defaults.json"), "{\"k\":1}");
    GetParam().prepare(config, elsewhere);
    // Describes the whole tree as sorted lines of path, link target and content in hex. Comparing
    // two of these lists reveals an entry that was added, removed, redirected or rewritten.
    const auto listing = [&] {
        QStringList all;
        // The System flag is what makes Qt list links whose target is missing. Links to folders
        // are not entered, because FollowSymlinks is not given.
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            all << entry + QLatin1Char(' ') + QFileInfo(entry).symLinkTarget() + QLatin1Char(' ')
                       + QString::fromLatin1(contentOf(entry).toHex());
        }
        // QDirIterator promises no order, so unsorted lists could differ with nothing changed.
        all.sort();
        return all;
    };
    const QStringList before = listing();
    // A try block instead of EXPECT_THROW, because the text of the error is checked too. An
    // exception of another type is not caught here and fails the test through the framework.
    try {
        vellora::UserDefaults::atPath(config + QStringLiteral("/defaults.json"));
        ADD_FAILURE() << "opened";
    } catch (const vellora::FileError& error) {
        // Only the beginning and the end are compared, which leaves the part between them, such as
        // a path that changes with each run, free.
        EXPECT_TRUE(error.description().startsWith(QString::fromUtf8(GetParam().sentence))) << error.what();
        EXPECT_TRUE(error.description().endsWith(QStringLiteral("then start Vellora again."))) << error.what();
    }
    EXPECT_EQ(listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RefusedSettings,
    ::testing::Values(RefusalCase{"folderInPlaceOfTheFile",
                                  [](const QString& config, const QString&) {
                                      QDir().mkpath(config + QStringLiteral("/defaults.json"));
                                      // Something inside the folder makes any attempt to clear it
                                      // away visible in the listing.
                                      writeFile(config + QStringLiteral("/defaults.json/inside"), "kept");
                                  },
                                  "A folder stands where Vellora keeps its settings file ("},
                      RefusalCase{"linkInPlaceOfTheFile",
                                  [](const QString& config, const QString& elsewhere) {
                                      QDir().mkpath(config);
                                      QFile::link(elsewhere + QStringLiteral("/defaults.json"),
                                                  config + QStringLiteral("/defaults.json"));
                                  },
                                  "The settings file "},
                      RefusalCase{"danglingLinkInPlaceOfTheFile",
                                  [](const QString& config, const QString& elsewhere) {
                                      QDir().mkpath(config);
                                      // The target does not exist, so a test for existence that
                                      // follows links would say there is no file here. The link
                                      // itself has to be noticed.
                                      QFile::link(elsewhere + QStringLiteral("/missing.json"),
                                                  config + QStringLiteral("/defaults.json"));
                                  },
                                  "The settings file "},
                      RefusalCase{"linkInPlaceOfTheFolder",
                                  [](const QString& config, const QString& elsewhere) { QFile::link(elsewhere, config); },
                                  "The settings folder "},
                      RefusalCase{"fileInPlaceOfTheFolder", [](const QString& config, const QString&) { writeFile(config, "x"); },
                                  "A file stands where Vellora keeps its settings folder ("}),
    vellora::test::caseName);

// Where the documents folder was never made, the save panel opens at home,
// not in the program's working folder.
TEST(SavePanel, OpensInTheDocumentsFolderOrElseAtHome) {
    TempFolder working;
    const QString previous = QDir::currentPath();
    // Moves to a folder that is neither home nor documents, so a panel that fell back to the
    // working folder would be caught.
    ASSERT_TRUE(QDir::setCurrent(working.path()));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Also guards the removal at the end: the test stops here if the documents folder does not lie
    // under the home folder.
    ASSERT_TRUE(documents.startsWith(QDir::homePath())) << "the launcher's private home";
    // The order matters: the first pass needs the folder to be absent, and the second one makes
    // it.
    for (const bool made : {false, true}) {
        if (made) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        ASSERT_EQ(QFileInfo(documents).isDir(), made);
        QString shown;
        QTimer poll;
        // chooseSaveFile() does not return while its dialog is open, so the timer does the work
        // from inside the dialog's own event loop: it notes the folder shown, then cancels.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        // Must run before the call below, which blocks until the timer has closed the dialog.
        poll.start(20);
        vellora::DialogFileChooser chooser;
        // Cancelling gives a result that tests as false.
        EXPECT_FALSE(chooser.chooseSaveFile({QStringLiteral("Export Diagnostics"), {}, QStringLiteral("x.zip"), {}, true}));
        EXPECT_EQ(shown, made ? QDir(documents).absolutePath() : QDir::home().absolutePath());
    }
    QDir(documents).removeRecursively();
    QDir::setCurrent(previous);
}

TEST(BundleLocation, InstalledOnlyWithLibexecBesideBin) {
    TempFolder folder;
    const QString prefix = folder.file(QStringLiteral("prefix"));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    // The same folder is asked about twice. With bin alone the answer is no, and it turns to yes
    // once libexec/vellora stands beside it.
    EXPECT_FALSE(vellora::BundleLocation::forExecutableFolder(prefix + QStringLiteral("/bin")).isInstalled());
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/libexec/vellora")));
    const auto installed = vellora::BundleLocation::forExecutableFolder(prefix + QStringLiteral("/bin"));
    EXPECT_TRUE(installed.isInstalled());
    // Canonical paths are compared, so a helper folder spelled with ".." or reached through a link
    // still matches.
    EXPECT_EQ(QFileInfo(installed.helperFolder()).canonicalFilePath(),
              QFileInfo(prefix + QStringLiteral("/libexec/vellora")).canonicalFilePath());
    EXPECT_FALSE(vellora::BundleLocation::current().isInstalled()); // tests run from the build tree
    EXPECT_FALSE(installed.isBuildTree());
}

TEST(BundleLocation, BuildTreeOnlyWhereTheBuildWroteItsMarker) {
    EXPECT_TRUE(vellora::BundleLocation::forExecutableFolder(vellora::test::binaryPath(QStringLiteral("bin"))).isBuildTree());
    TempFolder folder;
    const QString bin = folder.file(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_FALSE(vellora::BundleLocation::forExecutableFolder(bin).isBuildTree());
    // A link in the marker's place is not the build's doing.
    const QString marker = bin + QLatin1Char('/') + QString::fromLatin1(vellora::build::buildTreeMarker);
    // The link leads to a genuine marker, so a check that followed links would take this folder
    // for a build tree.
    ASSERT_TRUE(QFile::link(
        vellora::test::binaryPath(QStringLiteral("bin/")) + QString::fromLatin1(vellora::build::buildTreeMarker), marker));
    EXPECT_FALSE(vellora::BundleLocation::forExecutableFolder(bin).isBuildTree());
}

TEST(AppPaths, DataFolderIsPrivateAndNamedByTheBundleIdentifier) {
    const QString bundle = QString::fromLatin1(vellora::build::bundleIdentifier);
    const QString local = vellora::AppPaths::privateFolder(bundle, QStringLiteral("Local"));
    // With the identifier com.dunmere.vellora the path has to end in com.dunmere.vellora/Local.
    EXPECT_TRUE(local.endsWith(bundle + QStringLiteral("/Local")));
    EXPECT_EQ(QFileInfo(local).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

// The two flavours carry different identifiers. As the data folder is named by the identifier, a
// development build and a release do not share one.
TEST(BuildInfo, FlavourMatchesTheBundleIdentifier) {
    const QString bundle = QString::fromLatin1(vellora::build::bundleIdentifier);
    if (vellora::build::isDevelopment)
        EXPECT_EQ(bundle, QStringLiteral("com.dunmere.vellora.dev"));
    else
        EXPECT_EQ(bundle, QStringLiteral("com.dunmere.vellora"));
    EXPECT_FALSE(QString::fromLatin1(vellora::build::commit).isEmpty());
}

} // namespace
