#pragma once

#include "VelloraApp/StatusItemPresentation.h"

#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace vellora {

class NotesModel;

// The menu-bar item: a tray icon while the setting is on and the desktop
// has a tray, its tooltip and menu following the running session. The
// menu is rebuilt each time it opens. Main thread only.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    using TrayAvailable = std::function<bool()>;

    // `presentsSheet`: whether the main window shows a sheet or a modal
    // window runs; `showWindow`: shows and activates the main window.
    // `trayAvailable` defaults to QSystemTrayIcon::isSystemTrayAvailable.
    StatusItemController(NotesModel& model, std::function<bool()> presentsSheet, std::function<void()> showWindow,
                         TrayAvailable trayAvailable = {}, QObject* parent = nullptr);
    ~StatusItemController() override;

    // The tray icon, present exactly while the setting is on (and a tray
    // exists).
    QSystemTrayIcon* item() const noexcept { return m_item.get(); }
    QMenu* menu() const noexcept { return m_menu.get(); }

    // What runs now, read from the recording model and the two talk models.
    StatusItemState state() const;
    StatusItemPresentation presentation() const { return StatusItemPresentation::of(state()); }

    // Rebuilds the menu's items from the current state.
    void menuNeedsUpdate();

    void perform(StatusItemPresentation::Action action);
    void toggleRecording();
    void openSession();
    void openWindow();
    void openSettings();
    void quit();

    // The icon of one look: the glyph in the recording colour or the
    // window text colour, at the sizes a tray asks for.
    static QIcon icon(bool recording);

Q_SIGNALS:
    // The user chose Quit: the application's quit path decides.
    void quitRequested();

private:
    void apply();
    void refresh();
    void scheduleRefresh();
    bool settingIsOn() const;

    NotesModel& m_model;
    std::function<bool()> m_presentsSheet;
    std::function<void()> m_showWindow;
    TrayAvailable m_trayAvailable;
    std::unique_ptr<QSystemTrayIcon> m_item;
    std::unique_ptr<QMenu> m_menu;
    bool m_refreshQueued = false;
    std::optional<bool> m_drawnActive;
};

} // namespace vellora
