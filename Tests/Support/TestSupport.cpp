/*
 * Helpers for waiting on the event loop, seeding random trials and finding files. The timed waits
 * all go through waitUntil(), which polls its condition between short runs of the loop.
 */
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <iostream>

namespace vellora::test {

bool allResourcesRequired() { return qEnvironmentVariable("VELLORA_REQUIRE_ALL") == QLatin1String("1"); }

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // One last look, since the condition may have come true after the loop's own check.
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves deleteLater() objects pending, so they are deleted explicitly
        // here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

void runEventsFor(std::chrono::milliseconds span) {
    // The condition never holds, so the whole span passes.
    waitUntil([] { return false; }, span);
}

void expectNothingFor(std::chrono::milliseconds span) { runEventsFor(span); }

quint32 trialSeed() {
    bool given = false;
    // Text that is not a number counts as unset; 0 is a valid seed.
    quint32 seed = qEnvironmentVariable("VELLORA_TEST_SEED").toUInt(&given);
    if (!given) seed = QRandomGenerator::global()->generate();
    std::cout << "Random trials use seed " << seed << " (VELLORA_TEST_SEED=" << seed << " repeats them)" << std::endl;
    return seed;
}

TempFolder::TempFolder() : m_dir(QDir::tempPath() + QStringLiteral("/vellora-test-XXXXXX")) {
    EXPECT_TRUE(m_dir.isValid());
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString sourcePath(const QString& relative) {
    // The environment variable, when set, wins over the path compiled in.
    return QDir(qEnvironmentVariable("VELLORA_SOURCE_DIR", QStringLiteral(VELLORA_SOURCE_DIR))).filePath(relative);
}

QString binaryPath(const QString& relative) {
    return QDir(qEnvironmentVariable("VELLORA_BINARY_DIR", QStringLiteral(VELLORA_BINARY_DIR))).filePath(relative);
}

} // namespace vellora::test
