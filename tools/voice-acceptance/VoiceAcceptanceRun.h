#pragma once

#include "VelloraProduct/Models/Recording/SpeechSetup.h"
#include "VelloraSupport/Error.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace vellora {

class NotesModel;

// An end-to-end check of local recording for an outside driver: the real
// road (model check, microphone, stop, local transcription, the note) in a
// throw-away library, with the process's network denied. Nothing in the
// application calls it. Main thread, except journalIntegrity.
struct VoiceAcceptanceRun {
    struct Options {
        // Spoken into the room by the synthesiser; absent or empty: silence.
        std::optional<QString> say;
        QString sayVoice = QStringLiteral("Samantha");
        double recordSeconds = 8;
        QStringList expectedWords;
        bool showSyntheticText = false;
    };

    // The run's own failures; the parts it drives throw their own errors.
    struct Failure : Error {
        using Error::Error;
    };

    // The line logged once the denial is proven.
    static inline const QString denialLine =
        QStringLiteral("Network access denied for this process; an outbound connection fails with EPERM");

    // Every thread of the process, now and later, and its children fail
    // socket() for IPv4 and IPv6 and io_uring_setup with EPERM (the sound
    // server's local socket stays); then proves it. Throws Failure.
    static QCoro::Task<> denyNetwork();
    // A library in `scratch`/Local beside a copy of `models` (the folder
    // that holds "Speech"), on the development configuration's loopback
    // base, never signed in. Throws Failure and the parts' errors.
    static std::unique_ptr<NotesModel> disposableLibrary(const QString& models, const QString& scratch, SpeechSetup speech = {});
    // Speaks `say` on the default output after `after` seconds, in the
    // background; absent when there is nothing to say.
    static std::optional<QFuture<void>> speak(const Options& options, double after);
    static QJsonObject journalIntegrity(const QString& directory, const QString& id);
    static QJsonObject transcriptReport(const QString& text, const Options& options);
    static QCoro::Task<QJsonObject> record(NotesModel& model, Options options);
};

// The catalog a driver gives in place of the built-in one: a JSON array of
// model records (id, name, detail, fileName, bytes, sha256), checked by the
// catalog's rule. Throws LocalSpeechError(invalidCatalog).
QList<LocalSpeechModel> speechCatalogFromJson(const QByteArray& json);

} // namespace vellora
