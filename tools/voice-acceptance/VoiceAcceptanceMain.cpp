// The voice acceptance run's driver: denies the network, makes a throw-away
// library beside a copy of the models folder, records through the real
// recording road and prints the report as one canonical JSON object.
//
//   voice-acceptance --models DIR --scratch DIR [--catalog FILE] [--say TEXT]
//                    [--voice V] [--seconds N] [--expect w,w] [--show-text]
//
// Exit status: 0 for "ok", 1 for "failed", 2 when the run itself failed.
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VoiceAcceptanceRun.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

using vellora::VoiceAcceptanceRun;

// Keeps the two output streams apart: standard output receives the report alone, while the denial
// line and error messages go to standard error. run() turns the parsed options into a recording
// request, awaits the network denial, makes the library, awaits the recording and converts the
// outcome into an exit status. main starts it from inside the event loop and returns the status
// once the loop has ended.
void printLine(FILE* stream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The coroutine keeps only a reference to the parser, which main holds until the event loop has
// ended. Exceptions derived from std::exception become status 2 here.
QCoro::Task<int> run(QCommandLineParser& arguments) {
    try {
        VoiceAcceptanceRun::Options options;
        if (arguments.isSet(QStringLiteral("say"))) options.say = arguments.value(QStringLiteral("say"));
        if (arguments.isSet(QStringLiteral("voice"))) options.sayVoice = arguments.value(QStringLiteral("voice"));
        if (arguments.isSet(QStringLiteral("seconds"))) {
            bool valid = false;
            options.recordSeconds = arguments.value(QStringLiteral("seconds")).toDouble(&valid);
            if (!valid || !std::isfinite(options.recordSeconds) || options.recordSeconds < 0)
                throw VoiceAcceptanceRun::Failure(QStringLiteral("--seconds takes a finite number of seconds, at least 0"));
        }
        // Empty parts are dropped, so "one,,two" gives two words; blanks around a word are kept.
        if (arguments.isSet(QStringLiteral("expect")))
            options.expectedWords = arguments.value(QStringLiteral("expect")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        options.showSyntheticText = arguments.isSet(QStringLiteral("show-text"));
        const QString models = arguments.value(QStringLiteral("models"));
        const QString scratch = arguments.value(QStringLiteral("scratch"));
        // value() gives an empty string for an option that was not passed, so this covers both a
        // missing and an empty folder.
        if (models.isEmpty() || scratch.isEmpty())
            throw VoiceAcceptanceRun::Failure(QStringLiteral("--models and --scratch are required"));
        vellora::SpeechSetup speech;
        if (arguments.isSet(QStringLiteral("catalog"))) {
            QFile file(arguments.value(QStringLiteral("catalog")));
            if (!file.open(QIODevice::ReadOnly)) throw VoiceAcceptanceRun::Failure(QStringLiteral("Could not read the catalog"));
            speech.catalog = vellora::speechCatalogFromJson(file.readAll());
        }

        // Awaited before the library is made, so if the denial throws, nothing has been created or
        // recorded.
        co_await VoiceAcceptanceRun::denyNetwork();
        printLine(stderr, VoiceAcceptanceRun::denialLine.toUtf8());
        auto model = VoiceAcceptanceRun::disposableLibrary(models, scratch, std::move(speech));
        const QJsonObject report = co_await VoiceAcceptanceRun::record(*model, options);
        printLine(stdout, vellora::json::canonical(report));
        // Any other result, or a report without one, counts as failed.
        co_return report.value(QStringLiteral("result")).toString() == QStringLiteral("ok") ? 0 : 1;
    } catch (const std::exception& error) {
        // A product error is printed with its own description, any other exception with what().
        const auto* product = dynamic_cast<const vellora::Error*>(&error);
        printLine(stderr, product ? product->description().toUtf8() : QByteArray(error.what()));
        co_return 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser arguments;
    arguments.addOptions(
        {{QStringLiteral("models"), QStringLiteral("The folder that holds Speech."), QStringLiteral("DIR")},
         {QStringLiteral("scratch"), QStringLiteral("The throw-away library's folder."), QStringLiteral("DIR")},
         {QStringLiteral("catalog"), QStringLiteral("A JSON catalog in place of the built-in one."), QStringLiteral("FILE")},
         {QStringLiteral("say"), QStringLiteral("The sentence spoken into the room."), QStringLiteral("TEXT")},
         {QStringLiteral("voice"), QStringLiteral("The synthesiser's voice."), QStringLiteral("V")},
         {QStringLiteral("seconds"), QStringLiteral("Seconds to record."), QStringLiteral("N")},
         {QStringLiteral("expect"), QStringLiteral("Words the transcript should hold."), QStringLiteral("w,w")},
         {QStringLiteral("show-text"), QStringLiteral("Put the transcript into the report.")}});
    // parse() leaves the handling of errors to the caller, whereas process() would exit by itself
    // and bypass status 2.
    if (!arguments.parse(app.arguments())) {
        printLine(stderr, arguments.errorText().toUtf8());
        return 2;
    }
    // Stays 2 if the event loop ends before run() has delivered a status.
    int status = 2;
    // Starts the run once the event loop is turning, because a quit() issued before exec() would
    // have no effect.
    QTimer::singleShot(0, [&] {
        // The references are passed as parameters, not captured: this closure is a temporary that
        // is gone after the statement, while the coroutine may still be suspended. Parameters live
        // in the coroutine's own frame.
        [](QCommandLineParser& parsed, int& result) -> QCoro::Task<> {
            result = co_await run(parsed);
            QCoreApplication::quit();
        }(arguments, status);
    });
    app.exec();
    return status;
}
