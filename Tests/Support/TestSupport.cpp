#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace vellora::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
    return true;
}

TempFolder::TempFolder() : m_dir(QDir::tempPath() + QStringLiteral("/vellora-test-XXXXXX")) {
    EXPECT_TRUE(m_dir.isValid());
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString sourcePath(const QString& relative) {
    return QDir(qEnvironmentVariable("VELLORA_SOURCE_DIR", QStringLiteral(VELLORA_SOURCE_DIR))).filePath(relative);
}

QString binaryPath(const QString& relative) {
    return QDir(qEnvironmentVariable("VELLORA_BINARY_DIR", QStringLiteral(VELLORA_BINARY_DIR))).filePath(relative);
}

} // namespace vellora::test
