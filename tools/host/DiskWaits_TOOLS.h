#pragma once
// Counts the calls that wait for the disk (fsync and its kin) that a host process's plug-ins
// make while counting is on. The definitions replace the C library's for every module loaded
// into a host that links this file and exports its symbols (ENABLE_EXPORTS), and pass each call on.
#include <cstddef>

namespace ZT::TOOLS {

void countDiskWaits(bool on);
size_t diskWaitsCounted();

}  // namespace ZT::TOOLS
