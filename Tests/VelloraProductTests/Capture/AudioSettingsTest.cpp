/*
 * Tests the audio settings page and the microphone permission view, each loaded from its QML
 * address with a notes model. After loading, a test replaces what the page would ask of the
 * system: the sound settings programs, the input devices and the microphone's state. It then calls
 * settle() and reads the named items. Settings programs are shell scripts in a temporary folder,
 * so a click starts a real process whose arguments can be checked. The microphone's state lives in
 * the fixture's `access` field, and a change there shows after the permission is read again.
 */
#include "CaptureViewHost.h"

#include "Artefacts.h"
#include "QmlTestSupport.h"

#include "VelloraPlatform/SoundSettings.h"
#include "VelloraProduct/Presenters/Capture/AudioSettingsView.h"
#include "VelloraProduct/Presenters/Capture/MicrophonePermission.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QPromise>
#include <QCoro/QCoroFuture>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

const QUrl audioSettingsUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/AudioSettings.qml"_s);
const QUrl microphoneViewUrl(u"qrc:/qt/qml/Vellora/Product/qml/Capture/MicrophonePermissionView.qml"_s);

// A folder of stand-in settings programs that write what they were started
// with into a file, so a test sees the real child process run.
class SettingsPrograms {
public:
    // Each program is a shell script that writes its own name and its arguments to the shared
    // file. Started with "sound", gnome-control-center leaves "gnome-control-center sound".
    void install(const QString& name) {
        QFile script(folder.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"%1 $*\" > '%2'\n").arg(name, startedFile()).toUtf8());
        // Closing writes out the buffered text, so the script is complete before it can be
        // started.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // This folder is the one place given to search, so a settings program installed on the machine
    // running the tests does not affect the result.
    std::shared_ptr<SoundSettings> settings() const { return std::make_shared<DesktopSoundSettings>(QStringList{folder.path()}); }
    QString startedFile() const { return folder.filePath(u"started"_s); }
    // The program's name and arguments once it ran.
    QString started() const {
        // The shell creates the file before echo writes to it, so existence alone could give an
        // empty text; the size is tested too. If nothing runs in time, the result is empty and the
        // caller's comparison fails.
        if (!waitUntil([&] { return QFile::exists(startedFile()) && QFileInfo(startedFile()).size() > 0; })) return {};
        QFile file(startedFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    // Removed with everything in it when this object goes, so the object must outlive any click
    // that starts a program.
    QTemporaryDir folder;
};

// The Audio pane and the microphone view, loaded as the settings page
// loads them: by their URL, given the notes model.
class AudioPane : public CaptureViewHost {
protected:
    // Null when the loaded page has no such property, as with the microphone view by itself. The
    // artefact test uses this to tell the two pages apart.
    AudioSettingsView* audio() const { return qobject_cast<AudioSettingsView*>(pane->property("audio").value<QObject*>()); }
    MicrophonePermission* permission() const {
        auto* view = item(u"microphonePermission"_s);
        return view ? qobject_cast<MicrophonePermission*>(view->property("permission").value<QObject*>()) : nullptr;
    }
    // The permission as the tests set it, with a request that answers when
    // `answer` finishes.
    void useMicrophone(MicrophonePermission* view) {
        // Both functions read `access` when they are called, so a test changes the microphone by
        // assigning the field.
        view->setMicrophone([this] { return access; },
                            [this]() -> QCoro::Task<bool> {
                                // The request is suspended here and reads `access` after it
                                // resumes, so a test sets the outcome before it finishes `answer`.
                                // The coroutine reaches `this` through the lambda object, which
                                // must therefore live until the request ends.
                                co_await answer.future();
                                co_return access == MicrophoneAccess::allowed;
                            });
    }

    MicrophoneAccess access = MicrophoneAccess::allowed;
    // A promise finishes once, so it can hold back one request per test; a later request would be
    // answered straight away.
    QPromise<void> answer;
};

TEST_F(AudioPane, ShowsTheMicrophoneRowTheSoundSettingsAndTheLanguage) {
    NotesModel& notes = localModel();
    SettingsPrograms programs;
    // Both programs are there, so the click at the end also shows that the desktop's settings are
    // chosen ahead of the volume control.
    programs.install(u"gnome-control-center"_s);
    programs.install(u"pavucontrol"_s);
    ASSERT_NE(load(audioSettingsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    // These replacements need the loaded page, since audio() and permission() are read from it.
    // settle() then lets the items take up the new values.
    audio()->setSoundSettings(programs.settings());
    useMicrophone(permission());
    settle();
    EXPECT_EQ(item(u"audioInput"_s)->property("footer").toString(),
              u"Vellora uses the system input. Choose it in your system's Sound settings, under Input."_s);
    EXPECT_EQ(item(u"microphoneRow"_s)->property("detail").toString(), u"An input was found and opened."_s);
    EXPECT_EQ(text(u"microphoneAllowed"_s), u"Ready"_s);
    EXPECT_TRUE(shown(u"microphoneAllowed"_s));
    EXPECT_FALSE(shown(u"microphone.checkAgain"_s)) << "allowed offers no button";
    EXPECT_EQ(item(u"audioLanguagePicker"_s)->property("displayText").toString(), u"English"_s);
    EXPECT_TRUE(item(u"audioLanguagePicker"_s)->isEnabled());
    saveArtefactsLightAndDark(window, u"settings"_s, u"audio-microphone-ready"_s);

    click(u"soundSettings"_s);
    EXPECT_EQ(programs.started(), u"gnome-control-center sound"_s) << "the desktop's settings, on their Sound page";
}

TEST_F(AudioPane, SoundSettingsFallBackToTheVolumeControlAndHideWithoutEither) {
    NotesModel& notes = localModel();
    SettingsPrograms programs;
    ASSERT_NE(load(audioSettingsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    // The folder is still empty at this point, so the search finds nothing and the button is
    // hidden, while the input row stays.
    audio()->setSoundSettings(programs.settings());
    settle();
    EXPECT_FALSE(shown(u"soundSettings"_s)) << "no settings program is installed";
    EXPECT_TRUE(shown(u"inputDeviceRow"_s));

    programs.install(u"pavucontrol"_s);
    // Emitted by hand, as if the user had come back from installing the program. The pane searches
    // again on this signal.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    ASSERT_TRUE(shown(u"soundSettings"_s)) << "found again when the application becomes active";
    click(u"soundSettings"_s);
    // The volume control is started without arguments. The script then writes "pavucontrol " with
    // a space at the end, which started() trims.
    EXPECT_EQ(programs.started(), u"pavucontrol"_s);
}

TEST_F(AudioPane, InputDeviceRowNamesTheOnlyInput) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(audioSettingsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    // A name is given only when there is exactly one input. With two, the row cannot tell which
    // one the system uses, and with none there is nothing to name; both leave the detail empty.
    const struct {
        QStringList inputs;
        QString shown;
    } cases[] = {
        {{u"Built-in Audio Analog Stereo"_s}, u"Built-in Audio Analog Stereo"_s},
        {{u"Built-in Audio Analog Stereo"_s, u"USB Headset"_s}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inputs.join(u", "_s).toStdString());
        // The function keeps its own copy of the list, so it does not depend on the loop variable.
        audio()->setInputDevices([inputs = c.inputs] { return inputs; });
        settle();
        EXPECT_EQ(item(u"inputDeviceRow"_s)->property("detail").toString(), c.shown);
    }
}

TEST_F(AudioPane, ChosenLanguageIsTheVoiceModelsAtOnce) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(audioSettingsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    // Calls the picker's signal directly, as a choice in its list would, without opening the
    // popup.
    QMetaObject::invokeMethod(item(u"audioLanguagePicker"_s), "chosen", Q_ARG(QString, u"ro"_s));
    settle();
    EXPECT_EQ(notes.voice().language(), u"ro"_s);
    EXPECT_EQ(item(u"audioLanguagePicker"_s)->property("displayText").toString(), u"Romanian"_s);
    // Now the change comes from the model, and the picker has to follow it.
    notes.voice().setLanguage(u"xx"_s);
    settle();
    EXPECT_EQ(item(u"audioLanguagePicker"_s)->property("displayText").toString(), u"xx"_s)
        << "a code not in the list shows the code";
}

TEST_F(AudioPane, PickerListNamesEachLanguage) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(audioSettingsUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    QObject* popup = item(u"audioLanguagePicker"_s)->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    // itemAtIndex() returns null for a row that has not been created, so the popup is opened and
    // settled before its rows are read.
    QMetaObject::invokeMethod(popup, "open");
    settle();
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(list, nullptr);
    // The first entry names std::pair so that the type of the list can be deduced; the braced
    // entries after it take the same type.
    for (const auto& [index, name] : {std::pair{0, u"English"_s}, {1, u"Romanian"_s}, {2, u"Spanish"_s}}) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        ASSERT_NE(row, nullptr) << index;
        EXPECT_EQ(row->property("text").toString(), name);
    }
}

TEST_F(AudioPane, DeniedBannerOpensSettingsAndFollowsTheReturnToTheApplication) {
    NotesModel& notes = localModel();
    SettingsPrograms programs;
    programs.install(u"gnome-control-center"_s);
    access = MicrophoneAccess::denied;
    ASSERT_NE(load(microphoneViewUrl, {{u"notes"_s, QVariant::fromValue(&notes)}, {u"style"_s, u"banner"_s}}), nullptr);
    // This view has no audio pane around it, so the settings programs go to the permission itself.
    permission()->setSoundSettings(programs.settings());
    useMicrophone(permission());
    settle();
    ASSERT_TRUE(shown(u"microphoneBanner"_s));
    EXPECT_EQ(item(u"microphoneBanner"_s)->property("message").toString(),
              u"The microphone could not be opened. Check the input in your system's Sound settings, under Input."_s);
    EXPECT_EQ(text(u"microphone.openSettings"_s), u"Open Sound Settings"_s);
    click(u"microphone.openSettings"_s);
    EXPECT_EQ(programs.started(), u"gnome-control-center sound"_s);

    // Changing the field notifies nobody. The signal on the next line makes the permission read it
    // again, as a return from the system's settings would.
    access = MicrophoneAccess::allowed;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_FALSE(shown(u"microphonePermission"_s)) << "an allowed microphone takes no banner";
    // The view gives up its height too, so no gap is left where the banner stood.
    EXPECT_EQ(pane->height(), 0);
}

TEST_F(AudioPane, CheckAgainAndAllowReadThePermissionAgain) {
    NotesModel& notes = localModel();
    access = MicrophoneAccess::notRequested;
    ASSERT_NE(load(microphoneViewUrl, {{u"notes"_s, QVariant::fromValue(&notes)}}), nullptr);
    useMicrophone(permission());
    settle();
    ASSERT_TRUE(shown(u"microphone.allow"_s));
    // Started before the click, so the request has a running promise to wait on and stays open
    // until finish().
    answer.start();
    click(u"microphone.allow"_s);
    EXPECT_TRUE(permission()->requesting());
    EXPECT_FALSE(item(u"microphone.allow"_s)->isEnabled()) << "disabled while the request runs";
    EXPECT_FALSE(item(u"microphone.checkAgain"_s)->isEnabled());
    // Set while the request is suspended: on resuming, it finds the microphone denied and answers
    // false.
    access = MicrophoneAccess::denied;
    answer.finish();
    ASSERT_TRUE(waitUntil([&] { return !permission()->requesting(); }));
    settle();
    EXPECT_EQ(item(u"microphoneRow"_s)->property("detail").toString(),
              u"The microphone could not be opened. Check the input in your system's Sound settings, under Input."_s);
    EXPECT_FALSE(shown(u"microphone.allow"_s));

    access = MicrophoneAccess::allowed;
    // Unlike the request, this reading is complete when the click returns, so the row is checked
    // without settle().
    click(u"microphone.checkAgain"_s);
    EXPECT_EQ(item(u"microphoneRow"_s)->property("detail").toString(), u"An input was found and opened."_s);
    EXPECT_EQ(text(u"microphoneAllowed"_s), u"Ready"_s);
    EXPECT_TRUE(shown(u"microphoneAllowed"_s));
}

// The live microphone answers "allowed", which by itself shows no banner. The banner seen here can
// therefore come only from the `fixture` property.
TEST_F(AudioPane, FixtureIsShownWhileTheLivePermissionIsStillRead) {
    NotesModel& notes = localModel();
    ASSERT_NE(load(microphoneViewUrl, {{u"notes"_s, QVariant::fromValue(&notes)},
                                       {u"style"_s, u"banner"_s},
                                       {u"fixture"_s, u"denied"_s},
                                       {u"isCapturing"_s, true}}),
              nullptr);
    useMicrophone(permission());
    settle();
    ASSERT_TRUE(shown(u"microphoneBanner"_s));
    EXPECT_FALSE(shown(u"microphone.checkAgain"_s)) << "no buttons while the host captures";
    access = MicrophoneAccess::denied;
    // Underneath the fixture the permission still works: a new reading takes up the changed state
    // and its sentence.
    permission()->checkAgain();
    EXPECT_EQ(permission()->access(), MicrophoneAccess::denied);
    EXPECT_EQ(permission()->view().detail,
              u"The microphone could not be opened. Check the input in your system's Sound settings, under Input."_s);
}

// ---- Artefacts ----------------------------------------------------------------

class AudioArtefacts : public AudioPane, public testing::WithParamInterface<ArtefactAppearance> {};

TEST_P(AudioArtefacts, RenderForAPerson) {
    GetParam().apply();
    struct Screen {
        const char* name;
        QUrl url;
        QVariantMap properties;
        MicrophoneAccess access;
        QSize size;
    };
    const Screen screens[] = {
        {"audio-settings", audioSettingsUrl, {}, MicrophoneAccess::allowed, {560, 360}},
        {"audio-settings-denied", audioSettingsUrl, {}, MicrophoneAccess::denied, {560, 380}},
        {"microphone-banner", microphoneViewUrl, {{u"style"_s, u"banner"_s}}, MicrophoneAccess::denied, {560, 110}},
        {"microphone-row", microphoneViewUrl, {}, MicrophoneAccess::denied, {560, 100}},
    };
    SettingsPrograms programs;
    programs.install(u"pavucontrol"_s);
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        NotesModel& notes = localModel();
        // A copy, because the table is constant and each screen needs the model made for its own
        // round.
        QVariantMap properties = screen.properties;
        properties.insert(u"notes"_s, QVariant::fromValue(&notes));
        ASSERT_NE(load(screen.url, properties, screen.size), nullptr);
        // Set before the functions are installed, so the first reading already gives this screen's
        // state.
        access = screen.access;
        useMicrophone(permission());
        if (audio()) {
            audio()->setSoundSettings(programs.settings());
            audio()->setInputDevices([] { return QStringList{u"Built-in Audio Analog Stereo"_s}; });
        }
        permission()->setSoundSettings(programs.settings());
        saveArtefact(window, u"capture"_s, QString::fromUtf8(screen.name), GetParam());
        // The page holds a pointer to the model, so it is unloaded before the model is destroyed.
        // The next round then starts with a new one.
        unload();
        model.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, AudioArtefacts, testing::ValuesIn(artefactAppearances()), appearanceName);

} // namespace
