#pragma once
// A small window manager (openbox) on a test's private X server, so that editors and dialogs
// meet reparenting, focus and stacking as they do on a desktop. Started with a configuration of
// its own in a temporary folder and stopped with the object; ready once it has claimed the
// screen (_NET_SUPPORTING_WM_CHECK on the root window). When it cannot start, error says why.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ZT::UIA::TEST {

class WindowManager {
public:
    explicit WindowManager(const std::string& display) {
        m_config = std::filesystem::temp_directory_path() / ("zt-openbox-" + std::to_string(::getpid()) + "-" +
                                                             std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_config);
        // New windows take the focus, as on a desktop; no desktop margins or decorations theme.
        std::ofstream(m_config / "rc.xml") << "<?xml version=\"1.0\"?>\n"
                                              "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                              "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                                              "  <placement><policy>Smart</policy></placement>\n"
                                              "  <desktops><number>1</number></desktops>\n"
                                              "</openbox_config>\n";
        m_pid = fork();
        if (m_pid == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string rc = (m_config / "rc.xml").string();
            execlp("openbox", "openbox", "--config-file", rc.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (m_pid < 0) {
            error = "fork failed";
            return;
        }
        if (!waitUntilManaging(display)) {
            error = "openbox did not start (is the openbox package installed?)";
            stop();
        }
    }
    ~WindowManager() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(m_config, ec);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return m_pid > 0; }
    std::string error;

private:
    bool waitUntilManaging(const std::string& display) {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return false;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t check = atom ? atom->atom : XCB_NONE;
        std::free(atom);
        bool ready = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!ready && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;  // it ended
                break;
            }
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            ready = p && xcb_get_property_value_length(p) == 4;
            std::free(p);
            // Polling a foreign process's start: there is no event to wait on before it selects
            // the root's events.
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xcb_disconnect(c);
        return ready;
    }
    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    std::filesystem::path m_config;
    pid_t m_pid = -1;
};

}  // namespace ZT::UIA::TEST
