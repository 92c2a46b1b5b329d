#include "ThreadWorker_EFK.h"

namespace ZT::EFK::COMP {

// The first wait is not virtual: the thread starts while derived constructors still run, and
// only a wake (after construction) may reach the derived class.
ThreadWorker::ThreadWorker() : m_thread([this] {
    if (waitForWake()) run();
}) {}

ThreadWorker::~ThreadWorker() { close(); }

bool ThreadWorker::waitForWake() {
    if (m_bStop.load(std::memory_order_acquire)) return false;
    m_iWaiters.fetch_add(1, std::memory_order_acq_rel);
    m_semaphore.acquire();
    return !m_bStop.load(std::memory_order_acquire);
}

void ThreadWorker::run() {
    do {
        if (!doThreadWork()) return;
    } while (waitForWake());
}

void ThreadWorker::wake() {
    int32_t waiters = m_iWaiters.load(std::memory_order_acquire);
    while (waiters >= 0) {
        if (m_iWaiters.compare_exchange_weak(waiters, waiters - 1, std::memory_order_acq_rel)) {
            m_semaphore.release();
            return;
        }
    }
}

void ThreadWorker::invokeThread() { wake(); }

void ThreadWorker::close() {
    m_bStop.store(true, std::memory_order_release);
    wake();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

}  // namespace ZT::EFK::COMP
