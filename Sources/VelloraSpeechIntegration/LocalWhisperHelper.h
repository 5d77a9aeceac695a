#pragma once

#include "VelloraPlatform/BundleLocation.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vellora {

// The speech-recognition helper executable. It is checked on an open
// descriptor (regular file reached without a link, owner-executable, owned
// by root or this user, not group- or other-writable, 4,096 to 67,108,864
// bytes); the process runs that same descriptor's file. Throws
// LocalSpeechError(helperUnavailable).
class LocalWhisperHelper {
public:
    static constexpr const char* environmentKey = "VELLORA_WHISPER_HELPER";
    static constexpr const char* bundledName = "whisper-cli";

    explicit LocalWhisperHelper(QString executable);

    // Installed: <prefix>/libexec/vellora/whisper-cli, the environment is not
    // read. From its build tree: the absolute path in VELLORA_WHISPER_HELPER.
    // Anywhere else: unavailable.
    static LocalWhisperHelper bundled(const BundleLocation& bundle, const QProcessEnvironment& environment);

    static QStringList arguments(const QString& model, const QString& input, const QString& output, const QString& language,
                                 int threads);

    // Opens the executable read-only and checks it on the descriptor; returns
    // the descriptor (close-on-exec), which the caller closes.
    static int openChecked(const QString& path);

    const QString& executable() const noexcept { return m_executable; }
    friend bool operator==(const LocalWhisperHelper&, const LocalWhisperHelper&) = default;

private:
    QString m_executable;
};

} // namespace vellora
