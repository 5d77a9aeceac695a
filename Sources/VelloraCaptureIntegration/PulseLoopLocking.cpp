// Qt's sound-server engine (Qt 6.4) ends its connection when its library is
// unloaded, after main() returns, by disconnecting and releasing its context
// without taking its threaded main loop's lock while that loop's thread still
// runs; the two threads then change the loop's event lists at once, and
// libpulse aborts the process at exit ("io_events_please_scan == 0").
//
// These definitions stand in front of libpulse's for every caller in the
// process (the program's own symbols come first): a context's disconnect and
// release, called from outside the threaded loop it runs on, hold that loop's
// lock, as libpulse requires of every caller. A caller that holds it already
// takes it once more (the lock is recursive); a call from the loop's own
// thread, or on a context of a loop that is not threaded, passes straight on.
// Linked into every program that links the capture library (see its
// CMakeLists.txt), whether or not the program calls any of it.
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <dlfcn.h>

#include <mutex>
#include <unordered_map>

namespace {

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Which threaded loop each main-loop interface and each context belongs to.
class Loops {
public:
    static Loops& shared() {
        // Never destroyed: contexts are released after static destructors ran.
        static Loops* loops = new Loops;
        return *loops;
    }

    void addInterface(pa_mainloop_api* api, pa_threaded_mainloop* loop) {
        const std::lock_guard lock(m_mutex);
        m_interfaces[api] = loop;
    }
    void addContext(pa_context* context, pa_mainloop_api* api) {
        if (!context) return;
        const std::lock_guard lock(m_mutex);
        const auto found = m_interfaces.find(api);
        // A context at the address of one released before: its old entry goes.
        if (found == m_interfaces.end())
            m_contexts.erase(context);
        else
            m_contexts[context] = found->second;
    }
    pa_threaded_mainloop* loopOf(pa_context* context) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_contexts.find(context);
        return found == m_contexts.end() ? nullptr : found->second;
    }
    void remove(pa_threaded_mainloop* loop) {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_interfaces, [loop](const auto& entry) { return entry.second == loop; });
        std::erase_if(m_contexts, [loop](const auto& entry) { return entry.second == loop; });
    }

private:
    std::mutex m_mutex;
    std::unordered_map<pa_mainloop_api*, pa_threaded_mainloop*> m_interfaces;
    std::unordered_map<pa_context*, pa_threaded_mainloop*> m_contexts;
};

// Runs `call` holding the lock of the context's threaded loop, unless the
// caller is that loop's own thread.
template <typename Call>
void underLoopLock(pa_context* context, Call call) {
    pa_threaded_mainloop* loop = Loops::shared().loopOf(context);
    if (!loop || pa_threaded_mainloop_in_thread(loop)) {
        call();
        return;
    }
    pa_threaded_mainloop_lock(loop);
    call();
    pa_threaded_mainloop_unlock(loop);
}

} // namespace

extern "C" {

pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop* loop) {
    static const auto real = next<pa_mainloop_api* (*)(pa_threaded_mainloop*)>("pa_threaded_mainloop_get_api");
    pa_mainloop_api* api = real(loop);
    if (api) Loops::shared().addInterface(api, loop);
    return api;
}

void pa_threaded_mainloop_free(pa_threaded_mainloop* loop) {
    static const auto real = next<void (*)(pa_threaded_mainloop*)>("pa_threaded_mainloop_free");
    Loops::shared().remove(loop);
    real(loop);
}

pa_context* pa_context_new(pa_mainloop_api* api, const char* name) {
    static const auto real = next<pa_context* (*)(pa_mainloop_api*, const char*)>("pa_context_new");
    pa_context* context = real(api, name);
    Loops::shared().addContext(context, api);
    return context;
}

pa_context* pa_context_new_with_proplist(pa_mainloop_api* api, const char* name, const pa_proplist* properties) {
    static const auto real =
        next<pa_context* (*)(pa_mainloop_api*, const char*, const pa_proplist*)>("pa_context_new_with_proplist");
    pa_context* context = real(api, name, properties);
    Loops::shared().addContext(context, api);
    return context;
}

void pa_context_disconnect(pa_context* context) {
    static const auto real = next<void (*)(pa_context*)>("pa_context_disconnect");
    underLoopLock(context, [&] { real(context); });
}

void pa_context_unref(pa_context* context) {
    static const auto real = next<void (*)(pa_context*)>("pa_context_unref");
    underLoopLock(context, [&] { real(context); });
}

} // extern "C"
