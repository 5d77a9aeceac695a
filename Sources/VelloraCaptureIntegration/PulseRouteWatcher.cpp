/*
 * Watches the sound server's default source and sink over a connection of its own, and reports
 * once when either differs from the names given at construction or when an established connection
 * fails. The constructor connects and starts a threaded loop; from then on a ready context
 * subscribes to changes, each event asks for the server's defaults, and the reply is compared with
 * the names. The change callback runs on the loop's thread, so it must not destroy the watcher,
 * whose destructor stops that loop.
 */
#include "VelloraCaptureIntegration/PulseRouteWatcher.h"

#include <pulse/pulseaudio.h>

#include <atomic>

namespace vellora {

// Its address is the data pointer of the libpulse callbacks, so it must outlive the loop's thread.
struct PulseRouteWatcher::State {
    QByteArray inputName;
    QByteArray outputName;
    std::function<void()> onChange;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // Atomic because the loop's thread writes it while isWatching() may read it from another.
    std::atomic<bool> watching{false};
    bool reported = false;

    // Latches before calling out, so later events are ignored even if the defaults return to the
    // expected names. The flag needs no lock, being used only on the loop's thread.
    void report() {
        if (reported) return;
        reported = true;
        if (onChange) onChange();
    }

    static void serverInfo(pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<State*>(data);
        if (!info) return;
        const QByteArray source = info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
        const QByteArray sink = info->default_sink_name ? QByteArray(info->default_sink_name) : QByteArray();
        // An empty expected name switches off that comparison. With input "mic-a" and an empty
        // output, a default source of "mic-b" or none at all reports, while a new sink doesn't.
        if ((!self->inputName.isEmpty() && source != self->inputName)
            || (!self->outputName.isEmpty() && sink != self->outputName))
            self->report();
    }

    static void event(pa_context* context, pa_subscription_event_type_t, uint32_t, void* data) {
        // Any change of the server, its sources or sinks: compare the defaults again.
        pa_operation* operation = pa_context_get_server_info(context, &State::serverInfo, data);
        // Gives up only this reference; the request still completes and calls serverInfo.
        if (operation) pa_operation_unref(operation);
    }

    static void contextState(pa_context* context, void* data) {
        auto* self = static_cast<State*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            pa_context_set_subscribe_callback(context, &State::event, data);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SOURCE
                                                                  | PA_SUBSCRIPTION_MASK_SINK);
            if (pa_operation* operation = pa_context_subscribe(context, mask, nullptr, nullptr)) pa_operation_unref(operation);
            self->watching = true;
            // Catches a default that changed before the subscription existed. Asking after
            // subscribing leaves no gap: a later change arrives as an event.
            event(context, PA_SUBSCRIPTION_EVENT_CHANGE, 0, data);
            break;
        }
        case PA_CONTEXT_FAILED:
            // The server went away: the route the recording used is gone.
            if (self->watching) self->report();
            // Cleared only after the test above. A connection that fails before becoming ready
            // finds it false and reports nothing.
            self->watching = false;
            break;
        case PA_CONTEXT_UNCONNECTED:
        case PA_CONTEXT_CONNECTING:
        case PA_CONTEXT_AUTHORIZING:
        case PA_CONTEXT_SETTING_NAME:
        case PA_CONTEXT_TERMINATED:
            break;
        }
    }
};

PulseRouteWatcher::PulseRouteWatcher(QByteArray inputName, QByteArray outputName, std::function<void()> onChange)
    : m_state(std::make_unique<State>()) {
    m_state->inputName = std::move(inputName);
    m_state->outputName = std::move(outputName);
    m_state->onChange = std::move(onChange);
    m_state->loop = pa_threaded_mainloop_new();
    // Each early return leaves a watcher that never reports; the destructor copes with a missing
    // loop or context.
    if (!m_state->loop) return;
    m_state->context = pa_context_new(pa_threaded_mainloop_get_api(m_state->loop), "vellora-route-watcher");
    if (!m_state->context) return;
    // Set before the loop starts, so no lock is needed yet and no state change is missed.
    pa_context_set_state_callback(m_state->context, &State::contextState, m_state.get());
    if (pa_context_connect(m_state->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
    pa_threaded_mainloop_start(m_state->loop);
}

PulseRouteWatcher::~PulseRouteWatcher() {
    if (m_state->loop) {
        pa_threaded_mainloop_lock(m_state->loop);
        if (m_state->context) {
            // Callbacks are detached first, so the disconnect below can't call back into this
            // state.
            pa_context_set_state_callback(m_state->context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_state->context, nullptr, nullptr);
            pa_context_disconnect(m_state->context);
        }
        // Stopping waits for the loop's thread, which needs this lock to finish; holding it here
        // would deadlock.
        pa_threaded_mainloop_unlock(m_state->loop);
        pa_threaded_mainloop_stop(m_state->loop);
    }
    // The context goes before the loop because it still uses the loop's interface while being
    // released.
    if (m_state->context) pa_context_unref(m_state->context);
    if (m_state->loop) pa_threaded_mainloop_free(m_state->loop);
}

bool PulseRouteWatcher::isWatching() const { return m_state->watching; }

} // namespace vellora
