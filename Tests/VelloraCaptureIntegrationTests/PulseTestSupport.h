#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace vellora::test {

// Runs a command-line tool to its end (10 s at most); true when it exited 0.
inline bool runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Why a test that needs the private sound server must be skipped, if it must.
inline std::optional<std::string> soundServerMissing() {
    if (!runTool(QStringLiteral("pactl"), {QStringLiteral("info")})) return "no sound server (run through with_pulse.sh)";
    return std::nullopt;
}

// The same for a test that also plays speech into the default input.
inline std::optional<std::string> speechPlaybackMissing() {
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
        return "espeak-ng and paplay are needed to play speech";
    return soundServerMissing();
}

} // namespace vellora::test
