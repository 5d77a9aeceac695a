// Records through the recording model of a local library until it is
// killed, so that a test can SIGKILL a recording in mid-flight.
//
//   voice_recording_child <library-folder> <seconds>
//       starts a recording from a synthetic microphone, feeds <seconds> of a
//       tone, prints "recording <session id>" and waits to be killed.
#include "RecordingTestSupport.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace vellora;
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const QString library = QString::fromLocal8Bit(argv[1]);
    const double seconds = std::atof(argv[2]);
    test::SyntheticMicrophone microphone(test::audioFormat(24'000, 1, QAudioFormat::Int16));
    SpeechSetup speech;
    speech.microphone = microphone.factory();
    const ServiceConfiguration configuration(QStringLiteral("http://127.0.0.1:1/api/v1/"),
                                             ServiceConfiguration::developmentBundleID, true);
    NotesModel notes(ProductService(configuration, std::make_shared<test::NoSessions>()), library, false,
                     BillingFollowUp::standard(nullptr), AccountCheckRetry::standard(), NotesPlatform{}, speech);
    VoiceCaptureModel& voice = notes.voice();
    test::runTask(voice.start());
    if (voice.phase() != VoiceCaptureModel::Phase::preparing) return 3;
    const int buffers = static_cast<int>(seconds * 10);
    for (int i = 0; i < buffers; ++i) {
        const double before = voice.seconds();
        if (!microphone.push(test::tonePCM(0.1, 0.5, before))) return 4;
        if (!test::waitUntil([&] { return voice.seconds() > before + 0.05; })) return 5;
    }
    const QByteArray line = "recording " + voice.selected()->id.toUtf8() + "\n";
    if (::write(STDOUT_FILENO, line.constData(), static_cast<size_t>(line.size())) != line.size()) return 6;
    for (;;) ::pause();
}
