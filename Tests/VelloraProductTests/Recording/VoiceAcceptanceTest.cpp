// The acceptance driver end to end: a private sound server whose microphone
// hears its speaker, espeak-ng speaking into it, the network denied, the
// sandboxed stand-in helper, a throw-away library.
#include "VelloraSpeechIntegrationTests/SpeechTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vellora {
namespace {

using test::binaryPath;

struct Outcome {
    // Stays -1 until the driver has run, a value distinct from the 0 and 1 the tests expect.
    int exitCode = -1;
    QJsonObject report;
    QString errors;
};

// Runs the driver as a separate process and judges it by exit code, JSON on standard output and
// text on standard error, so these tests share no state with it beyond files, arguments and
// environment.
class VoiceAcceptance : public ::testing::Test {
protected:
    // Both conditions are needed: the pactl tool, and a runtime path that names the private
    // server. Without the second, a run could reach the desktop's own sound server.
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()
            || qEnvironmentVariableIsEmpty("PULSE_RUNTIME_PATH"))
            GTEST_SKIP() << "no private sound server: run through the pulse launcher";
    }

    // A models folder holding Speech/ with one installed fabricated model,
    // and the catalog that names it.
    QString prepareModels() {
        // The same bytes feed the description and the file, so the size and SHA-256 in the catalog
        // agree with what is installed.
        const std::string bytes = test::modelBytes(8192);
        const LocalSpeechModel model = test::modelFor(bytes, QStringLiteral("ggml-fabricated.bin"), QStringLiteral("fabricated"));
        const QString speech = folder.file(QStringLiteral("Models/Speech"));
        // The folders must exist before their modes can be narrowed to 0700.
        QDir().mkpath(speech);
        ::chmod(QFile::encodeName(folder.file(QStringLiteral("Models"))).constData(), 0700);
        ::chmod(QFile::encodeName(speech).constData(), 0700);
        const QString installed = speech + QLatin1Char('/') + model.installedName();
        test::writeBytes(installed, bytes);
        ::chmod(QFile::encodeName(installed).constData(), 0600);
        // The catalog repeats the model's fields as JSON. Size and hash are taken from the
        // description and not typed in, so changing the fabricated bytes needs no edit here.
        QJsonObject record{{QStringLiteral("id"), model.id},
                           {QStringLiteral("name"), model.name},
                           {QStringLiteral("detail"), model.detail},
                           {QStringLiteral("fileName"), model.fileName},
                           {QStringLiteral("bytes"), static_cast<qint64>(model.bytes)},
                           {QStringLiteral("sha256"), model.sha256}};
        test::writeBytes(folder.file(QStringLiteral("catalog.json")), QJsonDocument(QJsonArray{record}).toJson().toStdString());
        // Returns the parent folder, not Speech itself, since that is what the driver's --models
        // option is given.
        return folder.file(QStringLiteral("Models"));
    }

    Outcome run(QStringList arguments, const QString& helper) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The helper is passed through the environment, not as an argument. Starting from a copy
        // of the current environment keeps the sound server's variables visible to the driver.
        environment.insert(QStringLiteral("VELLORA_WHISPER_HELPER"), helper);
        process.setProcessEnvironment(environment);
        process.start(binaryPath(QStringLiteral("bin/voice-acceptance")), arguments);
        EXPECT_TRUE(process.waitForStarted(10'000));
        // Two minutes cover speaking, recording and transcribing together. QProcess collects both
        // output channels while it waits, so they can be read in full afterwards.
        EXPECT_TRUE(process.waitForFinished(120'000));
        Outcome outcome;
        outcome.exitCode = process.exitCode();
        // Output that is not a JSON object yields an empty report. That is why the tests assert
        // the exit code first and print the driver's errors with it.
        outcome.report = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        outcome.errors = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    QString fakeHelper() const { return binaryPath(QStringLiteral("tools/fake-whisper-cli")); }

    test::TempFolder folder;
};

TEST_F(VoiceAcceptance, aSpokenSentenceBecomesOneNoteMatchingItsJournal) {
    const QString models = prepareModels();
    const Outcome outcome =
        run({QStringLiteral("--models"), models, QStringLiteral("--scratch"), folder.file(QStringLiteral("scratch")),
             QStringLiteral("--catalog"), folder.file(QStringLiteral("catalog.json")), QStringLiteral("--say"),
             QStringLiteral("Open the notebook and write this down"), QStringLiteral("--seconds"), QStringLiteral("1"),
             QStringLiteral("--show-text")},
            fakeHelper());
    // An assertion and not an expectation, because the report's fields mean little after a failed
    // run.
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    EXPECT_TRUE(outcome.errors.contains(
        QStringLiteral("Network access denied for this process; an outbound connection fails with EPERM")));
    const QJsonObject& report = outcome.report;
    EXPECT_EQ(report.value(QStringLiteral("result")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(report.value(QStringLiteral("savedNotes")).toInteger(), 1);
    EXPECT_TRUE(report.value(QStringLiteral("receiptMatchesNote")).toBool());
    EXPECT_TRUE(report.value(QStringLiteral("speakerFed")).toBool());
    const QJsonObject journal = report.value(QStringLiteral("journal")).toObject();
    EXPECT_TRUE(journal.value(QStringLiteral("sha256Matches")).toBool());
    EXPECT_TRUE(journal.value(QStringLiteral("inputClosed")).toBool());
    // A journal can be closed and match its hash yet hold silence; an RMS above zero shows that
    // the speech reached the microphone.
    EXPECT_GT(journal.value(QStringLiteral("rms")).toDouble(), 0.0);
    // The stand-in recognises nothing: it tells what it heard, which must be
    // what the journal holds.
    const QString text =
        report.value(QStringLiteral("transcript")).toObject().value(QStringLiteral("syntheticFixtureText")).toString();
    const auto heard = QRegularExpression(QStringLiteral("Heard ([0-9.]+) seconds")).match(text);
    ASSERT_TRUE(heard.hasMatch()) << text.toStdString();
    // Compares two independent measures of the same audio, the helper's and the journal's, and
    // allows a tenth of a second between them.
    EXPECT_NEAR(heard.captured(1).toDouble(), journal.value(QStringLiteral("seconds")).toDouble(), 0.1);
    const auto peak = QRegularExpression(QStringLiteral("peak ([0-9]+)")).match(text);
    ASSERT_TRUE(peak.hasMatch());
    EXPECT_GT(peak.captured(1).toInt(), 0);
}

// Leaves out --say, so nothing feeds the speaker for the two seconds. The driver still writes a
// full report but exits with 1, which separates a recording without speech from a successful run.
TEST_F(VoiceAcceptance, silenceFailsWithoutANote) {
    const QString models = prepareModels();
    const Outcome outcome = run({QStringLiteral("--models"), models, QStringLiteral("--scratch"),
                                 folder.file(QStringLiteral("scratch")), QStringLiteral("--catalog"),
                                 folder.file(QStringLiteral("catalog.json")), QStringLiteral("--seconds"), QStringLiteral("2")},
                                fakeHelper());
    ASSERT_EQ(outcome.exitCode, 1) << outcome.errors.toStdString();
    EXPECT_EQ(outcome.report.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(outcome.report.value(QStringLiteral("savedNotes")).toInteger(), 0);
    EXPECT_FALSE(outcome.report.value(QStringLiteral("speakerFed")).toBool());
    // Nothing plays, so the microphone hears digital silence.
    EXPECT_EQ(outcome.report.value(QStringLiteral("status")).toString(),
              QStringLiteral("No speech was detected. Your audio was kept; no empty note was created."));
    // Exactly zero, not merely quiet: the private server adds no noise of its own, so each sample
    // in the journal is 0.
    EXPECT_EQ(outcome.report.value(QStringLiteral("journal")).toObject().value(QStringLiteral("peakSample")).toDouble(), 0.0);
}

// With a real recogniser and the Fast model the application downloaded once,
// the expected words mean something.
TEST_F(VoiceAcceptance, aRealRecogniserFindsTheSpokenWords) {
    // Both variables are needed, and the test is skipped if either is empty, since the recogniser
    // and its model come from outside the build.
    const QString helper = qEnvironmentVariable("VELLORA_ACCEPTANCE_HELPER");
    const QString models = qEnvironmentVariable("VELLORA_ACCEPTANCE_MODELS");
    if (helper.isEmpty() || models.isEmpty())
        GTEST_SKIP() << "set VELLORA_ACCEPTANCE_HELPER (a whisper-cli) and VELLORA_ACCEPTANCE_MODELS (a Models folder "
                        "with the Fast model) to run the real recogniser";
    // No catalog is passed, because the folder holds a real model and not the fabricated one. The
    // expected words are a comma-separated list, both taken from the spoken sentence.
    const Outcome outcome =
        run({QStringLiteral("--models"), models, QStringLiteral("--scratch"), folder.file(QStringLiteral("scratch")),
             QStringLiteral("--say"), QStringLiteral("Open the notebook and write this down"), QStringLiteral("--expect"),
             QStringLiteral("notebook,write")},
            helper);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    // Two words were listed and both must be found. Checking single words instead of the whole
    // sentence leaves the recogniser free in punctuation and in the words between.
    EXPECT_EQ(
        outcome.report.value(QStringLiteral("transcript")).toObject().value(QStringLiteral("expectedWordsFound")).toInteger(), 2);
}

} // namespace
} // namespace vellora
