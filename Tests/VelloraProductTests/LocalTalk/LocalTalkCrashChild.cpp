// Holds a local conversation over a real journal and finishes it: spoken
// turns are said through a scripted source into the journal and queued,
// then a stop verifies the journal, ends the epoch and lets the pump
// transcribe what is left. Every step it
// completed is printed on its own line, so that the crash trial, which kills
// it at a random point, knows what must survive.
//   LocalTalkCrashChild <library folder> <spoken turns>
#include "LocalTalkRig.h"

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
    const auto rig = std::make_shared<test::TalkRig>();
    rig->transcriber = [](QString, QString) -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_return QStringLiteral("heard");
    };
    talk.configure(test::TalkRig::options(rig, notes.voice()));
    LocalNotesStore& store = notes.localStore();
    const VoiceSession session =
        store.createVoiceSession(QUuid::createUuid(), VoiceSessionMode::talk, store.currentVoiceInstructions().id);
    QCoro::Task<> showing = talk.select(session);
    co_await std::move(showing);
    say(QStringLiteral("session ") + session.id);
    QCoro::Task<> starting = talk.start(false);
    co_await std::move(starting);
    if (talk.phase() != LocalTalkCoordinator::Phase::listening) throw Error(talk.status());
    say(QStringLiteral("epoch ") + rig->epoch->id);
    for (int i = 0; i < spokenTurns; ++i) {
        const QString id = rig->audio->speak(1.0);
        // Printed once the turn and its range are saved.
        while (!test::showsSavedTurn(talk, id)) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        say(QStringLiteral("turn ") + id + QLatin1Char(' ') + QString::number(rig->journal->committedBytes()));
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
