// Export of the local library to one JSON file, written beside its
// destination and renamed into place so that the destination never holds a
// partial export.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraProduct/Store/NoteEncoding.h"
#include "VelloraProduct/Store/SqliteStatement.h"
#include "VelloraProduct/Store/StoreErrors.h"
#include "VelloraSupport/CanonicalJson.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QJsonArray>

#include <cstring>

namespace vellora {

namespace {

[[noreturn]] void fileError(const char* what, int error) {
    throw FileError(QString::fromUtf8(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)), error);
}

[[noreturn]] void raiseWriteFault(files::AtomicFile::Stage stage, const QString&, int error) {
    using Stage = files::AtomicFile::Stage;
    switch (stage) {
    case Stage::create:
    case Stage::rename:
        store::throwStorageFailure();
    case Stage::write:
        fileError("Cannot write the export", error);
    case Stage::sync:
        fileError("Cannot synchronize the export", error);
    case Stage::close:
        fileError("Cannot close the export", error);
    case Stage::syncFolder:
        fileError("Cannot synchronize the export's folder", error);
    }
    store::throwStorageFailure();
}

} // namespace

qint64 LocalNotesStore::exportTo(const QString& destination) {
    const std::vector<notes::Note> notes = all(connection());

    QJsonArray array;
    for (const notes::Note& note : notes) array.append(store::noteObject(note));
    QJsonObject object;
    object.insert(QStringLiteral("format"), QStringLiteral("vellora-local-v1"));
    object.insert(QStringLiteral("notes"), array);
    // The file is synchronised, renamed into place and its folder synchronised
    // too: without that a power cut could bring back the earlier export.
    files::AtomicFile file(destination, QStringLiteral(".vellora-local-export-"), raiseWriteFault);
    file.write(json::canonical(object));
    file.commit();
    return qint64(notes.size());
}

} // namespace vellora
