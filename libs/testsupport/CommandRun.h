#pragma once
// Runs a shell command line for a test and keeps its exit status and everything it printed
// (the caller appends 2>&1 to take standard error too).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace ZT::TEST {

struct CommandRun {
    int status = -1;  // the exit status; -1 when it did not run or did not exit
    std::string output;
};

inline CommandRun runCommand(const std::string& cmd) {
    CommandRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), int(buffer.size()), pipe)) run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace ZT::TEST
