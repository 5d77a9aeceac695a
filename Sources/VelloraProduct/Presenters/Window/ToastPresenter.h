#pragma once

#include "VelloraProduct/Models/Recording/SavedRecording.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace vellora {

class NotesModel;

// The window's toast: one message at a time, gone after four seconds unless
// the pointer rests on it (then checked again every 0.3 s), and the
// saved-recording toast that raises it. A pinned toast shows from the start
// and never times out. Main thread only.
class ToastPresenter : public QObject {
    Q_OBJECT

public:
    // Schedules `run` after `milliseconds` while `context` lives; the
    // application's runs on Qt timers, tests advance a clock by hand.
    using Scheduler = std::function<void(int milliseconds, QObject* context, std::function<void()> run)>;

    ToastPresenter(NotesModel& model, std::optional<QString> pinned, QObject* parent = nullptr);

    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    // Placed above the capture page's controls there, else near the bottom.
    ToastFace face() const;
    std::optional<QString> text() const;

    // Raises "Saved to Notes": with Open in the full window; the compact
    // window hides its capture surface and opens the note at once.
    void recordingSaved(SavedRecording where);
    // A click on the toast removes it and runs its action.
    void pressed();
    void setHovering(bool hovering) { m_hovering = hovering; }

Q_SIGNALS:
    void changed();

private:
    struct Toast {
        QUuid id;
        QString text;
        QString action;
        std::function<void()> perform;
    };

    void show(Toast toast);
    void openSavedNote(SavedRecording where);
    void timeOut(QUuid id, int milliseconds);

    NotesModel& m_model;
    const bool m_pinned;
    Scheduler m_schedule;
    bool m_hovering = false;
    std::optional<Toast> m_toast;
};

} // namespace vellora
