#include "StoreTestSupport.h"
#include "TypedText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

namespace vellora::test {
namespace {

class CrashSafetyTest : public StoreTest {
public:
    // Runs the crash writer on the library with `mode`, kills it (SIGKILL,
    // in the middle of a save) once it has acknowledged `lines` saves, and
    // returns the lines it acknowledged: only complete lines count.
    QList<QByteArray> acknowledgedBeforeKill(const QStringList& mode, int lines) {
        QProcess writer;
        writer.start(QStringLiteral(STORE_CRASH_WRITER), QStringList{libraryFolder()} + mode);
        EXPECT_TRUE(writer.waitForStarted());
        QByteArray output;
        EXPECT_TRUE(waitUntil(
            [&] {
                output += writer.readAllStandardOutput();
                return output.count('\n') >= lines;
            },
            std::chrono::seconds(30)));
        writer.kill();
        EXPECT_TRUE(writer.waitForFinished());
        output += writer.readAllStandardOutput();
        QList<QByteArray> acknowledged = output.split('\n');
        acknowledged.removeLast();
        return acknowledged;
    }
};

TEST_F(CrashSafetyTest, aKilledWriterLeavesASoundLibraryWithEveryAcknowledgedNote) {
    const QList<QByteArray> lines = acknowledgedBeforeKill({}, 40);
    ASSERT_GE(lines.size(), 40);

    EXPECT_EQ(scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
    QSet<QString> saved;
    for (const LibraryNote& note : store->list()) saved.insert(note.id);
    for (const QByteArray& key : lines) {
        EXPECT_TRUE(saved.contains(QStringLiteral("local-") + QString::fromUtf8(key))) << key.toStdString();
    }
}

// Typing into a long note saves its whole body on every key. Killed in the
// middle, the file holds the save the writer last saw return, or a later
// one, and its text as another program reads it is exactly that save's.
TEST_F(CrashSafetyTest, aKilledTypistLeavesTheLongNoteAsAnAcknowledgedSaveWroteIt) {
    const QList<QByteArray> lines = acknowledgedBeforeKill({QStringLiteral("--typing")}, 5);
    ASSERT_GE(lines.size(), 5);
    const qint64 acknowledged = lines.last().toLongLong();

    ASSERT_EQ(scalar("PRAGMA integrity_check"), QStringLiteral("ok")); // recovers the killed writer's log
    const QByteArray payload = scalar("SELECT payload FROM notes WHERE id = ?", {QStringLiteral("local-typing")}).toUtf8();

    const QJsonObject stored = QJsonDocument::fromJson(payload).object();
    const qint64 keys = stored.value(QStringLiteral("revision")).toInteger() - 1;
    EXPECT_GE(keys, acknowledged);
    EXPECT_EQ(stored.value(QStringLiteral("bodyMarkdown")).toString(), typedBody(keys));
    EXPECT_EQ(stored.value(QStringLiteral("contentHash")).toString(), LocalNotesStore::hash(typedBody(keys)));
}

} // namespace
} // namespace vellora::test
