#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace vellora {

class NotesModel;
class UserDefaults;

// Keeps the main window's frame and shows the window on request. In this
// form the window always has its full layout: no session runs that would
// turn it into the compact capture window. Main thread only.
class NotesWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize launchSize{1000, 640};

    // Restores the frame saved under `autosaveName` in `defaults`; a saved
    // frame smaller than the window's minimum (800 × 520) gives the launch
    // size instead.
    NotesWindowController(NotesModel& model, QQuickWindow& window, QString autosaveName, UserDefaults& defaults,
                          QObject* parent = nullptr);

    // Brings the window back (unhidden, not minimised) and in front; with
    // `activate` it also takes the keyboard focus.
    void show(bool activate);
    // Whether the window may close now (always, without a running session).
    bool shouldClose(QQuickWindow& window) const;
    // True while the window shows a sheet or the application runs a modal
    // window.
    bool presentsSheet() const;
    // Saves the full frame, so that the next launch opens it.
    void prepareForTermination();

    const QString& autosaveName() const noexcept { return m_autosaveName; }

private:
    void restoreFrame();
    void saveFrame();

    NotesModel& m_model;
    QPointer<QQuickWindow> m_window;
    QString m_autosaveName;
    UserDefaults& m_defaults;
};

} // namespace vellora
