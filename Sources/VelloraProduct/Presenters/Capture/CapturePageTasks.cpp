/*
 * Starts two detached coroutines when their boolean keys turn true and lets outdated ones stop
 * themselves. Each key change advances a counter, and the coroutine started for it carries the
 * number reached; a mismatch after a wait ends it. The coroutines hold the counters by shared
 * pointer, so the check still works once the owning object is gone.
 */
#include "VelloraProduct/Presenters/Capture/CapturePageTasks.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace vellora {

namespace {

using Generation = std::shared_ptr<quint64>;

bool current(const QPointer<NotesHost>& notes, const Generation& generation, quint64 mine) {
    return notes && *generation == mine;
}

// Neither task is kept or awaited by the page; each checks, after every
// wait, that the page still wants it.
QCoro::Task<> checkModelThenHistory(QPointer<NotesHost> notes, Generation generation, quint64 mine) {
    // The zero wait goes back to the event loop first, so the model is not called from inside
    // update(), which may itself be running in a handler of that model's signal.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!current(notes, generation, mine)) co_return;
    co_await notes->voice().checkModel();
    if (!current(notes, generation, mine)) co_return;
    co_await notes->voice().refreshHistory();
}

QCoro::Task<> refreshAvailability(QPointer<NotesHost> notes, Generation generation, quint64 mine) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!current(notes, generation, mine)) co_return;
    co_await notes->cloudTalk().refreshAvailability(false);
}

} // namespace

CapturePageTasks::~CapturePageTasks() {
    ++*m_model.generation;
    ++*m_availability.generation;
}

void CapturePageTasks::attach(NotesHost* notes, std::function<bool()> asksTalkAvailability) {
    m_notes = notes;
    m_asksTalkAvailability = std::move(asksTalkAvailability);
    for (Task* task : {&m_model, &m_availability}) {
        ++*task->generation;
        // An empty key equals neither true nor false, so update() treats both as changed and a
        // true key starts its task again for the new host.
        task->key.reset();
    }
    update();
}

void CapturePageTasks::update() {
    if (!m_notes) return;
    const bool isLocal = m_notes->isLocal();
    if (m_model.key != isLocal) modelKeyChanged(isLocal);
    const bool asks = m_asksTalkAvailability && m_asksTalkAvailability();
    if (m_availability.key != asks) availabilityKeyChanged(asks);
}

void CapturePageTasks::modelKeyChanged(bool isLocal) {
    m_model.key = isLocal;
    const quint64 mine = ++*m_model.generation;
    // In the cloud library the task does nothing.
    if (isLocal) (void)checkModelThenHistory(m_notes, m_model.generation, mine);
}

void CapturePageTasks::availabilityKeyChanged(bool asks) {
    m_availability.key = asks;
    // Advanced for a false key too: a task started with 2 finds 3 and stops.
    const quint64 mine = ++*m_availability.generation;
    if (asks) (void)refreshAvailability(m_notes, m_availability.generation, mine);
}

} // namespace vellora
