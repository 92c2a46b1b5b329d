#pragma once
// The framework's background worker: a thread that sleeps until woken and then does one round
// of work. Waking never blocks (any thread, the audio thread included); wakes that arrive while
// the worker is busy merge into one more round.
#include <atomic>
#include <cstdint>
#include <semaphore>
#include <thread>

namespace ZT::EFK::COMP {

class ThreadWorker {
public:
    // Starts the thread, which waits for the first wake.
    ThreadWorker();
    ThreadWorker(const ThreadWorker&) = delete;
    ThreadWorker& operator=(const ThreadWorker&) = delete;
    // Stops and joins a thread still running. A derived class closes the worker in its own
    // destructor, before the members its doThreadWork uses go.
    virtual ~ThreadWorker();

    // Any thread, never blocks: one more round of doThreadWork.
    void invokeThread();
    // Asks the thread to stop, wakes it and joins it. A waiting worker ends without more work.
    void close();

protected:
    // The worker thread after its first wake: works, waits, until stopped or doThreadWork
    // answers false.
    virtual void run();
    // Worker thread. False ends the thread.
    virtual bool doThreadWork() = 0;

private:
    void wake();
    // Waits for one wake; false when stopped.
    bool waitForWake();

    std::atomic<bool> m_bStop{false};
    // Above 0: the worker waits; -1: a wake is pending.
    std::atomic<int32_t> m_iWaiters{0};
    std::counting_semaphore<> m_semaphore{0};
    std::thread m_thread;  // last: started once the members above exist
};

}  // namespace ZT::EFK::COMP
