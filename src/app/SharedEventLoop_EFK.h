#pragma once
// The event loop all instances of the module share (timers, posts, editor windows), lent by the
// host through its calls. Hosts may create, drive and close instances on several threads: the
// loop is run and changed by one thread at a time, under one process-wide lock.
#include <mutex>

namespace ZT::EFK::APP {

class SharedEventLoop {
public:
    // Held while the module starts or shuts down, an instance is created or closed, an editor
    // opens, closes or gets its calls, and while the loop runs.
    static std::recursive_mutex& lock();
    // Any thread: one pass of the loop, on the loop's own thread only (never the audio thread),
    // and left out while another thread holds the lock; the host's next call runs it.
    static void pump();
    // Any thread: pump, when something waits in the loop (a post, a due timer or task). For the
    // host's every call: the check makes no system call, the pass does.
    static void pumpWhenReady();
    // Under the lock: the calling thread runs the loop from now on. A host drives editors and
    // idles from its UI thread, whichever thread made the first instance (a project loader's
    // worker that has ended since).
    static void adoptCallingThread();
};

}  // namespace ZT::EFK::APP
