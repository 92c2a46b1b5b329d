/*
 * Answers requests for a path, either from a script, or by running a chooser program as a child
 * process and reading the path it prints. filePanelRunner hands out the installed runner, or else
 * one shared chooser. The chooser turns the description into arguments, spawns the program with
 * its output on a pipe, and pumps the window system's loop while it waits, so callbacks can ask
 * for another panel before the first has returned. The caller's path is written only when the
 * result is OK.
 */
#include "FilePanel_LINUX.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "WindowSystem_LINUX.h"

extern char** environ;

namespace ZT::WINSYS {

// The description is recorded before the script is looked at, so shown() also holds requests that
// were cancelled because no answer was left.
eFilePanelResult ScriptedFilePanel::run(const FilePanelDesc& desc, std::string& path) {
    m_shown.push_back(desc);
    if (m_answers.empty()) return eFilePanelResult::Cancel;
    Answer a = std::move(m_answers.front());
    m_answers.pop_front();
    if (a.result == eFilePanelResult::OK) path = a.path;
    return a.result;
}

std::string ChooserFilePanel::findOnPath(const std::string& program) {
    const char* env = std::getenv("PATH");
    const std::string paths = env ? env : "/usr/bin:/bin";
    size_t start = 0;
    // The bound is inclusive so that a trailing colon still yields its empty last entry: for "/a:"
    // the second round starts at 3, the length, and tries "./" plus the program.
    while (start <= paths.size()) {
        size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        // An empty entry is the current folder.
        const std::string candidate = (end > start ? paths.substr(start, end - start) : std::string(".")) + "/" + program;
        struct stat st {};
        // access alone would also accept a folder that may be searched, hence the test for a
        // regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

namespace {

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The types "wav" and "aif" become "*.wav *.aif".
std::string patterns(const FilePanelDesc& desc) {
    std::string p;
    for (const auto& ext : desc.allowedFileTypes) {
        if (!p.empty()) p += ' ';
        p += "*." + ext;
    }
    return p;
}

}  // namespace

std::vector<std::string> ChooserFilePanel::arguments(const std::string& program, const FilePanelDesc& desc) {
    using K = FilePanelDesc::eKind;
    // An empty list of types counts as no filter, even when the description says it has one.
    const bool filtered = desc.kind != K::ChooseFolder && desc.hasAllowedFileTypes && !desc.allowedFileTypes.empty();
    // With a filter, the entry for all files is left out only when the description explicitly
    // disallows other types.
    const bool others = !filtered || !desc.hasAllowsOtherFileTypes || desc.allowsOtherFileTypes;
    std::vector<std::string> args{program};
    if (program == "kdialog") {
        if (!desc.title.empty()) {
            args.push_back("--title");
            args.push_back(desc.title);
        }
        std::string start = desc.directory;
        if (desc.kind == K::Save && !desc.nameField.empty()) start = joinPath(start, desc.nameField);
        switch (desc.kind) {
        case K::Open: args.push_back("--getopenfilename"); break;
        case K::Save: args.push_back("--getsavefilename"); break;
        case K::ChooseFolder: args.push_back("--getexistingdirectory"); break;
        }
        // The start is a positional argument and the filter follows it, so something must stand
        // here even when no folder was given.
        args.push_back(start.empty() ? std::string(".") : start);
        // A newline separates the filters, as in "*.wav|Supported files\n*|All files".
        if (filtered) args.push_back(patterns(desc) + "|Supported files" + (others ? "\n*|All files" : ""));
        return args;
    }
    args.push_back("--file-selection");
    if (!desc.title.empty()) args.push_back("--title=" + desc.title);
    if (desc.kind == K::Save) args.push_back("--save");
    if (desc.kind == K::ChooseFolder) args.push_back("--directory");
    std::string start = desc.directory;
    // The closing slash makes the chooser open the folder itself instead of taking its last part
    // for a file name.
    if (desc.kind == K::Save && !desc.nameField.empty())
        start = joinPath(start, desc.nameField);
    else if (!start.empty() && start.back() != '/')
        start += '/';
    if (!start.empty()) args.push_back("--filename=" + start);
    if (filtered) {
        args.push_back("--file-filter=Supported files | " + patterns(desc));
        if (others) args.push_back("--file-filter=All files | *");
    }
    return args;
}

eFilePanelResult ChooserFilePanel::run(const FilePanelDesc& desc, std::string& path) {
    // The loop keeps running under the panel, so a second request can arrive: one panel at a
    // time, as with an application-modal panel.
    if (m_bRunning) return eFilePanelResult::Cancel;
    // Set around the whole run because runChooser pumps the loop, from which a callback can call
    // run again.
    m_bRunning = true;
    const eFilePanelResult result = runChooser(desc, path);
    m_bRunning = false;
    return result;
}

eFilePanelResult ChooserFilePanel::runChooser(const FilePanelDesc& desc, std::string& path) {
    std::string program = "zenity";
    std::string exe = findOnPath(program);
    if (exe.empty()) {
        program = "kdialog";
        exe = findOnPath(program);
    }
    if (exe.empty()) return eFilePanelResult::Unavailable;

    const std::vector<std::string> args = arguments(program, desc);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn has
    // returned.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on descriptor 1
    // does not carry the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) return eFilePanelResult::Unavailable;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or read would never report the end of the output
    // after the child exits.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return eFilePanelResult::Unavailable;
    }

    // The panel is modal for the user, not for the loop: windows keep painting and timers run.
    std::string output;
    bool open = true;
    while (open) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 10 ms, so the loop below keeps turning while the chooser is silent.
        const int n = poll(&p, 1, 10);
        if (n > 0) {
            char buf[4096];
            const ssize_t got = read(out[0], buf, sizeof buf);
            if (got > 0) {
                // A reply longer than any acceptable path is read to the end but not kept.
                if (output.size() <= kMaxPathBytes + 1) output.append(buf, size_t(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                // End of file or a real error ends the loop; an interrupted or empty read just
                // tries again.
                open = false;
            }
        } else if (n < 0 && errno != EINTR) {
            open = false;
        }
        if (windowSystem().isMainThread()) windowSystem().pollEventLoop();
    }
    close(out[0]);
    int status = 0;
    // Reaps the child so that it does not stay behind as a zombie; a signal only restarts the
    // wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A non-zero exit or death by a signal counts as Cancel, whatever was printed before.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return eFilePanelResult::Cancel;
    // Takes off just the one newline that ends the reply; any other newline makes the check below
    // refuse it.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    // One path, absolute, of a sane length: anything else counts as no answer.
    if (output.empty() || output[0] != '/' || output.size() > kMaxPathBytes ||
        output.find('\n') != std::string::npos || output.find('\0') != std::string::npos)
        return eFilePanelResult::Cancel;
    path = output;
    return eFilePanelResult::OK;
}

namespace {
// Null means that the chooser is used. The pointer is not owned, so an installed runner must live
// until it is replaced.
std::atomic<IFilePanelRunner*> s_pInstalled{nullptr};
}

IFilePanelRunner& filePanelRunner() {
    static ChooserFilePanel s_chooser;
    IFilePanelRunner* r = s_pInstalled.load(std::memory_order_acquire);
    return r ? *r : s_chooser;
}

// Returns the runner installed before, null if there was none, so a caller can put it back later.
IFilePanelRunner* installFilePanelRunner(IFilePanelRunner* runner) {
    return s_pInstalled.exchange(runner, std::memory_order_acq_rel);
}

}  // namespace ZT::WINSYS
