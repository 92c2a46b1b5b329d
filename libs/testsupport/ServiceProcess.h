#pragma once
// A helper program a test runs beside it (an X server, a message bus): started with its standard
// input and output, and unless asked otherwise its errors, on /dev/null; it says it is ready by
// writing one line on a pipe whose descriptor it is given; stopped (SIGTERM, then reaped) with
// the object.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ZT::TEST {

class ServiceProcess {
public:
    ServiceProcess() = default;
    ~ServiceProcess() { stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Runs argv (found on PATH); "{fd}" in an argument stands for the pipe's descriptor. Returns
    // the line the program wrote there, or "" when it did not start or said nothing within 15 s.
    std::string start(std::vector<std::string> argv, bool keepErrors = false) {
        int fds[2];
        if (argv.empty() || pipe(fds) != 0) return {};
        const std::string fd = std::to_string(fds[1]);
        for (std::string& a : argv)
            for (size_t at; (at = a.find("{fd}")) != std::string::npos;) a.replace(at, 4, fd);
        // Everything the child needs is made before the fork.
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                if (!keepErrors) dup2(null, 2);
            }
            execvp(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        while (m_pid > 0 && poll(&p, 1, 15000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        close(fds[0]);
        if (line.empty()) stop();
        return line;
    }

    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

}  // namespace ZT::TEST
