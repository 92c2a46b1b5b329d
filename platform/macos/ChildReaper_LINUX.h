#pragma once
// Children this process started and no longer waits for. A killed process can take seconds to
// end (its last thread tears down a large address space on a busy machine), and nobody should
// wait for that: each is reaped once it ends, by a detached waiter, so no zombie is left.
#include <sys/types.h>

namespace ZT::MACOS {

// True once `pid` is reaped, here or by the host (one that ignores SIGCHLD, or reaps all).
// Never blocks.
bool reapIfEnded(pid_t pid) noexcept;

// Reaps `pid` now if it has ended, else on a detached waiter once it ends. The waiter's code is
// this module's, which a host may unload meanwhile: the module is then kept loaded. Without a
// thread to be had the child is left to the host's end. Never blocks.
void reapWhenEnded(pid_t pid) noexcept;

// Keeps the module holding this code loaded for the rest of the process (no dlclose unmaps it).
// True when the module is pinned; false where the loader cannot tell the module.
bool keepThisModuleLoaded() noexcept;

}  // namespace ZT::MACOS
