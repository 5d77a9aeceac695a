// Holds a local conversation over a real journal and finishes it: spoken
// turns are written into the journal and queued, then a stop verifies the
// journal, ends the epoch and lets the pump transcribe them. Every step it
// completed is printed on its own line, so that the crash trial, which kills
// it at a random point, knows what must survive.
//   LocalTalkCrashChild <library folder> <spoken turns>
#include "LocalTalkTestAccess.h"

#include "VelloraCloudIntegration/ProductService.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"
#include "VelloraCloudIntegration/SessionStorage.h"

#include <QApplication>
#include <QMetaEnum>
#include <QCoro/QCoroTimer>

#include <cstdio>

using namespace vellora;

namespace {

void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QCoro::Task<> converse(NotesModel& notes, int spokenTurns) {
    LocalTalkCoordinator& talk = notes.talk();
    LocalTalkTestAccess access(talk);
    access.setTranscriber([](QString, QString) -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_return QStringLiteral("heard");
    });
    const VoiceSession session = access.showNewSession();
    say(QStringLiteral("session ") + session.id);
    std::shared_ptr<CaptureAudioJournal> journal = access.begin(LocalTalkCoordinator::Phase::listening, false);
    say(QStringLiteral("epoch ") + access.epoch()->id);
    for (int i = 0; i < spokenTurns; ++i) {
        const VoiceTalkTurn turn = access.speak(*journal, 1.0);
        access.pendingASR().append(turn.id);
        say(QStringLiteral("turn ") + turn.id + QLatin1Char(' ') + QString::number(journal->committedBytes()));
    }
    say(QStringLiteral("stopping"));
    co_await talk.stop(false);
    say(QStringLiteral("stopped ")
        + QString::fromLatin1(QMetaEnum::fromType<LocalTalkCoordinator::Phase>().valueToKey(static_cast<int>(talk.phase()))));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int spokenTurns = std::atoi(argv[2]);
    const std::unique_ptr<NotesModel> model = test::localNotesModel(folder);
    NotesModel& notes = *model;
    [](NotesModel& notes, int spokenTurns) -> QCoro::Task<> {
        try {
            co_await converse(notes, spokenTurns);
        } catch (const std::exception& error) {
            say(QStringLiteral("error ") + sentenceOf(error));
            QCoreApplication::exit(1);
            co_return;
        }
        QCoreApplication::exit(0);
    }(notes, spokenTurns);
    return app.exec();
}
