#pragma once
// The current process id and the name of a process.
#include <string>

namespace ZT::EFK {

class ProcessUtils {
public:
    static int getProcessId();
    // The process's name, read into a 1024-byte buffer; empty when it cannot be had.
    static std::string getProcessName(int pid);
};

}  // namespace ZT::EFK
