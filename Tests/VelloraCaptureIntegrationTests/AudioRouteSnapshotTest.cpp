/*
 * Checks how an audio device list becomes log lines and an export section. Each test builds Device
 * values by hand through one helper, so no audio hardware is read. The log tests install a
 * recording sink before they log and then compare the texts the sink holds for one category, which
 * makes the exact wording and order of the lines part of the contract. The remaining tests pin the
 * summary strings and the size of the export.
 */
#include "RecordingLogSink.h"
#include "SyntheticMicrophone.h"
#include "TestSupport.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"

namespace vellora {
namespace {

// The uid is derived from the name, so "Mic" gets "Mic-id", and the transport keeps its default,
// which the summaries print as 0.
AudioRouteSnapshot::Device device(const char* name, qint64 in, qint64 out, bool defaultIn = false, bool defaultOut = false) {
    AudioRouteSnapshot::Device d;
    d.name = QString::fromUtf8(name);
    d.uid = d.name + QStringLiteral("-id");
    d.inputChannels = in;
    d.outputChannels = out;
    d.sampleRate = 44'100.0;
    d.isDefaultInput = defaultIn;
    d.isDefaultOutput = defaultOut;
    return d;
}

TEST(AudioRouteSnapshot, summariesNameEveryField) {
    AudioRouteSnapshot::Device both = device("Headset", 1, 2, true, true);
    EXPECT_EQ(both.summary(),
              QStringLiteral("\"Headset\" uid=Headset-id transport=0 in=1 out=2 rate=44100 default-input default-output"));
    // A default-constructed device prints "unknown" for its empty name and uid, and leaves out
    // both default flags instead of printing them as false.
    const AudioRouteSnapshot::Device unknown;
    EXPECT_EQ(unknown.summary(), QStringLiteral("\"unknown\" uid=unknown transport=0 in=0 out=0 rate=0"));
}

TEST(AudioRouteSnapshot, fourCharacterCodes) {
    EXPECT_EQ(fourCharacterCode(0x75736220), QStringLiteral("usb")); // trailing blank trimmed
    EXPECT_EQ(fourCharacterCode(0x626c7565), QStringLiteral("blue"));
    EXPECT_EQ(fourCharacterCode(0), QStringLiteral("0"));
    // The leading byte 0x01 is not printable, so the code falls back to its decimal number, as 0
    // does above.
    EXPECT_EQ(fourCharacterCode(0x01626c75), QString::number(0x01626c75));
}

TEST(AudioRouteSnapshot, formatSummaries) {
    EXPECT_EQ(diagnosticSummary(test::audioFormat(48'000, 1, QAudioFormat::Float)),
              QStringLiteral("48000Hz/1ch/f32/interleaved"));
    EXPECT_EQ(diagnosticSummary(test::audioFormat(24'000, 2, QAudioFormat::Int16)),
              QStringLiteral("24000Hz/2ch/i16/interleaved"));
    // Float and Int16 have short names of their own; UInt8 stands for the formats reported as
    // "other".
    EXPECT_EQ(diagnosticSummary(test::audioFormat(8'000, 1, QAudioFormat::UInt8)),
              QStringLiteral("8000Hz/1ch/other/interleaved"));
}

TEST(AudioRouteSnapshot, logListsInputsAndTheDefaultOutputOnly) {
    test::ScopedRecordingSink recorder;
    const DiagnosticLog log(DiagnosticCategory::capture);
    // HDMI counts towards devices=3 but gets no line, since it has no input channels and is not
    // the default output.
    AudioRouteSnapshot::from({device("Mic", 1, 0, true), device("Speaker", 0, 2, false, true), device("HDMI", 0, 8)},
                             QStringLiteral("authorized"))
        .log(log, QStringLiteral("record start"));
    EXPECT_EQ(recorder.sink->texts(DiagnosticCategory::capture),
              (QStringList{
                  QStringLiteral("Audio route (record start): permission=authorized devices=3"),
                  QStringLiteral("Audio device \"Mic\" uid=Mic-id transport=0 in=1 out=0 rate=44100 default-input"),
                  QStringLiteral("Audio device \"Speaker\" uid=Speaker-id transport=0 in=0 out=2 rate=44100 default-output")}));
}

TEST(AudioRouteSnapshot, anEmptyRouteReportsTheMissingInput) {
    test::ScopedRecordingSink recorder;
    const AudioRouteSnapshot empty = AudioRouteSnapshot::from({}, QStringLiteral("denied"));
    empty.log(DiagnosticLog(DiagnosticCategory::talkAudio), QStringLiteral("talk start"));
    EXPECT_EQ(recorder.sink->texts(DiagnosticCategory::talkAudio, DiagnosticLevel::error),
              QStringList{QStringLiteral("No default audio input device is available")});
    const auto section = empty.exportSection();
    // Without devices the section holds just the count and the permission, with no device keys.
    EXPECT_EQ(section.size(), 2);
    EXPECT_EQ(section.value(QStringLiteral("deviceCount")), QStringLiteral("0"));
    EXPECT_EQ(section.value(QStringLiteral("microphonePermission")), QStringLiteral("denied"));
}

TEST(AudioRouteSnapshot, exportHoldsEveryDeviceUpToSixtyFour) {
    QList<AudioRouteSnapshot::Device> many;
    // The 70 devices share one name and uid, so the keys must come from the position in the list,
    // or they would overwrite each other.
    for (int i = 0; i < 70; ++i) many.append(device("Out", 0, 2));
    const auto section = AudioRouteSnapshot::from(many, QStringLiteral("authorized")).exportSection();
    // The count is that of the exported devices, 64, not of the 70 passed in, so it agrees with
    // the keys device00 to device63.
    EXPECT_EQ(section.value(QStringLiteral("deviceCount")), QStringLiteral("64"));
    EXPECT_TRUE(section.contains(QStringLiteral("device00")));
    EXPECT_TRUE(section.contains(QStringLiteral("device63")));
    EXPECT_FALSE(section.contains(QStringLiteral("device64")));
}

} // namespace
} // namespace vellora
