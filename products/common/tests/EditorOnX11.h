#pragma once
// Test support for a product's editor on a real X server: the repository's host (ztvsthost,
// which loads the bundle through VSTPluginMain) on a private Xvfb, opening the editor in a
// window of its own and injecting pointer input through XTest; what it reports after each input;
// the same editor rendered headless in this process, with the window rectangles of the view's
// controls; and the small WAV files the audio checks process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AEffEditor_VST2.h"
#include "AudioClass_EFK.h"
#include "ComponentUI_EFK.h"
#include "Component_EFK.h"
#include "HeadlessWindowSystem_LINUX.h"
#include "LabelControl_TGK.h"
#include "MainFormBase_EFK.h"
#include "MainForm_EFK.h"
#include "QuestionDialog_TGK.h"
#include "ParameterPoller_EFK.h"
#include "PlugIn_EFK.h"
#include "PngFile_LINUX.h"
#include "ParameterBase_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "CommandRun.h"
#include "Features_GP.h"
#include "RemoteKeywords.h"
#include "StandardErrorOf.h"
#include "WindowManager.h"
#include "XvfbServer.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace ZT::EFK::TEST {

using HostRun = ZT::TEST::CommandRun;
using ZT::TEST::stderrOf;

// What ztvsthost's --report-input printed under one "settled N": the automation calls since the
// report before ('a' automate with its value, 'b' begin edit, 'e' end edit) and every value.
struct SettledReport {
    struct Call {
        char kind;
        int index;
        float value;
    };
    std::vector<Call> calls;
    std::vector<float> values;
    // With --report-state: the window holding the keyboard, the host window's dialogs and their
    // titles, and the X errors of the host's connection (-1 when not reported).
    std::string focus;
    int dialogs = -1;
    std::vector<std::string> titles;
    std::vector<std::pair<int, int>> dialogOffsets;  // each dialog's centre from the host window's
    int errors = -1;
};

inline std::vector<SettledReport> parseReports(const std::string& output) {
    std::vector<SettledReport> reports;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        int index = 0;
        float value = 0.f;
        char focus[32] = {};
        int dialogs = 0, exposures = 0, errors = 0;
        // The state after the editor closed is a report of its own.
        if (line.rfind("settled ", 0) == 0 || line == "editor closed") reports.emplace_back();
        else if (reports.empty()) continue;
        else if (std::sscanf(line.c_str(), "state focus %31s dialogs %d exposures %d errors %d", focus, &dialogs,
                             &exposures, &errors) == 4) {
            reports.back().focus = focus;
            reports.back().dialogs = dialogs;
            reports.back().errors = errors;
        } else if (std::sscanf(line.c_str(), "dialog-offset %d %d", &index, &dialogs) == 2)
            reports.back().dialogOffsets.emplace_back(index, dialogs);
        else if (line.rfind("dialog ", 0) == 0)
            reports.back().titles.push_back(line.substr(7));
        else if (std::sscanf(line.c_str(), "automate %d %f", &index, &value) == 2)
            reports.back().calls.push_back({'a', index, value});
        else if (std::sscanf(line.c_str(), "begin-edit %d", &index) == 1)
            reports.back().calls.push_back({'b', index, 0.f});
        else if (std::sscanf(line.c_str(), "end-edit %d", &index) == 1)
            reports.back().calls.push_back({'e', index, 0.f});
        else if (std::sscanf(line.c_str(), "value %d %f", &index, &value) == 2 &&
                 index == int(reports.back().values.size()))
            reports.back().values.push_back(value);
    }
    return reports;
}

// The editor as the headless window system renders it in this process, and where the view's
// bound controls lie in the editor's window.
struct HeadlessEditor {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;               // 0x00RRGGBB, row by row
    std::map<uint32_t, ZT::GP::Rect> bound;     // control id -> window rectangle
    std::vector<float> values;                  // every parameter before the editor opened
    std::vector<std::string> displays;          // and its value text
};

inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterVersion: return 2400;
        case audioMasterGetProductString: std::strcpy(static_cast<char*>(ptr), "ZTHOST"); return 1;
        case audioMasterGetVendorString: std::strcpy(static_cast<char*>(ptr), "Velmora Audioworks"); return 1;
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}

// An instance made through the entry point, as the host makes it, with its editor opened on a
// headless host view and idled as the host idles it.
inline HeadlessEditor renderHeadless() {
    HeadlessEditor out;
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    AEffect* e = VSTPluginMain(&quietHost);
    if (!e) {
        ADD_FAILURE() << "no instance";
        return out;
    }
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.f);
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        out.values.push_back(e->getParameter(e, i));
        char text[256] = {};
        e->dispatcher(e, effGetParamDisplay, i, 0, text, 0.f);
        out.displays.push_back(text);
    }
    ERect* rect = nullptr;
    if (e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.f) == 1 && rect) {
        out.width = rect->right - rect->left;
        out.height = rect->bottom - rect->top;
        const uint64_t hostView = ws.createHostView({0, 0, out.width, out.height});
        EXPECT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(hostView)), 0.f), 1);
        for (int i = 0; i < 10; ++i) {
            e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
            ws.advance(40);
        }
        EXPECT_EQ(ws.windows().size(), 1u);
        if (ws.windows().size() == 1) {
            const ZT::WINSYS::SurfaceBuffer& fb = ws.windows()[0]->framebuffer();
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) out.pixels.push_back(fb.pixel(x, y) & 0xFFFFFF);
        }
        auto* plugIn = dynamic_cast<ZT::EFK::APP::PlugIn*>(static_cast<AudioEffect*>(e->object));
        auto* instrument = plugIn ? dynamic_cast<ZT::EFK::APP::AudioClass*>(plugIn->getInstrument()) : nullptr;
        ZT::EFK::COMP::ComponentUI* view = instrument ? instrument->getComponent()->getView() : nullptr;
        EXPECT_NE(view, nullptr);
        if (view)
            for (ZT::TGK::Control* c : view->getControls()) {
                auto* poller = dynamic_cast<ZT::EFK::GUI::ParameterPoller*>(c);
                if (!poller || !poller->getParameter()) continue;
                ZT::GP::Rect r = c->getPosition();
                c->translateRectToWindow(r);
                out.bound[c->getID()] = r;
            }
        e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
    } else {
        ADD_FAILURE() << "no editor rectangle";
    }
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    return out;
}

// An instance made through the entry point whose editor the host opens and closes on a
// headless host view and idles as it idles it.
class HeadlessSession {
public:
    HeadlessSession() {
        e = VSTPluginMain(&quietHost);
        if (!e) return;
        e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
        e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.f);
    }
    ~HeadlessSession() {
        if (!e) return;
        closeEditor();
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    }
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    bool openEditor() {
        ERect* rect = nullptr;
        if (!e || e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.f) != 1 || !rect) return false;
        const uint64_t view = ws.createHostView({0, 0, rect->right - rect->left, rect->bottom - rect->top});
        m_bOpen = e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(view)), 0.f) == 1;
        idle(10);
        return m_bOpen;
    }
    void closeEditor() {
        if (m_bOpen) e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
        m_bOpen = false;
    }
    void idle(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
            ws.advance(40);
        }
    }
    ZT::EFK::COMP::ComponentUI* view() const {
        auto* plugIn = dynamic_cast<ZT::EFK::APP::PlugIn*>(static_cast<AudioEffect*>(e->object));
        auto* instrument = plugIn ? dynamic_cast<ZT::EFK::APP::AudioClass*>(plugIn->getInstrument()) : nullptr;
        return instrument ? instrument->getComponent()->getView() : nullptr;
    }
    // The text of the header's preset name label.
    std::string presetLabel() const {
        ZT::EFK::COMP::ComponentUI* v = view();
        ZT::EFK::GUI::MainFormBase* form = v ? v->getMainForm() : nullptr;
        return form && form->getPresetNameLabel() ? form->getPresetNameLabel()->getText() : std::string("<none>");
    }
    ZT::EFK::APP::MainForm* mainForm() const {
        ZT::EFK::COMP::ComponentUI* v = view();
        return v ? dynamic_cast<ZT::EFK::APP::MainForm*>(v->getMainForm()) : nullptr;
    }
    // The box open over the editor, or null.
    ZT::TGK::QuestionDialog* box() const {
        ZT::EFK::APP::MainForm* form = mainForm();
        return form && form->isQuestionOpen() ? form->getQuestion() : nullptr;
    }
    // The name entry's OK with this name, as the user types it after "Save as...".
    void saveAs(const std::string& name) {
        ZT::EFK::APP::MainForm* form = mainForm();
        ASSERT_NE(form, nullptr);
        form->onSaveAsClicked();
        idle(2);
        form->setNameEditText(name);
        form->onSaveAsFinshed();
        idle(3);
    }
    // Answers the open box with a button and lets the answer run.
    void answer(ZT::GP::Message::eButton button) {
        ZT::TGK::QuestionDialog* open = box();
        ASSERT_NE(open, nullptr);
        open->answer(int(button));
        idle(3);
    }
    // Texts without the blanks around them, which only place them.
    static std::string trimmed(std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // The host's display text of a parameter.
    std::string display(int index) const {
        char text[256] = {};
        e->dispatcher(e, effGetParamDisplay, index, 0, text, 0.f);
        return trimmed(text);
    }
    // Each value label of the view that shows a value (not its caption), with the parameter it
    // shows.
    std::vector<std::pair<int, std::string>> shownValues() const {
        std::vector<std::pair<int, std::string>> out;
        if (ZT::EFK::COMP::ComponentUI* v = view())
            for (ZT::TGK::Control* c : v->getControls()) {
                auto* selector = dynamic_cast<ZT::EFK::GUI::SelectorControlEFK*>(c);
                ZT::TGK::LabelControl* label = selector ? selector->getValueLabel() : nullptr;
                if (!label || !selector->getParameter() || label->getText() == selector->getValueLabelDefaultText())
                    continue;
                out.emplace_back(selector->getParameter()->getAutomationIndex(), trimmed(label->getText()));
            }
        return out;
    }

    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    AEffect* e = nullptr;

private:
    bool m_bOpen = false;
};

// The editor's notice box with this text and the product's name as its title, as the headless
// window system renders it in this process: what the X server must show, pixel for pixel.
struct BoxPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
};

inline BoxPicture renderHeadlessNotice(const std::string& text) {
    BoxPicture out;
    HeadlessSession session;
    if (!session.e || !session.openEditor() || !session.mainForm()) {
        ADD_FAILURE() << "no editor";
        return out;
    }
    session.mainForm()->ask({text, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                             ZT::GP::Message::eIconInformation, nullptr},
                            {});
    session.idle(5);
    if (session.ws.windows().size() != 2 || !session.box()) {
        ADD_FAILURE() << "no box beside the editor";
        return out;
    }
    const ZT::WINSYS::SurfaceBuffer& fb = session.ws.windows()[1]->framebuffer();
    out.width = fb.width();
    out.height = fb.height();
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(fb.pixel(x, y) & 0xFFFFFF);
    return out;
}

// The PNG of a box the X server showed equals the headless render of a notice with this text.
inline void expectBoxShows(const std::filesystem::path& shot, const std::string& text) {
    ZT::WINSYS::PngImage x11;
    ASSERT_TRUE(ZT::WINSYS::readPNGFile(shot.string(), x11)) << shot;
    const BoxPicture headless = renderHeadlessNotice(text);
    ASSERT_EQ(x11.width, headless.width);
    ASSERT_EQ(x11.height, headless.height);
    size_t differences = 0;
    for (size_t i = 0; i < headless.pixels.size(); ++i) differences += headless.pixels[i] != (x11.pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differences, 0u) << "the box does not show \"" << text << "\"";
}

// The host moves each parameter in turn (to 0.3, then 0.8) with the editor open: after each
// change every value text the editor shows equals the host's display of that parameter, those
// that depend on another parameter included.
inline void expectShownValueTextsFollowTheHostsDisplay() {
    HeadlessSession session;
    ASSERT_NE(session.e, nullptr);
    ASSERT_TRUE(session.openEditor());
    size_t compared = 0;
    for (float value : {0.3f, 0.8f})
        for (VstInt32 i = 0; i < session.e->numParams; ++i) {
            session.e->setParameter(session.e, i, value);
            session.idle(3);
            for (const auto& [index, text] : session.shownValues()) {
                EXPECT_EQ(text, session.display(index))
                    << "parameter " << index << " after parameter " << i << " went to " << value;
                ++compared;
            }
        }
    EXPECT_GT(compared, 0u);
}

// A change through the host marks the preset name with "* "; the mark is still there when the
// host closes the editor and opens it again.
inline void expectTheModifiedMarkSurvivesReopening() {
    HeadlessSession session;
    ASSERT_NE(session.e, nullptr);
    ASSERT_TRUE(session.openEditor());
    session.e->setParameter(session.e, 0, session.e->getParameter(session.e, 0) > 0.5f ? 0.2f : 0.8f);
    session.idle(5);
    const std::string marked = session.presetLabel();
    EXPECT_EQ(marked.rfind("* ", 0), 0u) << marked;
    session.closeEditor();
    ASSERT_TRUE(session.openEditor());
    EXPECT_EQ(session.presetLabel(), marked);
}

// The pointer rests on a knob, whose value label then shows its value, and leaves the editor's
// window: a while later every value label shows what it showed before the pointer came.
inline void expectHoverValuesGoWhenThePointerLeavesTheEditor(const ZT::GP::Point& knob) {
    HeadlessSession session;
    ASSERT_NE(session.e, nullptr);
    ASSERT_TRUE(session.openEditor());
    ASSERT_EQ(session.ws.windows().size(), 1u);
    ZT::WINSYS::HeadlessWindow& w = *session.ws.windows()[0];
    const auto before = session.shownValues();
    session.ws.enterWindow(w, knob.x, knob.y, true);
    session.ws.moveMouse(w, knob.x, knob.y);
    session.idle(2);
    EXPECT_NE(session.shownValues(), before) << "hovering shows the knob's value";
    session.ws.enterWindow(w, -5, knob.y, false);
    session.idle(100);
    EXPECT_EQ(session.shownValues(), before);
}

// The host's begin- and end-edit calls of one instance, in their order ('b' or 'e', index).
inline std::vector<std::pair<char, int>>& editCalls() {
    static std::vector<std::pair<char, int>> calls;
    return calls;
}

inline VstIntPtr editRecordingHost(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        editCalls().emplace_back(opcode == audioMasterBeginEdit ? 'b' : 'e', int(index));
    return quietHost(e, opcode, index, value, ptr, opt);
}

enum class eMidDragEnd { CloseEditor, CloseInstance };

// An instance made through the entry point with its editor on a headless host view: a press on
// the control at `centre` (window coordinates) and a drag, never released, and then the host
// closes the editor and the instance, or the instance alone with the editor still open. The
// begin- and end-edit calls the host saw while the button was held and in all.
inline void editsOfMidDragClose(const ZT::GP::Point& centre, eMidDragEnd end,
                                std::vector<std::pair<char, int>>& whileHeld,
                                std::vector<std::pair<char, int>>& all) {
    editCalls().clear();
    ZT::WINSYS::HeadlessWindowSystem ws{ZT::WINSYS::HeadlessWindowSystem::eClock::Virtual};
    ZT::WINSYS::ScopedWindowSystem scope{ws};
    AEffect* e = VSTPluginMain(&editRecordingHost);
    ASSERT_NE(e, nullptr);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
    ERect* rect = nullptr;
    ASSERT_EQ(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.f), 1);
    const uint64_t hostView = ws.createHostView({0, 0, rect->right - rect->left, rect->bottom - rect->top});
    ASSERT_EQ(e->dispatcher(e, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(hostView)), 0.f), 1);
    for (int i = 0; i < 5; ++i) {
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
        ws.advance(40);
    }
    ASSERT_EQ(ws.windows().size(), 1u);
    ZT::WINSYS::HeadlessWindow& w = *ws.windows()[0];
    ws.pressButton(w, centre.x, centre.y, 0);
    for (int dy = 10; dy <= 40; dy += 10) {
        ws.moveMouse(w, centre.x, centre.y - dy);
        ws.injectMouseDelta(0, -10);
        e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
        ws.advance(40);
    }
    whileHeld = editCalls();
    if (end == eMidDragEnd::CloseEditor) e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    all = editCalls();
}

// A control of the view, the host's parameter index it drives (-1: none) and whether it is a
// switch.
struct BoundControl {
    uint32_t control;
    int index;
    bool isSwitch;
};

// A private X server and home folders for one test; ztvsthost runs on the server with this
// process's environment, so both see the same empty user and system folders (no presets).
class EditorOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.running()) << m_server.error;
        m_home = std::filesystem::temp_directory_path() / ("zt-editor-x11-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home);
        for (const auto& [name, value] : {std::pair<const char*, std::filesystem::path>{"HOME", m_home},
                                          {"XDG_CONFIG_HOME", m_home / "config"},
                                          {"XDG_DATA_HOME", m_home / "data"},
                                          {"XDG_DOCUMENTS_DIR", m_home / "Documents"},
                                          {"ZT_SYSTEM_DATA_DIR", m_home / "system"}}) {
            const char* old = std::getenv(name);
            m_savedEnvironment.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            setenv(name, value.c_str(), 1);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : m_savedEnvironment) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    HostRun host(const std::string& bundle, const std::string& args, const std::string& environment = "") {
        const std::string cmd = environment + " DISPLAY=" + m_server.display + " " + ZT_VSTHOST_EXE + " '" +
                                bundleWithoutPresets(bundle).string() + "' " + args + " 2>&1";
        return ZT::TEST::runCommand(cmd);
    }

    // A bundle reads its own factory presets when the system folder has none, and the instance
    // rendered in this process has none: the host loads a copy of the bundle without them (hard
    // links where the file system allows, so the module is not copied).
    std::filesystem::path bundleWithoutPresets(const std::string& bundle) {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(ZT_BUNDLE_DIR) / bundle, to = m_home / "bundles" / bundle;
        if (fs::exists(to)) return to;
        for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path relative = fs::relative(it->path(), from);
            if (relative == fs::path("Contents/Resources/Presets")) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_directory()) {
                fs::create_directories(to / relative);
                continue;
            }
            std::error_code ec;
            fs::create_hard_link(it->path(), to / relative, ec);
            if (ec) fs::copy_file(it->path(), to / relative);
        }
        return to;
    }

    // The X11 screenshot of the editor equals the headless render pixel for pixel.
    void expectScreenshotEqualsHeadlessRender(const std::string& bundle) {
        const std::filesystem::path shot = m_home / "editor.png";
        const HostRun run = host(bundle, "--editor --screenshot " + shot.string());
        ASSERT_EQ(run.status, 0) << run.output;
        ZT::WINSYS::PngImage x11;
        ASSERT_TRUE(ZT::WINSYS::readPNGFile(shot.string(), x11));
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(x11.width, headless.width);
        ASSERT_EQ(x11.height, headless.height);
        ASSERT_EQ(headless.pixels.size(), x11.pixels.size());
        size_t differences = 0, drawn = 0;
        for (size_t i = 0; i < headless.pixels.size(); ++i) {
            differences += headless.pixels[i] != (x11.pixels[i] & 0xFFFFFF);
            drawn += headless.pixels[i] != 0;
        }
        EXPECT_EQ(differences, 0u);
        EXPECT_GT(drawn, 0u);  // the editor drew something: not two empty windows alike
    }

    // Every bound control of the view, in one editor session: a drag of 40 pixels on each knob
    // (up from below the middle, down from above it), a click on each switch. After each input
    // exactly its parameter has moved, as getParameter and the host's automation calls both say.
    void expectEachControlDrivesExactlyItsParameter(const std::string& bundle, const std::vector<BoundControl>& table) {
        const HeadlessEditor headless = renderHeadless();
        std::vector<uint32_t> tableIds, viewIds;
        for (const BoundControl& b : table) tableIds.push_back(b.control);
        for (const auto& [id, r] : headless.bound) viewIds.push_back(id);
        std::sort(tableIds.begin(), tableIds.end());
        EXPECT_EQ(tableIds, viewIds) << "the table names every bound control of the view";

        std::string args = "--editor --report-input";
        std::vector<int> directions;  // -1 down, +1 up, 0 a click
        for (const BoundControl& b : table) {
            ASSERT_EQ(headless.bound.count(b.control), 1u) << "control " << b.control;
            const ZT::GP::Rect& r = headless.bound.at(b.control);
            if (b.isSwitch) {
                args += " --click " + centre(r);
                directions.push_back(0);
            } else {
                const bool down = b.index >= 0 && headless.values.at(size_t(b.index)) > 0.5f;
                args += dragArgs(r, down ? 40 : -40);
                directions.push_back(down ? -1 : 1);
            }
        }
        const HostRun run = host(bundle, args);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<SettledReport> reports = parseReports(run.output);
        ASSERT_EQ(reports.size(), table.size() + 2) << run.output;  // and one after the editor closed
        // The host's instance starts where this process's did.
        EXPECT_EQ(reports[0].values, headless.values);
        for (size_t k = 0; k < table.size(); ++k) {
            const BoundControl& b = table[k];
            SCOPED_TRACE("control " + std::to_string(b.control));
            const std::vector<float>& before = reports[k].values;
            const std::vector<float>& after = reports[k + 1].values;
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < after.size(); ++i) {
                if (int(i) != b.index) {
                    EXPECT_EQ(after[i], before[i]) << "parameter " << i;
                } else if (directions[k] == 0) {
                    EXPECT_EQ(after[i], before[i] >= 0.5f ? 0.f : 1.f);
                } else {
                    EXPECT_EQ(after[i] > before[i], directions[k] > 0) << before[i] << " -> " << after[i];
                    EXPECT_NE(after[i], before[i]);
                    // 40 pixels move a knob part of its way, never from the middle to an end.
                    EXPECT_GT(after[i], 0.f);
                    EXPECT_LT(after[i], 1.f);
                }
            }
            const std::vector<SettledReport::Call>& calls = reports[k + 1].calls;
            if (b.index < 0) {
                EXPECT_TRUE(calls.empty());
                continue;
            }
            // One gesture: begin, the values, end; all of this parameter; the last value the one
            // the host reads back.
            ASSERT_GE(calls.size(), 3u);
            EXPECT_EQ(calls.front().kind, 'b');
            EXPECT_EQ(calls.back().kind, 'e');
            float last = -1.f;
            for (size_t c = 0; c < calls.size(); ++c) {
                EXPECT_EQ(calls[c].index, b.index);
                if (c > 0 && c + 1 < calls.size()) {
                    EXPECT_EQ(calls[c].kind, 'a');
                }
                if (calls[c].kind == 'a') last = calls[c].value;
            }
            EXPECT_NEAR(last, after.at(size_t(b.index)), 1e-5f);
        }
    }

    // A knob held mid-drag when the editor or the instance closes: every begin-edit the host got
    // is matched by an end-edit of the same parameter, sent as it closes, and nothing else ends.
    // Headless in this process for both closes, and in the repository's host on X11 for the
    // editor's.
    void expectClosingMidDragEndsTheGesture(const std::string& bundle, uint32_t control, int index) {
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(headless.bound.count(control), 1u);
        const ZT::GP::Rect& r = headless.bound.at(control);
        const ZT::GP::Point middle((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        const std::vector<std::pair<char, int>> begun{{'b', index}}, ended{{'b', index}, {'e', index}};
        for (eMidDragEnd end : {eMidDragEnd::CloseEditor, eMidDragEnd::CloseInstance}) {
            SCOPED_TRACE(end == eMidDragEnd::CloseEditor ? "editor closed" : "instance closed");
            std::vector<std::pair<char, int>> whileHeld, all;
            editsOfMidDragClose(middle, end, whileHeld, all);
            EXPECT_EQ(whileHeld, begun);
            EXPECT_EQ(all, ended);
        }

        const HostRun run = host(bundle, "--editor --report-input --hold " + std::to_string(middle.x) + "," +
                                             std::to_string(middle.y) + "," + std::to_string(middle.x) + "," +
                                             std::to_string(middle.y - 40));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> reports = parseReports(run.output);
        ASSERT_EQ(reports.size(), 3u) << run.output;
        const std::vector<SettledReport::Call>& held = reports[1].calls;
        ASSERT_FALSE(held.empty()) << run.output;
        EXPECT_EQ(held.front().kind, 'b');
        for (const SettledReport::Call& c : held) {
            EXPECT_EQ(c.index, index);
            EXPECT_NE(c.kind, 'e');
        }
        ASSERT_EQ(reports[2].calls.size(), 1u) << run.output;
        EXPECT_EQ(reports[2].calls[0].kind, 'e');
        EXPECT_EQ(reports[2].calls[0].index, index);
    }

    // The about box ("?" in the header) under a window manager: it belongs to the host's window,
    // carries the product's name in its title and takes the keyboard; the host's loop keeps
    // running and the editor takes no input while it is open; Escape, its Close switch and the
    // window manager's close each end it; afterwards a knob drag moves the knob and opens
    // nothing. No X error on either connection.
    void expectAboutBoxIsModalToTheEditorAlone(const std::string& bundle, const std::string& product,
                                               uint32_t knob, int index) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(headless.bound.count(knob), 1u);
        const std::string about = " --click " + std::to_string(headless.width - 19) + ",15";
        const std::string drag = dragArgs(headless.bound.at(knob), headless.values.at(size_t(index)) > 0.5f ? 40 : -40);
        const HostRun run = host(bundle, "--editor --focus-host --report-input --report-state" + about + drag +
                                             " --key Escape" + about + " --click-dialog 272,136" + about +
                                             " --close-dialogs" + drag);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 11u) << run.output;  // opened, 8 steps, closed, after
        const int open[] = {0, 1, 1, 0, 1, 0, 1, 0, 0, 0};
        for (size_t k = 0; k < 10; ++k) {
            SCOPED_TRACE("step " + std::to_string(k));
            EXPECT_EQ(r[k].dialogs, open[k]) << run.output;
            EXPECT_EQ(r[k].errors, 0);
            if (open[k] == 1) {
                EXPECT_EQ(r[k].titles, std::vector<std::string>{"About " + product});
                EXPECT_EQ(r[k].focus, "dialog");
            }
        }
        EXPECT_EQ(r[0].focus, "host");
        // The drag while the box is open changes nothing and tells the host nothing.
        EXPECT_TRUE(r[2].calls.empty());
        EXPECT_EQ(r[2].values, r[1].values);
        // The drag after it moves the knob's parameter in one gesture.
        ASSERT_GE(r[8].calls.size(), 3u);
        EXPECT_EQ(r[8].calls.front().kind, 'b');
        EXPECT_EQ(r[8].calls.back().kind, 'e');
        EXPECT_NE(r[8].values.at(size_t(index)), r[7].values.at(size_t(index)));
    }

    // With the host's window away from the screen's centre, the about box and a notice open over
    // the editor.
    void expectBoxesOpenOverTheEditor(const std::string& bundle) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HeadlessEditor headless = renderHeadless();
        const std::string about = " --click " + std::to_string(headless.width - 19) + ",15";
        const HostRun run = host(bundle,
                                 "--editor --focus-host --report-input --report-state --move-host 10,20" + about +
                                     " --key Escape" + kSaveAs + " --key BackSpace --key Return",
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 10u) << run.output;  // opened, 7 steps, closed, after
        // The about box (step 2) and the notice that an empty name is no name (step 7).
        for (size_t step : {2u, 7u}) {
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_EQ(r[step].dialogOffsets.size(), 1u) << run.output;
            // Centred over the host's window, give or take the window manager's title bars.
            EXPECT_LE(std::abs(r[step].dialogOffsets[0].first), 10) << run.output;
            EXPECT_LE(std::abs(r[step].dialogOffsets[0].second), 40) << run.output;
        }
    }

    // A user on a fresh account (no documents folder yet) saves a preset through the header's
    // menu and the inline name entry: the entry takes the keyboard while the name is typed, the
    // preset lands in the user preset folder that the save made, and the keyboard goes back to
    // the host's window.
    void expectSavingThroughTheEntryMakesTheFolderAndGivesTheKeyboardBack(const std::string& bundle,
                                                                          const std::string& product) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        ASSERT_FALSE(std::filesystem::exists(m_home / "Documents"));
        // "Menu" at the header's left, its first entry ("Save as...") in the level below it.
        // Saving normalises the name with ICU, whose process-wide normaliser goes unreachable when
        // the host unloads the bundle (and ICU with it): no leak of ours, so leaks are not
        // checked in this host run.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const HostRun run = host(bundle,
                                 "--editor --focus-host --report-input --report-state --click 34,15 --click 60,44"
                                 " --type lead --key Return",
                                 "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 7u) << run.output;  // opened, 4 steps, closed, after
        EXPECT_EQ(r[0].focus, "host");
        EXPECT_EQ(r[2].focus, "editor") << run.output;
        EXPECT_EQ(r[3].focus, "editor");
        EXPECT_EQ(r[4].focus, "host") << run.output;
        for (size_t k = 0; k < 6; ++k) EXPECT_EQ(r[k].errors, 0);
        std::vector<std::filesystem::path> saved;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home))
            if (entry.is_regular_file() && entry.path().stem() == "lead") saved.push_back(entry.path());
        ASSERT_EQ(saved.size(), 1u) << run.output;
        EXPECT_EQ(saved[0].parent_path(), m_home / "Documents" / "Velmora Audioworks" / product);
    }

    // Another X client drops onto the inline name entry before the editor has dragged anything:
    // the first drop arrives, a drop whose conversion the source refuses is answered as refused
    // (and leaves the entry as it was), and a host whose top-level proxies XDND to the editor (for
    // sources that look only at top-levels) passes a file manager's drop of a file list with its
    // text. Return then saves the preset under the name the drops made.
    void expectDropsOnTheNameEntryArriveFromTheFirst(const std::string& bundle) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        // "Menu", "Save as...", then the entry's right end (the text so far stays before the drop).
        const std::string open = "--editor --click 34,15 --click 60,44 ";
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string environment = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
        const auto drops = [](const std::string& output) {
            std::vector<std::string> lines;
            std::istringstream in(output);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("drop ", 0) == 0) lines.push_back(line);
            return lines;
        };
        // The presets saved with a name that ends in the word.
        const auto savedEndingIn = [this](const std::string& word) {
            std::vector<std::string> stems;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home / "Documents")) {
                const std::string stem = entry.path().stem().string();
                if (entry.is_regular_file() && stem.size() >= word.size() &&
                    stem.compare(stem.size() - word.size(), word.size(), word) == 0)
                    stems.push_back(stem);
            }
            return stems;
        };
        const HostRun text =
            host(bundle, open + "--drop 236,67 UTF8_STRING --drop 236,67 UTF8_STRING=lead --key Return", environment);
        ASSERT_EQ(text.status, 0) << text.output;
        EXPECT_EQ(drops(text.output),
                  (std::vector<std::string>{
                      "drop 236,67 status accepted XdndActionCopy finished refused None conversions 0 refused 1",
                      "drop 236,67 status accepted XdndActionCopy finished accepted XdndActionCopy conversions 1 refused 0"}))
            << text.output;
        const std::vector<std::string> lead = savedEndingIn("lead");
        ASSERT_EQ(lead.size(), 1u) << text.output;
        EXPECT_EQ(lead[0].find("leadlead"), std::string::npos) << lead[0];

        const HostRun files = host(bundle,
                                   "--xdnd-proxy " + open +
                                       "--drop 236,67 'text/uri-list=file:///tmp/kick.wav&UTF8_STRING=kick' --key Return",
                                   environment);
        ASSERT_EQ(files.status, 0) << files.output;
        EXPECT_EQ(drops(files.output),
                  (std::vector<std::string>{
                      "drop 236,67 status accepted XdndActionCopy finished accepted XdndActionCopy conversions 2 refused 0"}))
            << files.output;
        EXPECT_EQ(savedEndingIn("kick").size(), 1u) << files.output;
    }

    // The plug-in menu ("Menu" at the header's left) as the X server shows it: its level lies
    // on the menu's background (0xDCDCDC) with black text, and nothing of the view beneath (the
    // coloured knobs) shows through its rows. A press outside the host's window (on the root)
    // closes it.
    void expectMenuRowsDrawOnTheMenusBackground(const std::string& bundle) {
        struct Look {
            size_t background = 0, text = 0, coloured = 0, all = 0;
        };
        const auto look = [this](const std::string& bundleName, const std::string& clicks, Look& out) {
            const std::filesystem::path shot = m_home / "menu.png";
            const HostRun run = host(bundleName, "--editor" + clicks + " --final-screenshot " + shot.string());
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
            ZT::WINSYS::PngImage image;
            ASSERT_TRUE(ZT::WINSYS::readPNGFile(shot.string(), image));
            // Inside the level: below the button, left of its right edge (its rows are 190 wide).
            for (int y = 30; y < 150; ++y)
                for (int x = 10; x < 190; ++x) {
                    const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)] & 0xFFFFFF;
                    const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
                    ++out.all;
                    out.background += p == 0xDCDCDC;
                    out.text += r < 0x60 && g < 0x60 && b < 0x60;
                    out.coloured += r != g || g != b;
                }
        };
        Look open, closed;
        ASSERT_NO_FATAL_FAILURE(look(bundle, " --click 34,15", open));
        EXPECT_EQ(open.coloured, 0u);
        EXPECT_GT(open.background, open.all * 6 / 10);
        EXPECT_GT(open.text, 300u);
        ASSERT_NO_FATAL_FAILURE(look(bundle, " --click 34,15 --click 900,100", closed));
        EXPECT_LT(closed.background, closed.all / 10) << "the view shows again";
    }

    // The header's plug-in menu and its entries, and the buttons of the editor's question box
    // (counted from its right and bottom edges): the right one answers Cancel or No, the left
    // one OK or Yes.
    static constexpr const char* kSaveAs = " --click 34,15 --click 60,44";
    static constexpr const char* kDelete = " --click 34,15 --click 60,58";
    static constexpr const char* kLeftButton = " --click-dialog -140,-28";
    static constexpr const char* kRightButton = " --click-dialog -54,-28";

    // Saving normalises the name with ICU, whose process-wide normaliser goes unreachable when
    // the host unloads the bundle: no leak of ours, so leaks are not checked in such runs.
    static std::string withoutLeakChecks() {
        const char* asan = std::getenv("ASAN_OPTIONS");
        return "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
    }
    std::filesystem::path userPreset(const std::string& product, const std::string& name) const {
        return m_home / "Documents" / "Velmora Audioworks" / product / (name + ".ztfx");
    }
    static std::string bytesOf(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // "Delete" in the plug-in menu asks in a box over the editor with OK and Cancel, which has
    // the keyboard while open. Cancel, Escape, the window manager's close and the editor closing
    // under the open box keep the preset; OK removes it. No X error on either connection.
    void expectDeletingAsksAndOnlyOkRemoves(const std::string& bundle, const std::string& product) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const std::string save = std::string(kSaveAs) + " --type lead --key Return";
        const HostRun run = host(bundle,
                                 "--editor --focus-host --report-input --report-state" + save + kDelete + kRightButton +
                                     kDelete + " --key Escape" + kDelete + " --close-dialogs" + kDelete,
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 18u) << run.output;  // opened, 15 steps, closed, after
        // Each question: the menu entry opens the box, the answer closes it.
        for (size_t asked : {6u, 9u, 12u, 15u}) {
            SCOPED_TRACE("question after step " + std::to_string(asked));
            EXPECT_EQ(r[asked].dialogs, 1);
            EXPECT_EQ(r[asked].titles, std::vector<std::string>{"Delete Preset"});
            EXPECT_EQ(r[asked].focus, "dialog");
            EXPECT_EQ(r[asked + 1].dialogs, 0);
        }
        for (size_t k = 0; k + 1 < r.size(); ++k) EXPECT_EQ(r[k].errors, 0) << "step " << k;
        EXPECT_TRUE(std::filesystem::exists(userPreset(product, "lead"))) << run.output;

        std::filesystem::remove_all(m_home / "Documents");
        const HostRun ok = host(bundle, "--editor --focus-host" + save + kDelete + kLeftButton, withoutLeakChecks());
        ASSERT_EQ(ok.status, 0) << ok.output;
        EXPECT_FALSE(std::filesystem::exists(userPreset(product, "lead"))) << ok.output;
    }

    // Saving under the name of an existing preset asks before replacing it: No keeps the old
    // file and the entry (with the keyboard), Yes replaces it.
    void expectReplacingAsksAndOnlyYesReplaces(const std::string& bundle, const std::string& product, uint32_t knob) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(headless.bound.count(knob), 1u);
        const HostRun first =
            host(bundle, std::string("--editor --focus-host") + kSaveAs + " --type lead --key Return", withoutLeakChecks());
        ASSERT_EQ(first.status, 0) << first.output;
        const std::string old = bytesOf(userPreset(product, "lead"));
        ASSERT_FALSE(old.empty()) << first.output;
        // The knob moves, so that the new preset differs from the old one.
        const std::string saveAgain = std::string(kSaveAs) + " --type lead --key Return";
        const HostRun run = host(bundle,
                                 "--editor --focus-host --report-input --report-state" +
                                     dragArgs(headless.bound.at(knob), -40) +
                                     saveAgain + kRightButton,
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 9u) << run.output;  // opened, 6 steps, closed, after
        EXPECT_EQ(r[5].titles, std::vector<std::string>{"Save Preset"});
        EXPECT_EQ(r[5].focus, "dialog");
        EXPECT_EQ(r[6].dialogs, 0);
        EXPECT_EQ(r[6].focus, "editor") << "the entry takes the keyboard again";
        EXPECT_EQ(bytesOf(userPreset(product, "lead")), old);

        const HostRun yes = host(bundle, "--editor --focus-host" + dragArgs(headless.bound.at(knob), -40) + saveAgain +
                                             kLeftButton,
                                 withoutLeakChecks());
        ASSERT_EQ(yes.status, 0) << yes.output;
        EXPECT_NE(bytesOf(userPreset(product, "lead")), old);
    }

    // A save that fails (a file stands where the maker's preset folder should be) says why in a
    // box over the editor, titled with the product's name, writes nothing, and leaves the entry
    // open with the keyboard once the box is closed.
    void expectAFailedSaveShowsItsReason(const std::string& bundle, const std::string& product) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        std::filesystem::create_directories(m_home / "Documents");
        std::ofstream(m_home / "Documents" / "Velmora Audioworks") << "not a folder";
        const std::filesystem::path shot = m_home / "notice.png";
        const HostRun run = host(bundle,
                                 std::string("--editor --focus-host --report-input --report-state") + kSaveAs +
                                     " --type lead --key Return --dialog-screenshot " + shot.string() +
                                     " --key Return --key Escape",
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 10u) << run.output;  // opened, 7 steps, closed, after
        EXPECT_EQ(r[4].titles, std::vector<std::string>{product});
        EXPECT_EQ(r[4].focus, "dialog");
        EXPECT_EQ(r[6].dialogs, 0);  // Return closes the notice
        EXPECT_EQ(r[6].focus, "editor");
        EXPECT_EQ(r[7].focus, "host") << run.output;  // and Escape the entry
        for (size_t k = 0; k + 1 < r.size(); ++k) EXPECT_EQ(r[k].errors, 0) << "step " << k;
        EXPECT_TRUE(std::filesystem::is_regular_file(m_home / "Documents" / "Velmora Audioworks"));
        expectBoxShows(shot, "The preset folder \"" + (m_home / "Documents" / "Velmora Audioworks" / product).string() +
                                 "\" cannot be created: Not a directory.");
    }

    // A box destroyed by another X client (a tool that kills windows) ends as its cancel button
    // does: the question about deleting a preset keeps the preset, the about box goes, and the
    // editor takes input again at once; the host's next clicks and its closing of the editor
    // find nothing stale. No X error is printed or seen on the host's connection.
    void expectABoxDestroyedByAnotherClientEndsAsCancel(const std::string& bundle, const std::string& product,
                                                        uint32_t knob, int index) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(headless.bound.count(knob), 1u);
        const std::string about = " --click " + std::to_string(headless.width - 19) + ",15";
        const int dy = headless.values.at(size_t(index)) > 0.5f ? 40 : -40;
        const std::string there = dragArgs(headless.bound.at(knob), dy), back = dragArgs(headless.bound.at(knob), -dy);
        const HostRun run = host(bundle,
                                 std::string("--editor --focus-host --report-input --report-state") + kSaveAs +
                                     " --type lead --key Return" + kDelete + " --destroy-dialogs" + there + about +
                                     " --destroy-dialogs" + back + kDelete + " --destroy-dialogs",
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 17u) << run.output;  // opened, 14 steps, closed, after
        EXPECT_EQ(r[6].titles, std::vector<std::string>{"Delete Preset"});
        EXPECT_EQ(r[9].titles, std::vector<std::string>{"About " + product});
        EXPECT_EQ(r[13].titles, std::vector<std::string>{"Delete Preset"});
        for (size_t destroyed : {7u, 10u, 14u}) EXPECT_EQ(r[destroyed].dialogs, 0) << "step " << destroyed;
        // The drags after each destroyed box move the knob in one gesture.
        for (size_t dragged : {8u, 11u}) {
            SCOPED_TRACE("drag at step " + std::to_string(dragged));
            ASSERT_GE(r[dragged].calls.size(), 3u) << run.output;
            EXPECT_EQ(r[dragged].calls.front().kind, 'b');
            EXPECT_EQ(r[dragged].calls.back().kind, 'e');
            EXPECT_NE(r[dragged].values.at(size_t(index)), r[dragged - 1].values.at(size_t(index)));
        }
        for (size_t k = 0; k + 1 < r.size(); ++k) EXPECT_EQ(r[k].errors, 0) << "step " << k;
        EXPECT_TRUE(std::filesystem::is_regular_file(userPreset(product, "lead"))) << run.output;
    }

    // Tab in the name entry commits the name as Return does: the preset is saved and the keyboard
    // goes back to the host's window; the entry never stays on screen without the keyboard.
    void expectTabInTheEntryCommitsAsReturnDoes(const std::string& bundle, const std::string& product) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HostRun run = host(bundle,
                                 std::string("--editor --focus-host --report-input --report-state") + kSaveAs +
                                     " --type ab --key Tab",
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 7u) << run.output;  // opened, 4 steps, closed, after
        EXPECT_EQ(r[3].focus, "editor");
        EXPECT_EQ(r[4].focus, "host") << run.output;
        EXPECT_EQ(r[4].dialogs, 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(userPreset(product, "ab"))) << run.output;
    }

    // A listed user preset whose file another program removed, picked with the header's next
    // button while the editor is open: the editor's own box says so, and the host's loop runs on.
    void expectAMissingPresetFileIsToldInTheEditorsBox(const std::string& bundle, const std::string& product) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HeadlessEditor headless = renderHeadless();
        const HostRun saved = host(bundle, std::string("--editor --focus-host") + kSaveAs + " --type lead --key Return",
                                   withoutLeakChecks());
        ASSERT_EQ(saved.status, 0) << saved.output;
        ASSERT_TRUE(std::filesystem::is_regular_file(userPreset(product, "lead"))) << saved.output;
        const std::filesystem::path shot = m_home / "missing.png";
        const HostRun run = host(bundle,
                                 "--editor --focus-host --report-input --report-state --remove '" +
                                     userPreset(product, "lead").string() + "'" +
                                     " --click " + std::to_string(headless.width / 2 + 114) +
                                     ",15 --dialog-screenshot " + shot.string() + " --key Return",
                                 withoutLeakChecks());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 7u) << run.output;  // opened, 4 steps, closed, after
        EXPECT_EQ(r[1].dialogs, 0);
        EXPECT_EQ(r[2].titles, std::vector<std::string>{product}) << run.output;
        EXPECT_EQ(r[2].focus, "dialog");
        EXPECT_EQ(r[4].dialogs, 0);  // Return closes it
        expectBoxShows(shot, "Preset file missing! Performing preset rescan now.");
    }

    // The editor's notices in this process (headless): saving "Mix 1.5" stores "Mix 1"'s file (the
    // last extension goes), so saving "Mix 1.7" then asks about replacing "Mix 1", the preset Yes
    // would overwrite, and No keeps its file and the entry. A name too long for a file name is
    // said to be too long; and a box never grows wider than its text column, however long a word.
    void expectNoticesNameWhatTheyMean(const std::string& product) {
        HeadlessSession session;
        ASSERT_NE(session.e, nullptr);
        ASSERT_TRUE(session.openEditor());
        ASSERT_NO_FATAL_FAILURE(session.saveAs("Mix 1.5"));
        EXPECT_EQ(session.box(), nullptr);
        const std::string old = bytesOf(userPreset(product, "Mix 1"));
        ASSERT_FALSE(old.empty());
        ASSERT_NO_FATAL_FAILURE(session.saveAs("Mix 1.7"));
        ASSERT_NE(session.box(), nullptr);
        EXPECT_EQ(session.box()->getContent().text, "\"Mix 1\" already exists. Do you want to replace it?");
        ASSERT_NO_FATAL_FAILURE(session.answer(ZT::GP::Message::eButtonNo));
        EXPECT_EQ(bytesOf(userPreset(product, "Mix 1")), old);
        EXPECT_TRUE(session.mainForm()->isSaveAsVisible());

        ASSERT_NO_FATAL_FAILURE(session.saveAs(std::string(300, 'x')));
        ASSERT_NE(session.box(), nullptr);
        EXPECT_EQ(session.box()->getContent().text, "\"" + std::string(60, 'x') +
                                                        "...\" could not be saved. The name is too long.\n"
                                                        "Please try saving it under a shorter name.");
        ASSERT_NO_FATAL_FAILURE(session.answer(ZT::GP::Message::eButtonOk));
        EXPECT_TRUE(session.mainForm()->isSaveAsVisible());

        // One word of 300 characters: no wider than a box of ordinary sentences.
        const auto widthOf = [&session](const std::string& text) {
            session.mainForm()->ask({text, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                                     ZT::GP::Message::eIconInformation, nullptr},
                                    {});
            session.idle(3);
            const int width = session.box() ? session.box()->getSize().x : -1;
            session.answer(ZT::GP::Message::eButtonOk);
            return width;
        };
        std::string sentences;
        for (int i = 0; i < 12; ++i) sentences += "A notice of ordinary words wraps between them. ";
        const int ordinary = widthOf(sentences);
        ASSERT_GT(ordinary, 0);
        EXPECT_LE(widthOf(std::string(300, 'W')), ordinary);
    }

    // A delete that fails (the preset's folder is read-only) keeps the preset and says why.
    void expectAFailedDeleteShowsItsReason(const std::string& product) {
        HeadlessSession session;
        ASSERT_NE(session.e, nullptr);
        ASSERT_TRUE(session.openEditor());
        ASSERT_NO_FATAL_FAILURE(session.saveAs("lead"));
        const std::filesystem::path file = userPreset(product, "lead"), folder = file.parent_path();
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        session.mainForm()->onDeleteClicked();
        session.idle(3);
        ASSERT_NE(session.box(), nullptr);
        EXPECT_EQ(session.box()->getContent().text, "Delete lead from disk");
        using std::filesystem::perms;
        std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                                 perms::group_exec | perms::others_read | perms::others_exec);
        {
            // The super-user ignores a folder's permissions: the answer runs as nobody would.
            const bool root = ::geteuid() == 0;
            ASSERT_TRUE(!root || ::seteuid(65534) == 0);
            session.answer(ZT::GP::Message::eButtonOk);
            if (root) {
                EXPECT_EQ(::seteuid(0), 0);
            }
        }
        std::filesystem::permissions(folder, perms::owner_all | perms::group_read | perms::group_exec |
                                                 perms::others_read | perms::others_exec);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        ASSERT_NE(session.box(), nullptr);
        EXPECT_EQ(session.box()->getContent().text, "\"lead\" could not be deleted: Permission denied.");
    }

    // The host picks a program whose file another program removed, on its own thread, while
    // the editor is open: the notice waits for the editor's box and shows there, and the host's
    // call returns at once.
    void expectAMissingProgramPickedByTheHostIsToldInTheEditorsBox(const std::string& product) {
        HeadlessSession session;
        ASSERT_NE(session.e, nullptr);
        ASSERT_TRUE(session.openEditor());
        ASSERT_NO_FATAL_FAILURE(session.saveAs("lead"));
        ASSERT_NO_FATAL_FAILURE(session.saveAs("pad"));
        int lead = -1;
        for (int i = 0; i < session.e->numPrograms && lead < 0; ++i) {
            char name[256] = {};
            session.e->dispatcher(session.e, effGetProgramNameIndexed, i, 0, name, 0.f);
            if (std::string(name) == "lead") lead = i;
        }
        ASSERT_GE(lead, 0);
        std::filesystem::remove(userPreset(product, "lead"));
        std::thread([&session, lead] {
            session.e->dispatcher(session.e, effSetProgram, 0, lead, nullptr, 0.f);
        }).join();
        EXPECT_EQ(session.box(), nullptr) << "shown from the editor's idle calls, not the host's";
        session.idle(3);
        ASSERT_NE(session.box(), nullptr);
        EXPECT_EQ(session.box()->getContent().text, "Preset file missing! Performing preset rescan now.");
        ASSERT_NO_FATAL_FAILURE(session.answer(ZT::GP::Message::eButtonOk));
        session.closeEditor();
        // Without an editor nothing waits for one.
        std::filesystem::remove(userPreset(product, "pad"));
        int pad = -1;
        for (int i = 0; i < session.e->numPrograms && pad < 0; ++i) {
            char name[256] = {};
            session.e->dispatcher(session.e, effGetProgramNameIndexed, i, 0, name, 0.f);
            if (std::string(name) == "pad") pad = i;
        }
        ASSERT_GE(pad, 0);
        session.e->dispatcher(session.e, effSetProgram, 0, pad, nullptr, 0.f);
        ASSERT_TRUE(session.openEditor());
        EXPECT_EQ(session.box(), nullptr);
    }

    // A remote-automation client loads a user or a factory preset whose file another program
    // removed, through the instance's socket, while the editor is open: the client hears FAIL,
    // and the notice waits for the editor's box and shows there, from the editor's idle calls.
    // Without an editor it goes to standard error and nothing waits for one.
    void expectAMissingPresetLoadedRemotelyIsToldInTheEditorsBox(const std::string& product) {
        const int port = ZT::TEST::freeLoopbackPort();
        ASSERT_GT(port, 0);
        const char* oldPort = std::getenv("ZT_ROBOT_PORT");
        m_savedEnvironment.push_back({"ZT_ROBOT_PORT", oldPort ? std::optional<std::string>(oldPort) : std::nullopt});
        setenv("ZT_ROBOT_PORT", std::to_string(port).c_str(), 1);
        ZT::GP::Features::s_additionalLookup = [](int n) { return n == 1; };
        struct RemoteAutomationOff {
            ~RemoteAutomationOff() { ZT::GP::Features::s_additionalLookup = nullptr; }
        } off;
        HeadlessSession session;
        ASSERT_NE(session.e, nullptr);
        ASSERT_TRUE(session.openEditor());
        // The instance's timer serves the socket; only the editor's idle calls show a box.
        const auto timer = [&session] { session.ws.advance(20); };
        const auto call = [&](const std::string& keyword, const std::string& name) {
            return runKeyword(port, keyword, {name}, timer);
        };
        ASSERT_NO_FATAL_FAILURE(session.saveAs("lead"));
        ASSERT_NO_FATAL_FAILURE(session.saveAs("pad"));
        const std::filesystem::path factory =
            m_home / "system" / "Velmora Audioworks" / (product + " FX") / "Bright.ztfx";
        std::filesystem::create_directories(factory.parent_path());
        std::filesystem::copy_file(userPreset(product, "pad"), factory);
        ASSERT_EQ(runKeyword(port, "Rescan Presets", {}, timer).status, "PASS");
        ASSERT_EQ(call("Is Factory Preset In Database", "Bright").status, "PASS");

        const struct {
            const char* keyword;
            const char* name;
            std::filesystem::path file;
            const char* error;
        } removed[] = {
            {"Load User Preset", "lead", userPreset(product, "lead"), "Failed to load user preset: lead"},
            {"Load Factory Preset", "Bright", factory, "Failed to load factory preset: Bright"},
        };
        for (const auto& r : removed) {
            SCOPED_TRACE(r.keyword);
            ASSERT_TRUE(std::filesystem::remove(r.file));
            const KeywordAnswer answer = call(r.keyword, r.name);
            EXPECT_EQ(answer.status, "FAIL");
            EXPECT_EQ(answer.error, r.error);
            session.idle(3);
            ASSERT_NE(session.box(), nullptr);
            EXPECT_EQ(session.box()->getContent().text, "Preset file missing! Performing preset rescan now.");
            EXPECT_EQ(session.box()->getContent().header, product);
            ASSERT_NO_FATAL_FAILURE(session.answer(ZT::GP::Message::eButtonOk));
        }

        session.closeEditor();
        ASSERT_TRUE(std::filesystem::remove(userPreset(product, "pad")));
        KeywordAnswer answer;
        const std::string told = stderrOf([&] { answer = call("Load User Preset", "pad"); });
        EXPECT_EQ(answer.status, "FAIL");
        EXPECT_NE(told.find("Preset file missing! Performing preset rescan now."), std::string::npos) << told;
        ASSERT_TRUE(session.openEditor());
        EXPECT_EQ(session.box(), nullptr);
    }

    // The wheel over a knob: each step moves its parameter once, inside one gesture that ends a
    // while after the last step; Shift makes the steps finer; up raises the value.
    void expectWheelStepsMoveAKnobInOneGesture(const std::string& bundle, uint32_t knob, int index) {
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(headless.bound.count(knob), 1u);
        const std::string at = centre(headless.bound.at(knob));
        const HostRun run = host(bundle, "--editor --report-input --wheel " + at + ",3 --idle 1500 --shift-wheel " + at +
                                             ",-2 --idle 1500");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("X11 error"), std::string::npos) << run.output;
        const std::vector<SettledReport> r = parseReports(run.output);
        ASSERT_EQ(r.size(), 6u) << run.output;  // opened, 4 steps, closed
        const auto kinds = [&](size_t k) {
            std::string out;
            for (const SettledReport::Call& c : r[k].calls) {
                out += c.kind;
                EXPECT_EQ(c.index, index);
            }
            return out;
        };
        EXPECT_EQ(kinds(1), "baaa");
        EXPECT_EQ(kinds(2), "e");
        EXPECT_EQ(kinds(3), "baa");
        EXPECT_EQ(kinds(4), "e");
        EXPECT_EQ(kinds(5), "");
        const float v0 = r[0].values.at(size_t(index)), v1 = r[1].values.at(size_t(index)),
                    v3 = r[3].values.at(size_t(index));
        EXPECT_GT(v1, v0);
        EXPECT_LT(v3, v1);
        EXPECT_LT((v1 - v3) / 2.f, (v1 - v0) / 3.f) << "Shift steps are finer";
    }

    // A knob held mid-drag loses the press (the host's window unmapped, as on a desktop switch;
    // the host's window destroyed): the host gets one end-edit then and none later.
    void expectALostPressEndsTheGestureOnce(const std::string& bundle, uint32_t knob, int index) {
        ASSERT_NO_FATAL_FAILURE(startWindowManager());
        const HeadlessEditor headless = renderHeadless();
        ASSERT_EQ(headless.bound.count(knob), 1u);
        const ZT::GP::Rect& k = headless.bound.at(knob);
        const int x = (k.left + k.right) / 2, y = (k.top + k.bottom) / 2;
        const std::string hold = " --hold " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x) +
                                 "," + std::to_string(y - 40);
        const auto ends = [&](const SettledReport& report) {
            std::string out;
            for (const SettledReport::Call& c : report.calls) {
                if (c.kind != 'a') out += c.kind;
                EXPECT_EQ(c.index, index);
            }
            return out;
        };
        const HostRun hidden = host(bundle, "--editor --report-input --report-state" + hold + " --hide-host");
        ASSERT_EQ(hidden.status, 0) << hidden.output;
        EXPECT_EQ(hidden.output.find("X11 error"), std::string::npos) << hidden.output;
        const std::vector<SettledReport> r = parseReports(hidden.output);
        ASSERT_EQ(r.size(), 5u) << hidden.output;  // opened, held, hidden, closed, after
        EXPECT_EQ(ends(r[1]), "b");
        EXPECT_EQ(ends(r[2]), "e") << hidden.output;
        EXPECT_EQ(ends(r[3]), "");
        EXPECT_EQ(ends(r[4]), "");
        for (size_t n = 0; n + 1 < r.size(); ++n) EXPECT_EQ(r[n].errors, 0) << "step " << n;

        // The host destroys its window under the editor before closing it.
        const HostRun destroyed = host(bundle, "--editor --report-input --destroy-window-first" + hold);
        ASSERT_EQ(destroyed.status, 0) << destroyed.output;
        const std::vector<SettledReport> d = parseReports(destroyed.output);
        ASSERT_EQ(d.size(), 3u) << destroyed.output;
        EXPECT_EQ(ends(d[1]), "b");
        EXPECT_EQ(ends(d[2]), "e") << destroyed.output;
    }

    void startWindowManager() {
        m_wm = std::make_unique<ZT::UIA::TEST::WindowManager>(m_server.display);
        ASSERT_TRUE(m_wm->running()) << m_wm->error;
    }

    std::string centre(const ZT::GP::Rect& r) {
        return std::to_string((r.left + r.right) / 2) + "," + std::to_string((r.top + r.bottom) / 2);
    }
    // A drag of `dy` pixels (negative: up) from the control's centre.
    std::string dragArgs(const ZT::GP::Rect& r, int dy) {
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        return " --drag " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x) + "," +
               std::to_string(y + dy);
    }

    ZT::UIA::TEST::XvfbServer m_server;
    std::unique_ptr<ZT::UIA::TEST::WindowManager> m_wm;  // before the server goes
    std::filesystem::path m_home;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_savedEnvironment;
};

// WAV files: 32-bit float, the host's output format.
inline void writeFloatWav(const std::filesystem::path& path, const std::vector<float>& interleaved, int channels,
                          uint32_t rate = 44100) {
    const uint32_t dataBytes = uint32_t(interleaved.size() * sizeof(float));
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(uint16_t(channels));
    u32(rate);
    u32(rate * uint32_t(channels) * 4);
    u16(uint16_t(channels * 4));
    u16(32);
    out.write("data", 4);
    u32(dataBytes);
    out.write(reinterpret_cast<const char*>(interleaved.data()), std::streamsize(dataBytes));
}

// The samples of a 32-bit float WAV file, interleaved; empty when it is not one.
inline std::vector<float> readFloatWav(const std::filesystem::path& path, int& channels) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&bytes](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u16 = [&bytes](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            const uint16_t format = u16(at + 8);
            channels = u16(at + 10);
            // WAVE_FORMAT_EXTENSIBLE carries the float sub-format further on; the bit depth tells.
            isFloat = (format == 3 || format == 0xFFFE) && u16(at + 22) == 32;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && isFloat && channels > 0) {
            const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 4;
            std::vector<float> samples(n);
            std::memcpy(samples.data(), bytes.data() + at + 8, n * 4);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// What the host's file processing gives for these samples (a mono file feeds every input,
// otherwise input k reads channel k or silence; blocks of 512) on an instance made through the
// entry point in this process, with these parameters set first. Interleaved outputs.
inline std::vector<float> processInProcess(const std::vector<float>& interleaved, int channels,
                                           const std::vector<std::pair<int, float>>& parameters, int& outChannels) {
    AEffect* e = VSTPluginMain(&quietHost);
    if (!e) return {};
    constexpr size_t kBlock = 512;
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, VstIntPtr(kBlock), nullptr, 0.f);
    for (const auto& [index, value] : parameters) e->setParameter(e, index, value);
    const size_t ins = size_t(e->numInputs), outs = size_t(e->numOutputs);
    std::vector<std::vector<float>> inBufs(ins, std::vector<float>(kBlock)), outBufs(outs, std::vector<float>(kBlock));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& b : inBufs) inPtrs.push_back(b.data());
    for (auto& b : outBufs) outPtrs.push_back(b.data());
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    e->dispatcher(e, effSetBlockSize, 0, VstIntPtr(kBlock), nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
    e->dispatcher(e, effStartProcess, 0, 0, nullptr, 0.f);
    const size_t frames = interleaved.size() / size_t(channels);
    std::vector<float> out(frames * outs);
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        for (size_t c = 0; c < ins; ++c) {
            const size_t src = channels == 1 ? 0 : c;
            for (size_t i = 0; i < n; ++i)
                inBufs[c][i] = src < size_t(channels) ? interleaved[(at + i) * size_t(channels) + src] : 0.f;
        }
        e->processReplacing(e, inPtrs.data(), outPtrs.data(), VstInt32(n));
        for (size_t c = 0; c < outs; ++c)
            for (size_t i = 0; i < n; ++i) out[(at + i) * outs + c] = outBufs[c][i];
    }
    e->dispatcher(e, effStopProcess, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.f);
    outChannels = int(outs);
    return out;
}

// RMS level in dB of the second half of a channel (the first half lets filters, ramps and
// envelopes settle).
inline double levelOfSecondHalf(const std::vector<float>& interleaved, int channels, int channel) {
    const size_t frames = interleaved.size() / size_t(channels);
    double sum = 0;
    size_t n = 0;
    for (size_t f = frames / 2; f < frames; ++f, ++n) {
        const double v = interleaved[f * size_t(channels) + size_t(channel)];
        sum += v * v;
    }
    return n ? 10.0 * std::log10(sum / double(n) + 1e-30) : -300.0;
}

}  // namespace ZT::EFK::TEST
