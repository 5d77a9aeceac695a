/*
 * Runs the built program as a child process and judges it from outside, by its standard error, its
 * exit and the files it leaves. The tests that start it make a TempFolder, give it to a Program,
 * call start(), and wait for a known log line before they send a signal or read a result. That
 * wait tells a test how far the child has come. The parameterised suites repeat one body for each
 * signal and each settings layout, and the last test replaces the offscreen platform with a real X
 * display.
 */
#include "SettingsFileLayouts.h"
#include "TestSupport.h"

#include "VelloraPlatform/BuildInformation.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <memory>

using namespace vellora::test;

namespace {

// The real program in private folders, offscreen, its log lines echoed to
// standard error.
class Program {
public:
    // The environment must be complete before start(), because a child gets its copy at launch.
    // Declare the TempFolder before the Program, so that the child is stopped before the folder
    // object goes.
    explicit Program(const TempFolder& home, QString platform = QStringLiteral("offscreen"), QString display = {}) {
        QDir(home.path()).mkpath(QStringLiteral("run"));
        // The XDG base directory specification wants the runtime folder accessible to its owner
        // alone, mode 0700.
        QFile::setPermissions(home.file(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home.file(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("VELLORA_DIAGNOSTICS_STDERR"), QStringLiteral("1"));
        // In an address sanitizer build, a leak report at exit would change the exit code, which
        // the tests expect to be 0.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // Output is appended as it arrives, so m_log holds everything read since the start, and
        // standard error only.
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    // A failed ASSERT returns from the test early with the child still running; it is ended here.
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // True means only that the process was launched. How far it has got must be read from its log.
    bool start() {
        m_process.start(binaryPath(QStringLiteral("bin/vellora")), {});
        return m_process.waitForStarted(10000);
    }
    // Searches the whole log, so a line written before the call counts at once, and a repeat of an
    // earlier line cannot be waited for.
    bool logs(const QString& text, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return waitUntil([&] { return m_log.contains(text); }, timeout);
    }
    bool finished(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeout);
    }
    // Needs a running child: processId() is 0 otherwise, and kill() with 0 signals the caller's
    // own process group.
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    const QString& log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

// About looks for the icon in share/ beside the program's folder: run from
// the build, the program finds it there too.
TEST(Program, TheBuildTreeCarriesTheIconWhereAboutLooksForIt) {
    const QString icon = binaryPath(QStringLiteral("bin")) + QStringLiteral("/../share/icons/hicolor/scalable/apps/")
                         + vellora::build::bundleIdentifierText() + QStringLiteral(".svg");
    // Loading the image, not just finding the file, shows that Qt can decode it as well.
    const QImage image(icon);
    ASSERT_FALSE(image.isNull()) << icon.toStdString();
    EXPECT_GT(image.width(), 0);
}

TEST(Program, ABareSecondStartShowsTheRunningOneAndLeaves) {
    TempFolder home;
    Program first(home);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.logs(QStringLiteral("Audio route (launch): "))) << first.log().toStdString();
    ASSERT_TRUE(first.logs(QStringLiteral("Became active")));

    // The same home gives the second start the runtime, data and settings folders of the first,
    // which is already up by now.
    Program second(home);
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(second.log().contains(QStringLiteral("Launch: version="))) << "the second start built nothing";
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    ASSERT_TRUE(first.finished());
}

class TerminationSignal : public ::testing::TestWithParam<int> {};

// A signal left to its default action would kill the process and be reported as CrashExit.
// NormalExit with code 0 therefore shows that the program caught the signal and left by itself.
TEST_P(TerminationSignal, RunsOnlyTheTerminationSteps) {
    TempFolder home;
    Program program(home);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.logs(QStringLiteral("Became active"))) << program.log().toStdString();
    program.signal(GetParam());
    ASSERT_TRUE(program.finished());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.log().contains(QStringLiteral("Terminating normally"))) << program.log().toStdString();
    // The log file on disk has every line of the run up to the end.
    QFile file(home.file(QStringLiteral("data/com.dunmere.vellora/Diagnostics/Logs/diagnostics.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Terminating normally")));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names must be unique within a suite, and every value but
                             // SIGTERM becomes "sigint", so a third signal needs a name of its own
                             // here.
                             return std::string(info.param == SIGTERM ? "sigterm" : "sigint");
                         });

class UnusableSettings : public ::testing::TestWithParam<SettingsLayout> {};

// No start ends in an abort over its settings file: it opens the window or
// says "Vellora could not start", and the file stays as it was or is set
// aside whole. The alert itself is the launch tests' to read; here the log
// says which way the start went.
TEST_P(UnusableSettings, StartWithTheirSentenceAndKeepTheFile) {
    const SettingsLayout& layout = GetParam();
    TempFolder home;
    const QString config = home.file(QStringLiteral("config/com.dunmere.vellora"));
    const QString elsewhere = home.file(QStringLiteral("dotfiles"));
    // Only the parent of the settings folder is made; what stands at the config path itself is
    // left to the layout.
    ASSERT_TRUE(QDir().mkpath(home.file(QStringLiteral("config"))));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    layout.prepare(config, elsewhere);
    // Both folders go into one list, so a change in either shows. The first snapshot has to come
    // after prepare() and before the start.
    const auto state = [&] { return snapshot(home.file(QStringLiteral("config"))) + snapshot(elsewhere); };
    const QStringList before = state();
    const QByteArray found = bytesOf(config + QStringLiteral("/defaults.json"));

    Program program(home);
    ASSERT_TRUE(program.start());
    const QString line = QString::fromUtf8(layout.logLine);
    // An early exit also ends the wait, so it is reported at once and not after 20 seconds. The
    // result is dropped because the next two checks tell the cases apart.
    waitUntil([&] { return program.log().contains(line) || !program.running(); }, std::chrono::seconds(20));
    ASSERT_TRUE(program.running()) << "the start ended by itself:\n" << program.log().toStdString();
    EXPECT_TRUE(program.log().contains(line)) << program.log().toStdString();
    if (layout.outcome != SettingsLayout::Outcome::refused) {
        EXPECT_TRUE(program.logs(QStringLiteral("Became active"))) << "the window opened";
        EXPECT_FALSE(program.log().contains(QStringLiteral("Launch failed: ")));
    }
    program.signal(SIGTERM);
    ASSERT_TRUE(program.finished());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.log().contains(QStringLiteral("Terminating normally"))) << program.log().toStdString();
    // Compared only after the child has ended, when it can no longer write to the folders.
    expectSettingsKept(layout, config, before, state(), found);
    // Entries cannot be removed from a folder without write and search permission, so the owner
    // gets both back, after the comparison.
    QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnusableSettings, ::testing::ValuesIn(settingsLayouts), vellora::test::caseName);

// A real tray: an X server with trayer's system tray, the program's icon
// docked in it, the screen saved for a person to look at.
TEST(Program, DocksItsIconInARealTray) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    if (xvfb.isEmpty() || trayer.isEmpty() || import.isEmpty()) GTEST_SKIP() << "needs Xvfb, trayer and ImageMagick";

    QProcess server;
    // With -displayfd 1 the server picks a free display number itself and writes it to standard
    // output once it is ready.
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return server.canReadLine(); }, std::chrono::seconds(10)));
    // The line "5" with its newline becomes ":5".
    const QString display = QLatin1Char(':') + QString::fromLatin1(server.readLine()).trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess tray;
    tray.setProcessEnvironment(env);
    // The width of 64, the height of 32 and the top right position must match the rectangle
    // counted in paintedInTheCorner.
    tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                        QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("64"),
                        QStringLiteral("--height"), QStringLiteral("32"), QStringLiteral("--tint"), QStringLiteral("0x404040"),
                        QStringLiteral("--transparent"), QStringLiteral("true"), QStringLiteral("--alpha"), QStringLiteral("0")});
    ASSERT_TRUE(tray.waitForStarted(10000));
    QTest::qWait(800);

    TempFolder home;
    Program program(home, QStringLiteral("xcb"), display);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.logs(QStringLiteral("Audio route (launch): "))) << program.log().toStdString();

    const QString shot = binaryPath(QStringLiteral("artefacts/app"));
    QDir().mkpath(shot);
    const QString png = shot + QStringLiteral("/tray-icon-light.png");
    // The tray's corner holds the glyph: pixels other than the tray's own
    // ground. Docking takes a few round trips of the X server, longer on a
    // busy machine, so the screen is grabbed until the glyph shows.
    const auto paintedInTheCorner = [&] {
        // Gives the number of painted pixels, or -1 when the grab or the loading fails. Each grab
        // overwrites the picture, so the last one is what stays on disk.
        QProcess grab;
        grab.setProcessEnvironment(env);
        grab.start(import, {QStringLiteral("-window"), QStringLiteral("root"), png});
        if (!grab.waitForFinished(20000) || grab.exitCode() != 0) return -1;
        const QImage screen(png);
        if (screen.isNull()) return -1;
        // On the 1280 by 800 screen this covers x 1216 to 1279 and y 0 to 31. QRect's right() and
        // bottom() are the last pixels inside, hence the inclusive loops.
        const QRect corner(screen.width() - 64, 0, 64, 32);
        // The bottom right pixel stands for the ground and is compared exactly, so the glyph must
        // not reach it.
        const QRgb ground = screen.pixel(corner.right(), corner.bottom());
        int painted = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y)
            for (int x = corner.left(); x <= corner.right(); ++x)
                if (screen.pixel(x, y) != ground) ++painted;
        return painted;
    };
    int painted = -1;
    // The result is dropped because painted keeps the last count: -1 means no usable picture, 0 to
    // 20 means no icon was seen.
    waitUntil(
        [&] {
            painted = paintedInTheCorner();
            if (painted > 20) return true;
            QTest::qWait(250);
            return false;
        },
        std::chrono::seconds(30));
    ASSERT_GE(painted, 0) << "the screen could not be grabbed";
    EXPECT_GT(painted, 20) << "no icon in the tray";

    // The program goes first and the server last, since X clients lose their connection when the
    // server dies.
    program.signal(SIGTERM);
    EXPECT_TRUE(program.finished());
    tray.kill();
    tray.waitForFinished(5000);
    server.kill();
    server.waitForFinished(5000);
}

} // namespace
