/*
 * Exports notes from the fixture's store to a JSON file, then reads that file back from disk and
 * compares it with what the store holds. Success cases check the returned note count, the parsed
 * content and the opening of the folder after the rename. Failure cases expect a CloudError and
 * look at what is left in the folder, including temporary files.
 */
#include "FolderSyncWatch.h"
#include "StoreTestSupport.h"

#include "VelloraSupport/CloudError.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vellora::test {
namespace {

using LocalExportTest = StoreTest;

// Text that does not parse gives an empty object here, so a damaged export shows up in the
// callers' checks on keys and notes.
QJsonObject readExport(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The pattern starts with a dot, so on Unix these files are hidden and entryList would skip them
// without QDir::Hidden.
QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".vellora-local-export-*")}, QDir::Hidden | QDir::Files);
}

TEST_F(LocalExportTest, emptyLibraryWritesTheFormatAndNoNotes) {
    const QString destination = folder.file(QStringLiteral("out.json"));
    EXPECT_EQ(store->exportTo(destination), 0);
    const QJsonObject object = readExport(destination);
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("format"), QStringLiteral("notes")}));
    EXPECT_EQ(object.value(QStringLiteral("format")).toString(), QStringLiteral("vellora-local-v1"));
    EXPECT_TRUE(object.value(QStringLiteral("notes")).toArray().isEmpty());
}

TEST_F(LocalExportTest, replacesTheDestinationWithEveryNoteTrashIncluded) {
    const QString destination = folder.file(QStringLiteral("out.json"));
    {
        QFile old(destination);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old content is far longer than the export. Writing over it without truncating would
        // leave x's behind the JSON, and parsing would fail.
        old.write(QByteArray(100000, 'x'));
    }
    store->create(notes::NoteInput(), QStringLiteral("b"));
    // Created second but listed first, because "local-a" sorts before "local-b"; notes[0] below is
    // therefore the trashed note.
    const notes::Note trashed = store->create(notes::NoteInput(), QStringLiteral("a"));
    notes::NoteInput input;
    input.baseRevision = 1;
    store->update(trashed.id, input, true);

    EXPECT_EQ(store->exportTo(destination), 2);
    const QJsonArray notes = readExport(destination).value(QStringLiteral("notes")).toArray();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes::Note::fromJson(notes[0].toObject()), store->list()[0].toNote());
    EXPECT_TRUE(notes::Note::fromJson(notes[0].toObject()).deletedAt);
    EXPECT_TRUE(leftovers(folder.path()).isEmpty());
}

TEST_F(LocalExportTest, synchronisesTheFolderAfterTheRename) {
    store->create(notes::NoteInput(), QStringLiteral("a"));
    // The watch has to exist before the export, since it is asked afterwards what happened during
    // it.
    FolderSyncWatch watch(folder.path());
    ASSERT_TRUE(watch.isWatching());
    EXPECT_EQ(store->exportTo(folder.file(QStringLiteral("out.json"))), 1);
    EXPECT_TRUE(watch.openedAfterRename()) << "the rename into the folder was not made durable";
}

TEST_F(LocalExportTest, aMissingFolderFailsWithTheStorageFailureAndLeavesNothing) {
    const QString destination = folder.file(QStringLiteral("absent/out.json"));
    const auto error = expectThrow<CloudError>([&] { store->exportTo(destination); });
    EXPECT_EQ(error.message().left(31), QStringLiteral("Could not read or save local no"));
    EXPECT_FALSE(QFile::exists(destination));
}

TEST_F(LocalExportTest, aFailedRenameKeepsTheDestinationAndRemovesTheTemporaryFile) {
    // A folder in the way: rename(2) cannot replace it with a file.
    const QString destination = folder.file(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(destination + QStringLiteral("/inside")));
    EXPECT_THROW(store->exportTo(destination), CloudError);
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(leftovers(folder.path()).isEmpty());
}

} // namespace
} // namespace vellora::test
