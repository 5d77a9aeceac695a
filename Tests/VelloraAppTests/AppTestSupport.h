#pragma once

#include "ScriptedPlatform.h"
#include "TestSupport.h"

#include "VelloraApp/AppDelegate.h"
#include "VelloraCloudIntegration/ServiceConfiguration.h"

#include <QUrl>
#include <memory>
#include <vector>

namespace vellora::test {

// The development configuration on a loopback base nothing listens on:
// nothing at launch sends a request.
inline ServiceConfiguration developmentConfiguration() {
    return ServiceConfiguration(QStringLiteral("http://127.0.0.1:9/api/v1/"), ServiceConfiguration::developmentBundleID, true);
}

// An application delegate on scripted panels, in the test's private
// folders (the test launcher gives each program its own home and data
// folders). Leaving the event loop is recorded, not done.
struct TestApplication {
    std::shared_ptr<ScriptedAlertPresenter> alerts = std::make_shared<ScriptedAlertPresenter>();
    std::shared_ptr<ScriptedFileChooser> files = std::make_shared<ScriptedFileChooser>();
    std::shared_ptr<RecordingFileRevealer> revealer = std::make_shared<RecordingFileRevealer>();
    std::shared_ptr<RecordingUrlOpener> browser = std::make_shared<RecordingUrlOpener>();
    std::function<ServiceConfiguration()> configuration = developmentConfiguration;
    bool trayAvailable = false;
    std::vector<int> exits;

    // Requests the window's views started (the sign-in card reads the
    // sign-in methods) end against the closed port once the delegate has
    // gone, so that no coroutine is left suspended at exit.
    ~TestApplication() { runEventsFor(std::chrono::milliseconds(300)); }

    AppPlatform platform() {
        AppPlatform p;
        p.configuration = configuration;
        p.alerts = alerts;
        p.files = files;
        p.revealer = revealer;
        p.browser = browser;
        p.trayAvailable = [this] { return trayAvailable; };
        p.exit = [this](int code) { exits.push_back(code); };
        return p;
    }

    std::unique_ptr<AppDelegate> launch() {
        auto delegate = std::make_unique<AppDelegate>(platform());
        delegate->applicationDidFinishLaunching();
        // The menu bar's view joins the window right after its first frame.
        if (delegate->window()) {
            EXPECT_TRUE(waitUntil([&] { return delegate->menuBarShown(); }));
        }
        return delegate;
    }
};

} // namespace vellora::test
