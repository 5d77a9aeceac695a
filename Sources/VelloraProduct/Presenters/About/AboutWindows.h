#pragma once

#include "VelloraProduct/Presenters/About/ProductAboutVersion.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace vellora {

class UserDefaults;

// The About and acknowledgements windows: each made on first use, kept
// when closed and shown again, transient for the main window and placed
// over it; the acknowledgements window's frame is saved under its autosave
// name and its notices verified anew each time it opens after a close.
// Main thread.
class ProductAboutWindows : public QObject {
    Q_OBJECT
public:
    struct Bundle {
        QVariantMap info;  // the information list (version texts)
        QString resources; // share/vellora of the installation (Licenses/)
        QUrl icon;         // the application's icon; empty draws a symbol
    };
    struct Environment {
        QQmlEngine* engine = nullptr;
        std::function<QWindow*()> mainWindow;
        std::shared_ptr<UserDefaults> defaults; // where frames are saved; may be null
        std::function<void(const QUrl&)> openURL;
    };

    ProductAboutWindows(QString name, Bundle bundle, std::optional<QString> frameAutosaveName, Environment environment,
                        QObject* parent = nullptr);
    ~ProductAboutWindows() override;

    void showAbout();
    void showAcknowledgements();

    QQuickWindow* aboutWindow() const { return m_about; }
    QQuickWindow* acknowledgementsWindow() const { return m_acknowledgements; }

    static inline const QUrl makerAddress = QUrl(QStringLiteral("https://vellora.app"));

private Q_SLOTS:
    void showAcknowledgementsSlot() { showAcknowledgements(); }
    void openMakerSlot() {
        if (m_environment.openURL) m_environment.openURL(makerAddress);
    }
    void openWebPageSlot();

private:
    QQuickWindow* create(const QString& type, const QVariantMap& properties);
    void fillAcknowledgements();
    void placeOverMainWindow(QQuickWindow* window) const;
    QString frameKey() const;
    void saveFrame() const;
    bool restoreFrame();
    void bringForward(QQuickWindow* window);

    QString m_name;
    Bundle m_bundle;
    std::optional<QString> m_frameAutosaveName;
    Environment m_environment;
    QPointer<QQuickWindow> m_about;
    QPointer<QQuickWindow> m_acknowledgements;
};

// The updater's window over `updater` (its window state), transient for
// the main window; it shows itself when the updater has something to say.
// Owned by the caller.
QQuickWindow* makeUpdateWindow(QQmlEngine& engine, QObject* updater, QWindow* mainWindow);

} // namespace vellora
