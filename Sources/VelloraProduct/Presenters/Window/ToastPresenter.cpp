/*
 * Keeps the current toast in m_toast and hands the view its text and action as a ToastFace.
 * Raising, timing out and pressing each change m_toast first and then emit changed(), so a
 * listener that reads face() sees the new state. Each toast carries a fresh id, which lets a timer
 * tell its own toast from a later one.
 */
#include "VelloraProduct/Presenters/Window/ToastPresenter.h"

#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

#include <QPointer>
#include <QTimer>

namespace vellora {

namespace {

constexpr int toastMilliseconds = 4000;
constexpr int hoverCheckMilliseconds = 300;

} // namespace

ToastPresenter::ToastPresenter(NotesModel& model, std::optional<QString> pinned, QObject* parent)
    : QObject(parent), m_model(model), m_pinned(pinned.has_value()) {
    m_schedule = [](int milliseconds, QObject* context, std::function<void()> run) {
        QTimer::singleShot(milliseconds, context, std::move(run));
    };
    // A toast given here gets no timer, and m_pinned keeps show() from starting one for later
    // toasts too.
    if (pinned) m_toast = Toast{QUuid::createUuid(), *pinned, {}, [] {}};
}

ToastFace ToastPresenter::face() const {
    if (!m_toast) return {};
    return {true, m_toast->text, m_toast->action, m_model.navigation().section() == QLatin1String("capture") ? 132 : 24};
}

std::optional<QString> ToastPresenter::text() const {
    if (!m_toast) return std::nullopt;
    return m_toast->text;
}

void ToastPresenter::recordingSaved(SavedRecording where) {
    const QString text = QStringLiteral("Saved to Notes");
    // The guarded pointer lets the action outlive the presenter: it then does nothing.
    QPointer<ToastPresenter> self(this);
    const auto openNote = [self, where] {
        if (self) self->openSavedNote(where);
    };
    if (m_model.navigation().windowLayout().isFull()) {
        show({QUuid::createUuid(), text, QStringLiteral("Open"), openNote});
    } else {
        m_model.navigation().setCaptureSurface(CaptureSurface::hidden);
        openNote();
        show({QUuid::createUuid(), text, QString(), [] {}});
    }
}

void ToastPresenter::openSavedNote(SavedRecording where) {
    // Each recording model opens the note its own saved recording produced;
    // the task runs on by itself and reports through its model.
    if (where == SavedRecording::cloud)
        (void)m_model.cloudRecord().openSavedNote();
    else
        (void)m_model.voice().openSavedNote();
}

void ToastPresenter::show(Toast toast) {
    const QUuid id = toast.id;
    m_toast = std::move(toast);
    Q_EMIT changed();
    if (!m_pinned) timeOut(id, toastMilliseconds);
}

void ToastPresenter::timeOut(QUuid id, int milliseconds) {
    QPointer<ToastPresenter> self(this);
    m_schedule(milliseconds, this, [self, id] {
        // A replaced or removed toast's timer ends without touching the new one.
        if (!self || !self->m_toast || self->m_toast->id != id) return;
        // While hovered, the same id is checked again: if the pointer leaves 4.1 s after the toast
        // came, it goes at about 4.3 s.
        if (self->m_hovering) {
            self->timeOut(id, hoverCheckMilliseconds);
            return;
        }
        self->m_toast.reset();
        Q_EMIT self->changed();
    });
}

void ToastPresenter::pressed() {
    if (!m_toast) return;
    // The action is copied out and the toast cleared before it runs, so a toast raised by the
    // action is not wiped by this reset.
    const auto perform = m_toast->perform;
    m_toast.reset();
    Q_EMIT changed();
    if (perform) perform();
}

} // namespace vellora
