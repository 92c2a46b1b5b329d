#pragma once
// A small window manager (openbox) on a test's private X server, so that editors and dialogs
// meet reparenting, focus and stacking as they do on a desktop. Started with a configuration of
// its own in a temporary folder and stopped with the object; ready once it has claimed the
// screen (_NET_SUPPORTING_WM_CHECK on the root window) and its event loop answers. When it
// cannot start, error says why.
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
        // The check window is set as the manager claims the screen, before it reads its
        // configuration, adopts the windows already there and settles the focus: a client that
        // started now would meet a manager still starting (on a busy machine, for a long while).
        // Only its event loop answers a request for a window's frame extents.
        if (ready) ready = answersFromItsLoop(c, root, end);
        xcb_disconnect(c);
        return ready;
    }

    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    bool answersFromItsLoop(xcb_connection_t* c, xcb_window_t root, std::chrono::steady_clock::time_point end) {
        const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS"), extents = atom(c, "_NET_FRAME_EXTENTS");
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = probe;
        e.type = request;
        bool answered = false;
        for (int round = 0; !answered && std::chrono::steady_clock::now() < end; ++round) {
            // Asked again now and then: a request sent before the manager listens on the root
            // reaches no one.
            if (round % 10 == 0)
                xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&e));
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            answered = p && xcb_get_property_value_length(p) == 16;
            std::free(p);
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        xcb_destroy_window(c, probe);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return answered;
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
