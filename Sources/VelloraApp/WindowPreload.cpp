#include "VelloraApp/WindowPreload.h"

#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vellora {

WindowPreload::WindowPreload(QQmlEngine& engine) : m_engine(engine) { load(mainWindowUrl()); }

WindowPreload::~WindowPreload() = default;

QUrl WindowPreload::mainWindowUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/MainWindow.qml")); }

void WindowPreload::firstScreen(const NotesWindowView& view) {
    // The keys NotesWindow and Workspace make their first parts by.
    const QString screen = view.screen();
    load(view.componentUrl(QStringLiteral("screen.") + screen));
    if (screen != QStringLiteral("workspace")) return;
    const QString page = view.detailPage();
    load(view.componentUrl(page));
    // The capture page's banners, which most launches show (no speech model
    // yet, or no microphone): loaded while the page's objects are made, not
    // after them. One that does not show costs the loader thread alone.
    if (page == QStringLiteral("page.capture"))
        for (const QString& banner : {QStringLiteral("banner.speechModel"), QStringLiteral("banner.microphone")})
            load(view.componentUrl(banner));
}

void WindowPreload::load(const QUrl& url) {
    if (url.isEmpty()) return;
    m_loads.push_back(std::make_unique<QQmlComponent>(&m_engine, url, QQmlComponent::Asynchronous));
}

} // namespace vellora
