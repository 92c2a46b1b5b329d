#pragma once
// Numbers of the test's choosing from getrandom(), so that a test knows the names a writer will
// make, which nobody else can guess: while a Plan lives, each call for eight bytes on the thread
// that made it takes the plan's next number; other calls, and all once the plan is used up, go
// to the C library. The definition below replaces the C library's for the whole program, so this
// header is included by exactly one source file of a test program.
#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>

namespace planned_random {

inline thread_local std::deque<uint64_t>* t_plan = nullptr;

class Plan {
public:
    explicit Plan(std::deque<uint64_t> numbers) : m_numbers(std::move(numbers)) { t_plan = &m_numbers; }
    ~Plan() { t_plan = nullptr; }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    size_t left() const { return m_numbers.size(); }

private:
    std::deque<uint64_t> m_numbers;
};

}  // namespace planned_random

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
    std::deque<uint64_t>* plan = planned_random::t_plan;
    if (plan && !plan->empty() && length == sizeof(uint64_t)) {
        std::memcpy(buffer, &plan->front(), sizeof(uint64_t));
        plan->pop_front();
        return ssize_t(sizeof(uint64_t));
    }
    static const auto real = reinterpret_cast<ssize_t (*)(void*, size_t, unsigned int)>(::dlsym(RTLD_NEXT, "getrandom"));
    return real ? real(buffer, length, flags) : (errno = ENOSYS, -1);
}
