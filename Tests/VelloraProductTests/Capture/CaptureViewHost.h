#pragma once

#include "VelloraProductTests/Window/WindowTestSupport.h"

#include "QmlTestSupport.h"
#include "QmlWindowFixture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <string>

namespace vellora::test {

// An account named as the service names accounts: cloud voice takes only
// UUID identifiers, which the notes fixture's short ones are not.
inline const std::string voiceUser = "7a6b5c4d-3e2f-4a1b-8c9d-0e1f2a3b4c5d";
inline const std::string voiceTenant = "5f0c2a4e-8d1b-4c3a-9e7f-0a1b2c3d4e5f";

inline AccountSession voiceAccount() {
    AccountSession session = accountSession();
    session.user.id = QString::fromStdString(voiceUser);
    session.user.tenantId = QString::fromStdString(voiceTenant);
    session.tenant.id = QString::fromStdString(voiceTenant);
    return session;
}

// What the service answers for that account when it is confirmed.
inline std::string voiceIdentity() { return FakeAccountCore::identityOf(voiceUser, voiceTenant, "pro"); }

// One view alone in a window of the page colour, loaded by its URL with
// initial properties, over the models of `Fixture` (by default the notes
// fixture); any QML warning fails.
template <typename Fixture>
class ViewHostOver : public Fixture, public QmlWindowFixture {
protected:
    void TearDown() override {
        unload();
        Fixture::TearDown();
    }

    // `fill`: the view gets the window's height too, else its own.
    QQuickItem* load(const QUrl& url, QVariantMap properties, QSize size = {560, 360}, bool fill = false) {
        const ViewPlacement placement{"import QtQuick\nimport Vellora.Design\nWindow { color: VLColor.canvas }\n", 20, fill};
        pane = loadView(url, properties, size, placement);
        return pane;
    }
    // The application's main window around `view`, in place of a view alone.
    QQuickWindow* loadMainWindow(NotesWindowView& view, QSize size) {
        pane = nullptr;
        if (!test::loadMainWindow(*this, view, size)) return nullptr;
        pane = window->contentItem();
        return window;
    }
    // Before the next load: the view and its window go (their warnings fail
    // the test).
    void unload() {
        pane = nullptr;
        closeWindow();
    }

    template <typename T>
    T* presenter(const char* property) const {
        return pane ? qobject_cast<T*>(pane->property(property).value<QObject*>()) : nullptr;
    }

    QQuickItem* pane = nullptr;
};

using CaptureViewHost = ViewHostOver<NotesFixture>;

} // namespace vellora::test
