// The equaliser's editor, made through VSTPluginMain in this process, on a private X server,
// with another X client that pastes into and drops on its preset name entry, answers late and
// then promptly, and changes the keyboard layout while the editor is open. The editor's work is
// done on this thread: its time is this thread's CPU time.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AEffEditor_VST2.h"
#include "AudioClass_EFK.h"
#include "ComponentUI_EFK.h"
#include "Component_EFK.h"
#include "MainFormBase_EFK.h"
#include "PlugIn_EFK.h"
#include "PresetDatabase_EFK.h"
#include "TextEditControl_TGK.h"
#include "ThreadCpuTime.h"
#include "X11SelectionPeer.h"
#include "XvfbServer.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {

using ZT::UIA::TEST::X11SelectionPeer;
using ZT::UIA::TEST::XvfbServer;
using Clock = std::chrono::steady_clock;

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

std::string numberedText(size_t size) {
    std::string s;
    for (size_t i = 0; s.size() < size; ++i) s += std::to_string(i) + ' ';
    s.resize(size);
    return s;
}

constexpr size_t kNameBytes = ZT::EFK::DB::PresetDatabase::kMaxPresetNameBytes;

class EditorTextOnX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<XvfbServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_server->running()) << s_server->error;
        m_home = std::filesystem::temp_directory_path() / ("zt-editor-text-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home);
        for (const auto& [name, value] : {std::pair<const char*, std::string>{"HOME", m_home.string()},
                                          {"XDG_CONFIG_HOME", (m_home / "config").string()},
                                          {"XDG_DATA_HOME", (m_home / "data").string()},
                                          {"XDG_DOCUMENTS_DIR", (m_home / "Documents").string()},
                                          {"DISPLAY", s_server->display}}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
        m_host = xcb_connect(s_server->display.c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(m_host));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_host)).data;
        m_root = screen->root;
        m_hostWindow = xcb_generate_id(m_host);
        xcb_create_window(m_host, XCB_COPY_FROM_PARENT, m_hostWindow, m_root, 20, 20, 900, 700, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_host, m_hostWindow);
        sync();

        m_fx = VSTPluginMain(&quietHost);
        ASSERT_NE(m_fx, nullptr);
        m_fx->dispatcher(m_fx, effOpen, 0, 0, nullptr, 0.f);
        m_fx->dispatcher(m_fx, effSetSampleRate, 0, 0, nullptr, 44100.f);
        m_fx->dispatcher(m_fx, effSetBlockSize, 0, 512, nullptr, 0.f);
        ERect* rect = nullptr;
        ASSERT_EQ(m_fx->dispatcher(m_fx, effEditGetRect, 0, 0, &rect, 0.f), 1);
        ASSERT_EQ(m_fx->dispatcher(m_fx, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(m_hostWindow)), 0.f), 1);
        m_bOpen = true;
        idleFor(300);
        ASSERT_NE(form(), nullptr);
        form()->onSaveAsClicked();
        idleFor(100);
        ASSERT_TRUE(form()->isSaveAsVisible());
        ASSERT_NE(entry(), nullptr);
        ASSERT_EQ(entry()->getEditState(), ZT::TGK::TextEditControl::eEditing);
        // The keyboard goes where the entry is.
        xcb_set_input_focus(m_host, XCB_INPUT_FOCUS_PARENT, editorWindow(), XCB_CURRENT_TIME);
        sync();
        idleFor(50);
    }

    void TearDown() override {
        if (m_fx) {
            if (m_bOpen) m_fx->dispatcher(m_fx, effEditClose, 0, 0, nullptr, 0.f);
            m_fx->dispatcher(m_fx, effClose, 0, 0, nullptr, 0.f);
        }
        if (m_host) {
            xcb_destroy_window(m_host, m_hostWindow);
            xcb_disconnect(m_host);
        }
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    void sync() { free(xcb_get_input_focus_reply(m_host, xcb_get_input_focus(m_host), nullptr)); }

    // The host idles the editor for a while.
    void idleFor(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        do {
            m_fx->dispatcher(m_fx, effEditIdle, 0, 0, nullptr, 0.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < end);
    }

    // Idles until done (or 10 s); the CPU time of the idle call after which done held first.
    std::optional<std::chrono::nanoseconds> idleUntil(const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            const auto before = ZT::TEST::threadCpuTime();
            m_fx->dispatcher(m_fx, effEditIdle, 0, 0, nullptr, 0.f);
            const auto spent = ZT::TEST::threadCpuTime() - before;
            if (done()) return spent;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    ZT::EFK::GUI::MainFormBase* form() const {
        auto* plugIn = dynamic_cast<ZT::EFK::APP::PlugIn*>(static_cast<AudioEffect*>(m_fx->object));
        auto* instrument = plugIn ? dynamic_cast<ZT::EFK::APP::AudioClass*>(plugIn->getInstrument()) : nullptr;
        ZT::EFK::COMP::ComponentUI* view = instrument ? instrument->getComponent()->getView() : nullptr;
        return view ? view->getMainForm() : nullptr;
    }
    ZT::TGK::TextEditControl* entry() const {
        ZT::EFK::GUI::MainFormBase* f = form();
        return f && f->getSaveAsForm() ? dynamic_cast<ZT::TGK::TextEditControl*>(
                                             f->getSaveAsForm()->getControl(ZT::EFK::GUI::MainFormBase::kNameEditID))
                                       : nullptr;
    }
    // The editor's window: the host window's child.
    uint32_t editorWindow() {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_host, xcb_query_tree(m_host, m_hostWindow), nullptr);
        uint32_t child = 0;
        if (tree && xcb_query_tree_children_length(tree) > 0) child = xcb_query_tree_children(tree)[0];
        free(tree);
        return child;
    }
    // The entry's centre on the screen.
    std::pair<int, int> entryOnScreen() {
        ZT::GP::Rect r = entry()->getPosition();
        entry()->translateRectToWindow(r);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            m_host, xcb_translate_coordinates(m_host, editorWindow(), m_root, int16_t((r.left + r.right) / 2),
                                              int16_t((r.top + r.bottom) / 2)),
            nullptr);
        std::pair<int, int> at{t ? t->dst_x : 0, t ? t->dst_y : 0};
        free(t);
        return at;
    }

    void tap(uint8_t keyCode, uint8_t modifier = 0) {
        if (modifier) xcb_test_fake_input(m_host, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_host, XCB_KEY_PRESS, keyCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_host, XCB_KEY_RELEASE, keyCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (modifier) xcb_test_fake_input(m_host, XCB_KEY_RELEASE, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // Control+V where the keyboard is; the CPU time of the idle that changed the entry.
    std::optional<std::chrono::nanoseconds> paste(std::string before) {
        tap(55, 37);
        return idleUntil([&] { return entry()->getText() != before; });
    }
    // A drag of UTF-8 text from the peer onto the entry, dropped; the CPU time of the idle that
    // took the drop (the entry changed, or the peer heard the end), and whether it was taken.
    std::optional<std::chrono::nanoseconds> drop(X11SelectionPeer& peer, bool& taken) {
        const std::string before = entry()->getText();
        static uint32_t time = 1000;
        time += 1000;
        const auto [x, y] = entryOnScreen();
        const uint32_t target = editorWindow();
        const size_t statuses = peer.count("XdndStatus"), finished = peer.count("XdndFinished");
        peer.enter(target, {"UTF8_STRING"});
        peer.position(target, x, y, time);
        EXPECT_TRUE(idleUntil([&] { return peer.count("XdndStatus") > statuses; }));
        peer.drop(target, time);
        const auto spent =
            idleUntil([&] { return entry()->getText() != before || peer.count("XdndFinished") > finished; });
        EXPECT_TRUE(idleUntil([&] { return peer.count("XdndFinished") > finished; }).has_value());
        taken = (peer.lastFlags("XdndFinished") & 1) != 0;
        return spent;
    }

    static inline std::unique_ptr<XvfbServer> s_server;
    std::filesystem::path m_home;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    xcb_connection_t* m_host = nullptr;
    uint32_t m_root = 0;
    uint32_t m_hostWindow = 0;
    AEffect* m_fx = nullptr;
    bool m_bOpen = false;
};

}  // namespace

// 30 kB and 1 MB pasted and dropped on the name entry: each is cut to what a name can hold
// before it is shown. The editor's time for it is the transfer's (reading and converting the
// text), bounded here with room for a sanitizer build on a busy machine: laid out whole, 30 kB
// took the editor 14 s and 1 MB more than ten minutes.
TEST_F(EditorTextOnX11, EqALongPasteOrDropOnTheNameEntryIsCutInTime) {
    X11SelectionPeer peer(s_server->display);
    const std::pair<size_t, std::chrono::milliseconds> cases[] = {{30000, std::chrono::milliseconds(100)},
                                                                  {1000000, std::chrono::milliseconds(1000)}};
    for (const auto& [size, bound] : cases) {
        SCOPED_TRACE(size);
        // Each size begins differently, so that each paste changes the entry.
        const std::string text = std::to_string(size) + ": " + numberedText(size - std::to_string(size).size() - 2);
        peer.own("CLIPBOARD", {{"UTF8_STRING", text}});
        entry()->selectAll();
        const auto pasted = paste(entry()->getText());
        ASSERT_TRUE(pasted.has_value());
        EXPECT_EQ(entry()->getText(), text.substr(0, kNameBytes));
        EXPECT_LT(*pasted, bound);

        form()->setNameEditText("");
        peer.own("XdndSelection", {{"UTF8_STRING", text}});
        bool taken = false;
        const auto dropped = drop(peer, taken);
        ASSERT_TRUE(dropped.has_value());
        EXPECT_TRUE(taken);
        EXPECT_EQ(entry()->getText(), text.substr(0, kNameBytes));
        EXPECT_LT(*dropped, bound);
    }
}

// A paste and a drop whose owner answers after the editor gave up: the entry keeps its text,
// and the next paste and drop, answered promptly, arrive whole.
TEST_F(EditorTextOnX11, EqAfterALateAnswerTheNextPasteAndDropArriveWhole) {
    X11SelectionPeer peer(s_server->display);
    peer.own("CLIPBOARD", {{"UTF8_STRING", "never read"}});
    peer.hold();
    form()->setNameEditText("kept");
    entry()->selectAll();
    // The paste asks which targets there are and gives up on the answer.
    tap(55, 37);
    ASSERT_TRUE(idleUntil([&] { return peer.heldRequests() >= 1; }).has_value());
    idleFor(50);
    EXPECT_EQ(entry()->getText(), "kept");
    peer.release("late answer");
    for (const std::string& text : {std::string("Mix Bus 2"), numberedText(30000).substr(0, 200)}) {
        peer.own("CLIPBOARD", {{"UTF8_STRING", text}});
        entry()->selectAll();
        ASSERT_TRUE(paste(entry()->getText()).has_value());
        EXPECT_EQ(entry()->getText(), text);
    }

    peer.own("XdndSelection", {{"UTF8_STRING", "never read"}});
    peer.hold();
    form()->setNameEditText("");
    bool taken = true;
    ASSERT_TRUE(drop(peer, taken).has_value());
    EXPECT_FALSE(taken);
    EXPECT_EQ(entry()->getText(), "");
    peer.release("late answer");
    for (const std::string& text : {std::string("Drum Bus"), std::string(" 2")}) {
        peer.own("XdndSelection", {{"UTF8_STRING", text}});
        const std::string before = entry()->getText();
        ASSERT_TRUE(drop(peer, taken).has_value());
        EXPECT_TRUE(taken);
        EXPECT_EQ(entry()->getText().size(), before.size() + text.size());
        EXPECT_NE(entry()->getText().find(text), std::string::npos) << entry()->getText();
    }
}

// setxkbmap fr while the editor is open: the keys labelled a, z and e type "aze", and letters
// typed through key positions given a symbol of their own arrive.
TEST_F(EditorTextOnX11, EqALayoutChangedWhileTheEditorIsOpenIsFollowed) {
    form()->setNameEditText("");
    const std::string setLayout = "setxkbmap -display " + s_server->display + " ";
    auto typed = [&](uint8_t keyCode) {
        const std::string before = entry()->getText();
        tap(keyCode);
        EXPECT_TRUE(idleUntil([&] { return entry()->getText() != before; }).has_value());
    };
    ASSERT_EQ(std::system((setLayout + "fr").c_str()), 0);
    for (uint8_t key : {24, 25, 26}) typed(key);  // labelled a, z, e on AZERTY
    EXPECT_EQ(entry()->getText(), "aze");

    // "Grüße": G, r and e from the layout, ü and ß through a spare position as typing tools do.
    form()->setNameEditText("");
    const uint8_t spare = 254;
    auto remapped = [&](uint32_t keysym) {
        xcb_change_keyboard_mapping(m_host, 1, spare, 1, &keysym);
        sync();
        typed(spare);
    };
    const uint8_t shift = 50;
    {
        const std::string before = entry()->getText();
        tap(42, shift);  // g
        EXPECT_TRUE(idleUntil([&] { return entry()->getText() != before; }).has_value());
    }
    typed(27);  // r
    remapped(0x00FC);
    remapped(0x00DF);
    typed(26);  // e
    const uint32_t none = 0;
    xcb_change_keyboard_mapping(m_host, 1, spare, 1, &none);
    sync();
    EXPECT_EQ(entry()->getText(), "Gr\xC3\xBC\xC3\x9F" "e");
    ASSERT_EQ(std::system((setLayout + "us").c_str()), 0);
    typed(24);
    EXPECT_EQ(entry()->getText(), "Gr\xC3\xBC\xC3\x9F" "eq");
}
