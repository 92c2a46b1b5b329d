#pragma once
// Named trace lines "<group>: <text>" on the trace file or standard error, filtered by group.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "CharSequence_GP.h"

namespace ZT::GP {

class DebugTrace {
public:
    // Which groups are printed besides the absent, empty and '+' groups, which always are.
    enum eMode : int32_t {
        eModeNone = 0,    // no other group
        eModeListed = 1,  // groups matching the set (a leading '-' ignored)
        eModeAll = 2,     // every group without '-'; a '-' group only when the rest matches the set
    };

    // Any thread. Prints one line when the group is enabled; the group may be null.
    static void printLine(const char* group, CharSequence<char> text);
    // Callers that build an expensive text ask first.
    static bool isGroupEnabled(const char* group);
    // Any thread. Adds a group to the set (it then also stands for every group it is a
    // '.'-bounded prefix of); an empty or null name changes nothing. The mode stays as it is:
    // whether an enabled group prints is the mode's decision (in the start mode it does not).
    static void enableGroup(const char* group);
    // Any thread: empties the group set.
    static void clearGroupFilter();

    // Nothing in the system changes the mode; tests and debugging sessions set it.
    static inline std::atomic<int32_t> s_theMode{eModeNone};
};

// Group names of the filter; an entry matches a group equal to it or starting with it and '.'.
// Changed through enableGroup and clearGroupFilter; tests set it directly while nothing traces.
extern std::set<std::string> s_setDebugTraceGroups;
// The trace file; null sends trace lines to standard error.
extern FILE* s_fErr;

// Closes the trace file when one is open.
void fcloseall();
// Flushes the trace file when one is open.
void flushTraceFile();

}  // namespace ZT::GP
