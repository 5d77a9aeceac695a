#pragma once

#include "VelloraProduct/Presenters/Window/MainWindowSurface.h"
#include "VelloraProduct/Presenters/Window/WindowMode.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class NotesModel;
class UserDefaults;

// Owns the main window's behaviour: follows the running session into the
// compact capture window and back to the full window at its remembered
// frame, answers "Vellora.showMainWindow" and "Vellora.showCapture", and
// handles sheets, full screen, minimising, closing and quitting while a
// session runs. The decisions are the mode machine's; this carries them
// out on the window and publishes the layout as NotesModel::windowLayout.
// The full frame is kept under the autosave name, never a compact one.
// Main thread only.
class NotesWindowController : public QObject {
    Q_OBJECT
public:
    using SessionReading = std::function<std::optional<RunningSession>()>;

    static constexpr QSize launchSize{1000, 640};
    static constexpr QSize fullMinimum{800, 520};

    // The application's controller over its QQuickWindow.
    NotesWindowController(NotesModel& model, QQuickWindow& window, QString autosaveName, UserDefaults& defaults,
                          QObject* parent = nullptr);
    // Over any window surface; without `running` the model's running session
    // for the empty fixture is read; without an autosave name no frame is kept.
    NotesWindowController(NotesModel& model, std::unique_ptr<MainWindowSurface> surface, std::optional<QString> autosaveName,
                          UserDefaults* defaults, SessionReading running,
                          NotificationCenter& commands = NotificationCenter::defaultCenter(), QObject* parent = nullptr);
    ~NotesWindowController() override;

    void refresh();
    void showLibrary();
    void showCapture();
    void show(bool activate);
    // False (and the compact window instead) while a session captures.
    bool shouldClose();
    bool shouldClose(QQuickWindow&) { return shouldClose(); }
    bool presentsSheet() const;
    void prepareForTermination();

    const WindowLayout& layout() const noexcept { return m_machine.layout(); }
    // The remembered full frame, in Qt coordinates.
    std::optional<QRect> rememberedFullFrame() const;
    const QString& autosaveName() const noexcept { return m_autosave; }
    MainWindowSurface& surface() noexcept { return *m_surface; }

private Q_SLOTS:
    void deferredRefresh();

private:
    void restoreSavedFrame();
    void saveFrame();
    void storeFrame(const QRect& frame);
    void scheduleRefresh();
    void apply(const WindowModeMachine::Effect& effect, std::optional<CaptureKind> ended);
    void presentOutcome(CaptureKind kind);
    std::optional<ScreenArea> screenFor(const QRect& frame) const;
    bool capturing(const std::optional<RunningSession>& session) const { return session && session->capturing; }
    // Qt's top-left screen coordinates to the machine's bottom-left ones and back.
    double flipHeight() const;
    QRectF toFrame(const QRect& rect) const;
    QRect fromFrame(const QRectF& frame) const;

    NotesModel& m_model;
    std::unique_ptr<MainWindowSurface> m_surface;
    std::optional<QString> m_autosaveName;
    QString m_autosave;
    UserDefaults* m_defaults = nullptr;
    SessionReading m_running;
    NotesWindowCommand m_commands;
    WindowModeMachine m_machine;
    bool m_leavingFullScreen = false;
    bool m_compactAfterFullScreen = false;
    bool m_refreshScheduled = false;
};

} // namespace vellora
