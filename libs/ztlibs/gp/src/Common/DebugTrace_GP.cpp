/*
 * Filters trace lines by group and writes them to the trace file, or to standard error when none
 * is open. printLine asks isGroupEnabled, which goes by the name's first character and the mode,
 * and searches the group set only if these leave it open. The set has a reader-writer lock, but
 * s_fErr has none, so close the file only when no thread is tracing.
 */
#include "DebugTrace_GP.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace ZT::GP {

std::set<std::string> s_setDebugTraceGroups;
FILE* s_fErr = nullptr;

namespace {

// Guards the group set: tracing threads read it while another may enable a group.
std::shared_mutex& groupsLock() {
    static std::shared_mutex s_lock;
    return s_lock;
}

bool matchesSet(const char* group) {
    const size_t n = std::strlen(group);
    std::shared_lock<std::shared_mutex> lock(groupsLock());
    for (const std::string& entry : s_setDebugTraceGroups) {
        if (entry.empty() || entry.size() > n) continue;
        if (std::memcmp(entry.data(), group, entry.size()) != 0) continue;
        // The entry "Audio" matches "Audio" and "Audio.Mix" but not "AudioMix".
        if (entry.size() == n || group[entry.size()] == '.') return true;
    }
    return false;
}

}  // namespace

bool DebugTrace::isGroupEnabled(const char* group) {
    if (!group || !*group || *group == '+') return true;
    switch (s_theMode.load(std::memory_order_relaxed)) {
        case eModeListed:
            return matchesSet(*group == '-' ? group + 1 : group);
        case eModeAll:
            return *group != '-' || matchesSet(group + 1);
        default:
            return false;
    }
}

void DebugTrace::printLine(const char* group, CharSequence<char> text) {
    if (!isGroupEnabled(group)) return;
    FILE* out = s_fErr ? s_fErr : stderr;
    const int len = static_cast<int>(text.size());
    const char* data = text.data() ? text.data() : "";
    const char* rest = group;
    // Only one mark is dropped: "-Net" prints as "Net: text", while a bare "+" leaves no name and
    // the line gets no prefix.
    if (rest && (*rest == '-' || *rest == '+')) ++rest;
    if (rest && *rest)
        std::fprintf(out, "%s: %.*s\n", rest, len, data);
    else
        std::fprintf(out, "%.*s\n", len, data);
    // File output is buffered, so without this the last lines would be lost if the process died.
    if (s_fErr) std::fflush(s_fErr);
}

void DebugTrace::enableGroup(const char* group) {
    if (!group || !*group) return;
    std::unique_lock<std::shared_mutex> lock(groupsLock());
    s_setDebugTraceGroups.insert(group);
}

void DebugTrace::clearGroupFilter() {
    std::unique_lock<std::shared_mutex> lock(groupsLock());
    s_setDebugTraceGroups.clear();
}

void fcloseall() {
    if (s_fErr) {
        std::fclose(s_fErr);
        s_fErr = nullptr;
    }
}

void flushTraceFile() {
    if (s_fErr) std::fflush(s_fErr);
}

}  // namespace ZT::GP
