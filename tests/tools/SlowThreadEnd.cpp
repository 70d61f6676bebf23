// Preloaded into a host (LD_PRELOAD), slows the last step of a plug-in's workers by 100 ms
// (or VELLMORIN_THREAD_END_PAUSE_MS): once a std::thread's function has returned, its callable
// with its captures and the thread's own state are destroyed, in the code of whoever started
// the thread, and this pauses right before that. A close that returns before its workers have
// ended then lets the host unload code that one of them is still to run. Threads that name
// themselves (the plug-in's timer, which its owner joins as it stops it) keep their pace, so
// that waiting for them does not hide the workers' end. Nothing in the plug-in changes;
// tests/tools/slow-thread-end runs a host with it.
#include <dlfcn.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

namespace
{
thread_local bool namedItself = false;

struct Start
{
    void* (*routine) (void*);
    void* argument;
};

void pauseUnlessNamed()
{
    if (namedItself)
        return;
    static const long pauseMs = []
    {
        const char* given = std::getenv ("VELLMORIN_THREAD_END_PAUSE_MS");
        return given != nullptr ? std::atol (given) : 100L;
    }();
    const timespec pause { pauseMs / 1000, (pauseMs % 1000) * 1000 * 1000 };
    nanosleep (&pause, nullptr);
}

// What libstdc++'s own start routine of a std::thread does, with the pause between running the
// thread's function and destroying its state.
void* runStdThreadSlowToEnd (void* packed)
{
    const Start start = *static_cast<Start*> (packed);
    std::free (packed);
    const std::unique_ptr<std::thread::_State> state (static_cast<std::thread::_State*> (start.argument));
    state->_M_run();
    pauseUnlessNamed();
    return nullptr;
}

// libstdc++ starts threads for std::thread alone, and hands over the thread's state.
bool startedByStdThread (const void* caller)
{
    Dl_info info {};
    return dladdr (caller, &info) != 0 && info.dli_fname != nullptr
           && std::strstr (info.dli_fname, "libstdc++") != nullptr;
}
}   // namespace

extern "C" int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*routine) (void*),
                               void* argument)
{
    using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
    static const auto create = reinterpret_cast<Create> (dlsym (RTLD_NEXT, "pthread_create"));
    if (! startedByStdThread (__builtin_return_address (0)))
        return create (thread, attributes, routine, argument);

    auto* packed = static_cast<Start*> (std::malloc (sizeof (Start)));
    if (packed == nullptr)
        return create (thread, attributes, routine, argument);

    *packed = { routine, argument };
    const int result = create (thread, attributes, runStdThreadSlowToEnd, packed);
    if (result != 0)
        std::free (packed);
    return result;
}

extern "C" int pthread_setname_np (pthread_t thread, const char* name)
{
    using SetName = int (*) (pthread_t, const char*);
    static const auto setName = reinterpret_cast<SetName> (dlsym (RTLD_NEXT, "pthread_setname_np"));
    if (pthread_equal (thread, pthread_self()))
        namedItself = true;
    return setName (thread, name);
}
