#pragma once
// Host threads that take turns at the work they are handed, as a host's process graph renders
// one unit on whichever of its workers is free: run(k, work) has thread k do the work and returns
// once it has, so that what the work did is seen by the caller.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ZT::MIRELDYNAMICS::TEST {

class ThreadsInTurn {
public:
    explicit ThreadsInTurn(int count) {
        for (int i = 0; i < count; ++i) m_threads.emplace_back([this, i] { serve(i); });
    }
    ~ThreadsInTurn() {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }
    ThreadsInTurn(const ThreadsInTurn&) = delete;
    ThreadsInTurn& operator=(const ThreadsInTurn&) = delete;

    int count() const { return int(m_threads.size()); }
    void run(int which, std::function<void()> work) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_work = std::move(work);
        m_turn = which;
        m_wake.notify_all();
        m_wake.wait(lock, [this] { return m_turn < 0; });
    }

private:
    void serve(int self) {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_turn == self; });
            if (m_stop) return;
            lock.unlock();
            m_work();
            lock.lock();
            m_turn = -1;
            m_wake.notify_all();
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::function<void()> m_work;
    int m_turn = -1;
    bool m_stop = false;
};

}  // namespace ZT::MIRELDYNAMICS::TEST
