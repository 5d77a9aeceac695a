// ProductService::exportNotes: every cloud note, deleted ones included,
// streamed page by page into one JSON file that replaces the destination
// only once the whole library is written.
#include "VelloraCloudIntegration/ProductService.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/Cancellation.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/InternetDateTime.h"
#include "VelloraSupport/PrivateFiles.h"

#include "NotesLib/CancelledError.h"
#include "NotesLib/NotesAPIError.h"
#include "NotesLib/NotesClient.h"

#include <QDateTime>

#include <set>

namespace vellora {
namespace {

CloudError exportNotCreated() { return CloudError(QStringLiteral("Could not create the export file.")); }
CloudError accountChanged() { return CloudError(QStringLiteral("The account session changed. Start the export again.")); }
CloudError duplicateNote() { return CloudError(QStringLiteral("The export contained a duplicate note. Please try again.")); }
CloudError nextPageMissing() { return CloudError(QStringLiteral("The export could not load its next page.")); }
CloudError notWritten() {
    return CloudError(QStringLiteral("The export could not be written. Check the destination and try again."));
}

// The temporary file beside the destination is removed on every way out
// unless it was moved into place; any failure after its creation is reported
// as a write failure.
files::AtomicFile exportFile(const QString& destination) {
    return files::AtomicFile(destination, QStringLiteral(".vellora-export-"),
                             [](files::AtomicFile::Stage stage, const QString&, int) {
                                 if (stage == files::AtomicFile::Stage::create) throw exportNotCreated();
                                 throw notWritten();
                             });
}

// Compares the whole optional, so a token that was replaced, removed or newly stored since the
// mark was read ends the export.
void checkAccount(const SessionStorage& vault, const std::optional<QString>& mark) {
    if (vault.credential() != mark) throw accountChanged();
}

// Leaves the notes array and the outer object open so that notes can be appended one at a time;
// exportNotes writes the matching closing text after the last page.
QByteArray documentStart(const QDateTime& now) {
    return QByteArrayLiteral("{\"format\":\"vellora.export.v1\",\"exportedAt\":\"")
           + InternetDateTime::formatWholeSeconds(now).toUtf8() + QByteArrayLiteral("\",\"notes\":[");
}

} // namespace

QCoro::Task<qint64> ProductService::exportNotes(QString destination, std::stop_token stop) const {
    // This copy lives in the coroutine frame, so the steps after a wait do not depend on the
    // caller's object still existing.
    const ProductService self = *this;
    files::AtomicFile file = exportFile(destination);
    try {
        file.write(documentStart(QDateTime::currentDateTimeUtc()));
        const std::shared_ptr<SessionStorage> vault = self.vault();
        const notes::NotesClient client(self.configuration().apiBase(), self.configuration().isDevelopment(), 30.0, 8'388'608,
                                        [vault] { return vault->credential(); });
        // Read once before the first page and compared before each further page and again before
        // the commit, so one file cannot mix the notes of two accounts.
        const std::optional<QString> mark = vault->credential();
        std::set<QString> seenIds;
        std::set<QString> seenCursors;
        std::optional<QString> cursor;
        qint64 written = 0;
        wait::throwIfStopped(stop);
        for (;;) {
            checkAccount(*vault, mark);
            const notes::NotesPage page = co_await client.list(100, cursor, true, std::nullopt, std::nullopt, stop);
            for (const notes::Note& note : page.data) {
                // The set spans all pages. If page one ends with note A and page two begins with A
                // because the list shifted in between, the export fails instead of holding A
                // twice.
                if (!seenIds.insert(note.id).second) throw duplicateNote();
                // The count doubles as the separator test: the first note gets no comma, and each
                // later one does, across page borders too.
                if (written > 0) file.write(QByteArrayLiteral(","));
                file.write(note.toJson());
                ++written;
            }
            if (!page.hasMore) break;
            // A page that promises more must bring a cursor not seen before. Cursors A, B, A stop
            // at the second A, where following it would repeat pages without end.
            if (!page.nextCursor || !seenCursors.insert(*page.nextCursor).second) throw nextPageMissing();
            cursor = page.nextCursor;
            wait::throwIfStopped(stop);
        }
        // The loop's break skips the stop test at its end, and the account may have changed while
        // the last page loaded, so both are tested once more before the file is completed.
        wait::throwIfStopped(stop);
        checkAccount(*vault, mark);
        file.write(QByteArrayLiteral("]}\n"));
        file.commit();
        co_return written;
    } catch (const CloudError&) {
        // These handlers stand before the general one so that a specific sentence or a stop
        // reaches the caller as it is and is not reported as a write failure.
        throw;
    } catch (const notes::NotesAPIError&) {
        throw;
    } catch (const CancelledError&) {
        throw;
    } catch (const notes::CancelledError&) {
        throw CancelledError(); // the notes client's own stop, as the rest of the product reports it
    } catch (const std::exception&) {
        throw notWritten();
    }
}

} // namespace vellora
