// Runs one organization job whose generator never answers, after writing
// the file named by its third argument; the crash trial kills it there.
#include "VelloraProduct/Models/Organization/LocalOrganizationWorker.h"
#include "VelloraProduct/Store/LocalNotesStore.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTimer>

using namespace vellora;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString job = QString::fromLocal8Bit(argv[2]);
    const QString ready = QString::fromLocal8Bit(argv[3]);
    LocalNotesStore store(folder);
    LocalOrganizationWorker worker(
        store,
        [ready](QString, QString, std::stop_token) -> QCoro::Task<QString> {
            // The marker is written once the generator has been entered, so its existence tells
            // the parent that the job is already claimed.
            QFile marker(ready);
            marker.open(QIODevice::WriteOnly);
            marker.close();
            // The stop token is ignored and each pass suspends for a second on the event loop, so
            // the lease stays taken until the process dies.
            for (;;) {
                QTimer tick;
                tick.setSingleShot(true);
                tick.start(1000);
                co_await tick;
            }
        },
        [](const QSet<QString>&) {});
    // Worker and job id are parameters, not captures, because a coroutine keeps its parameters in
    // its frame while captures vanish with the temporary lambda.
    [](LocalOrganizationWorker& worker, QString job) -> QCoro::Task<> {
        try {
            co_await worker.run(job);
        } catch (...) {}
        QCoreApplication::exit(1);
    }(worker, job);
    return app.exec();
}
