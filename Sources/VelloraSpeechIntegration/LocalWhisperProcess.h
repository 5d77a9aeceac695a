#pragma once

#include "VelloraSpeechIntegration/LocalWhisperHelper.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <stop_token>

namespace vellora {

// Runs the speech helper once, inside a bubblewrap sandbox that denies by
// default: new namespaces of every kind (no network), no capabilities, an
// environment of exactly PATH, HOME, TMPDIR and LANG, /usr and the helper
// read-only, the given files read-only, and the working folder as the only
// writable place (also HOME and TMPDIR). The sandbox runs in a session and
// process group of its own with stdio on /dev/null and no other inherited
// descriptor. A supervisor on a worker thread sleeps on the sandbox's pidfd
// and a watch of the output's folder until one of: stop → the group is
// killed and CancelledError thrown; time limit → timeout; the watched output
// file beyond 1 MiB → invalidOutput; non-zero
// exit → helperFailed(status, 128 + signal for a signal). Where the sandbox
// cannot be set up, sandboxUnavailable: the helper never runs unsandboxed.
class LocalWhisperProcess {
public:
    static constexpr std::int64_t outputLimit = 1048576;

    LocalWhisperProcess();
    ~LocalWhisperProcess();

    QCoro::Task<> run(LocalWhisperHelper helper, QStringList arguments, QString directory, std::chrono::milliseconds timeout,
                      QString outputFile, QStringList readOnlyFiles, std::stop_token stop = {});

    // Reads the helper's text file (at most 1 MiB of UTF-8) and normalises it.
    static QString readTranscript(const QString& path);
    static QString normalizedTranscript(const QString& text);

    // Whether bubblewrap can create its namespaces here; probed once per process.
    static bool sandboxAvailable();
    static QString sandboxTool();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vellora
