// ztthreadload <bundle> [seconds] [mode]: loads a VST 2 bundle through VSTPluginMain and drives
// it from several threads at once, as hosts do. Built with ThreadSanitizer, any report fails the
// run. Modes:
// - load (the default): one instance; the audio thread runs processReplacing without pause while
//   a control thread sets and reads parameters, asks for their texts and selects programs, and a
//   second control thread saves and restores chunks (handing back the buffer it was just lent)
//   and reads the vendor-specific preset chunk.
// - lifecycle: first two threads create an instance each at the same moment and close them again
//   (the module starts and shuts down on whichever thread comes first); then the main thread
//   drives one instance with its idle calls while an audio thread processes it, and a second
//   thread opens an instance, loads programs and chunks into it and closes it, in a loop.
// - cycles: opens and closes the only instance [seconds] times (an integer here) and checks that
//   the mappings of resource containers, the open descriptors and the resident memory do not grow
//   with the cycles.
// - editor: on a private X server, the main thread opens the instance's editor in a window of its
//   own and idles it (reading the program now and then), clicking the header's next and previous
//   preset buttons (XTest) as a user does, while an audio thread processes and a worker thread
//   changes programs, saves and restores chunks. The run fails when the clicks changed no preset.
// - sizing: the same editor idles on the main thread while another thread opens instances, asks
//   for their editor's size and closes them; the idle calls' durations are reported, and a run
//   fails when the median idle, or more than 1 % of them, took 20 ms or more.
// Exits 0 when done, 1 when the bundle cannot be used, 2 when the output turned non-finite,
// 3 when the cycles leave mappings, descriptors or memory behind, 4 when an idle took too long,
// 5 when the editor's clicks changed nothing.
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xtest.h>

#include "AEffEditor_VST2.h"
#include "AEffect_VST2.h"
#include "HostWindow_TOOLS.h"
#include "XvfbServer.h"

namespace {

// The thread that drives the editor, set before any other starts, and the display updates the
// instance sent on it: the editor's preset changes (a worker's changes are sent on the worker).
std::thread::id g_uiThread;
std::atomic<uint64_t> g_uiDisplayUpdates{0};

// Answers from constants only: the callback is called from every thread.
VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    switch (opcode) {
        case audioMasterUpdateDisplay:
            if (std::this_thread::get_id() == g_uiThread) g_uiDisplayUpdates.fetch_add(1);
            return 1;
        case audioMasterVersion: return 2400;
        case audioMasterGetSampleRate: return 44100;
        case audioMasterGetBlockSize: return 256;
        case audioMasterGetProductString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "ZTHOST");
            return 1;
        case audioMasterGetVendorString:
            if (ptr) std::strcpy(static_cast<char*>(ptr), "Velmora Audioworks");
            return 1;
        case audioMasterGetVendorVersion: return 1;
        default: return 0;
    }
}

std::string moduleOf(const std::string& bundle) {
    const std::filesystem::path p(bundle);
    if (std::filesystem::is_regular_file(p)) return bundle;
    return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
}

// A private home for the preferences and user folders the bundle may touch.
void redirectFolders() {
    char tmpl[] = "/tmp/ztthreadload.XXXXXX";
    const char* root = ::mkdtemp(tmpl);
    if (!root) return;
    const std::string r(root);
    std::filesystem::create_directories(r + "/Documents");
    ::setenv("HOME", r.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (r + "/.config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (r + "/Documents").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (r + "/.local/share").c_str(), 1);
}

VstIntPtr dispatch(AEffect* e, VstInt32 op, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                   float opt = 0.f) {
    return e->dispatcher(e, op, index, value, ptr, opt);
}

VstPluginMainProc g_entry = nullptr;

AEffect* openInstance() {
    AEffect* e = g_entry(&hostCallback);
    if (!e || e->magic != kEffectMagic) return nullptr;
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 44100.f);
    dispatch(e, effSetBlockSize, 0, 256);
    dispatch(e, effMainsChanged, 0, 1);
    dispatch(e, effStartProcess);
    return e;
}

void closeInstance(AEffect* e) {
    dispatch(e, effStopProcess);
    dispatch(e, effMainsChanged, 0, 0);
    dispatch(e, effClose);
}

// The vendor-specific read of the container preset chunk (selector 'ZT', property 9): a record
// of data pointer, size and result.
void readVendorChunk(AEffect* e) {
    struct {
        void* data;
        int64_t size;
        uint32_t result;
    } record{};
    static_assert(sizeof record == 24);
    dispatch(e, effVendorSpecific, VstInt32((0x5A54u << 16) | 9u), VstIntPtr(sizeof record), &record);
}

// Saves a chunk and sets it again from the very buffer the instance lent; keeps a copy for
// later restores. The lent bytes must still read the same after the set.
void saveAndRestoreChunk(AEffect* e, std::vector<uint8_t>& copy) {
    void* lent = nullptr;
    const VstIntPtr size = dispatch(e, effGetChunk, 0, 0, &lent);
    if (size <= 0 || !lent) return;
    copy.assign(static_cast<uint8_t*>(lent), static_cast<uint8_t*>(lent) + size);
    dispatch(e, effSetChunk, 0, size, lent);
    if (std::memcmp(lent, copy.data(), copy.size()) != 0) {
        std::fprintf(stderr, "ztthreadload: the lent chunk changed under the host\n");
        std::abort();
    }
}

// Processes blocks of a sine until stop; flags non-finite output.
void audioLoop(AEffect* e, const std::atomic<bool>& stop, std::atomic<bool>& nonFinite, std::atomic<uint64_t>& blocks) {
    const int n = 256;
    const size_t ins = size_t(std::max(e->numInputs, 1)), outs = size_t(std::max(e->numOutputs, 1));
    std::vector<std::vector<float>> in(ins, std::vector<float>(size_t(n)));
    std::vector<std::vector<float>> out(outs, std::vector<float>(size_t(n)));
    std::vector<float*> inPtr, outPtr;
    for (auto& c : in) inPtr.push_back(c.data());
    for (auto& c : out) outPtr.push_back(c.data());
    uint64_t t = 0;
    while (!stop.load()) {
        for (int i = 0; i < n; ++i, ++t)
            for (auto& c : in) c[size_t(i)] = 0.5f * float(std::sin(0.05 * double(t)));
        e->processReplacing(e, inPtr.data(), outPtr.data(), n);
        for (auto& c : out)
            for (float v : c)
                if (!std::isfinite(v)) nonFinite.store(true);
        blocks.fetch_add(1);
    }
}

// One round of a host's control calls on an instance: parameters, texts, now and then a program.
void controlStep(AEffect* e, uint32_t step, std::set<std::string>* programNames) {
    char text[256];
    const int p = int(step % uint32_t(std::max(e->numParams, 1)));
    e->setParameter(e, p, float((step * 37u) % 101u) / 100.f);
    (void)e->getParameter(e, p);
    dispatch(e, effGetParamDisplay, p, 0, text);
    dispatch(e, effGetParamName, p, 0, text);
    if (step % 16 == 0) {
        dispatch(e, effSetProgram, 0, VstIntPtr((step / 16) % 4));
        dispatch(e, effGetProgramName, 0, 0, text);
        if (programNames) programNames->insert(text);
    }
}

int runLoad(double seconds) {
    AEffect* e = openInstance();
    if (!e) {
        std::fprintf(stderr, "ztthreadload: no instance\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> nonFinite{false};
    std::atomic<uint64_t> blocks{0};
    std::set<std::string> programNames;  // control thread only

    std::thread audio([&] { audioLoop(e, stop, nonFinite, blocks); });
    std::thread control([&] {
        for (uint32_t step = 1; !stop.load(); ++step) {
            controlStep(e, step, &programNames);
            if (step % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // A host saving on a worker thread while its UI changes programs.
    std::thread saver([&] {
        std::vector<uint8_t> copy;
        for (uint32_t step = 1; !stop.load(); ++step) {
            saveAndRestoreChunk(e, copy);
            readVendorChunk(e);
            if (step % 2 == 0 && !copy.empty()) dispatch(e, effSetChunk, 0, VstIntPtr(copy.size()), copy.data());
            dispatch(e, effSetProgram, 0, VstIntPtr(step % 4));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });

    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop.store(true);
    saver.join();
    control.join();
    audio.join();
    closeInstance(e);
    std::printf("ztthreadload: %llu blocks, %zu program names seen\n", static_cast<unsigned long long>(blocks.load()),
                programNames.size());
    if (nonFinite.load()) {
        std::fprintf(stderr, "ztthreadload: non-finite output\n");
        return 2;
    }
    return 0;
}

int runLifecycle(double seconds) {
    // Two first instances at once, and two last closes at once, a few times over.
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> ready{0};
        AEffect* made[2] = {nullptr, nullptr};
        auto both = [&](int i) {
            ready.fetch_add(1);
            while (ready.load() < 2) std::this_thread::yield();
            made[i] = openInstance();
            ready.fetch_add(1);
            while (ready.load() < 4) std::this_thread::yield();
            if (made[i]) closeInstance(made[i]);
        };
        std::thread other(both, 1);
        both(0);
        other.join();
        if (!made[0] || !made[1]) {
            std::fprintf(stderr, "ztthreadload: an instance created beside another failed\n");
            return 1;
        }
    }

    AEffect* e = openInstance();  // this thread starts the module: its calls run the event loop
    if (!e) {
        std::fprintf(stderr, "ztthreadload: no instance\n");
        return 1;
    }
    std::atomic<bool> stop{false};
    std::atomic<bool> nonFinite{false};
    std::atomic<uint64_t> blocks{0};
    std::atomic<uint32_t> cycles{0};
    std::atomic<bool> failed{false};
    std::thread audio([&] { audioLoop(e, stop, nonFinite, blocks); });
    std::thread lifecycle([&] {
        std::vector<uint8_t> copy;
        while (!stop.load()) {
            AEffect* other = openInstance();
            if (!other) {
                failed.store(true);
                return;
            }
            const uint32_t c = cycles.fetch_add(1);
            dispatch(other, effSetProgram, 0, VstIntPtr(c % 4));
            saveAndRestoreChunk(other, copy);
            dispatch(other, effSetProgram, 0, VstIntPtr((c + 1) % 4));
            closeInstance(other);
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<uint8_t> copy;
    for (uint32_t step = 1; std::chrono::steady_clock::now() < end && !failed.load(); ++step) {
        controlStep(e, step, nullptr);
        dispatch(e, step % 2 ? effEditIdle : effIdle);
        if (step % 24 == 0) saveAndRestoreChunk(e, copy);
        if (step % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    lifecycle.join();
    audio.join();
    closeInstance(e);
    std::printf("ztthreadload: %llu blocks, %u instances opened and closed beside them\n",
                static_cast<unsigned long long>(blocks.load()), cycles.load());
    if (failed.load()) {
        std::fprintf(stderr, "ztthreadload: an instance created beside another failed\n");
        return 1;
    }
    if (nonFinite.load()) {
        std::fprintf(stderr, "ztthreadload: non-finite output\n");
        return 2;
    }
    return 0;
}

// A private X server, the host's window on it, and an instance with its editor open inside.
class EditorOnDisplay {
public:
    // The instance, or null when the server, the window, the instance or its editor failed.
    AEffect* start() {
        if (!m_server.running()) {
            std::fprintf(stderr, "ztthreadload: %s\n", m_server.error.c_str());
            return nullptr;
        }
        // Before the instance: the plug-in connects to $DISPLAY with its first window.
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        m_connection = xcb_connect(m_server.display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection)) return nullptr;
        m_window = std::make_unique<ZT::TOOLS::HostWindow>(m_connection, 900, 700, "ztthreadload");
        m_effect = openInstance();
        if (!m_effect) return nullptr;
        ERect* rect = nullptr;
        dispatch(m_effect, effEditGetRect, 0, 0, &rect);
        if (!rect || dispatch(m_effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(m_window->id()))) == 0) {
            std::fprintf(stderr, "ztthreadload: the editor did not open\n");
            return nullptr;
        }
        m_iEditorWidth = rect->right - rect->left;
        return m_effect;
    }
    // The header's preset buttons, in the editor's (and the host window's) coordinates: the name
    // label, 200 wide, centred on the editor's width; previous and next 20 x 20, 4 pixels beside
    // it, 5 from the top.
    int nextButtonX() const { return m_iEditorWidth / 2 + 114; }
    int prevButtonX() const { return m_iEditorWidth / 2 - 114; }
    static constexpr int kButtonY = 15;
    // A press or a release of the left button at a point of the host's window, through XTest;
    // false without the extension.
    bool fakeButton(int x, int y, bool press) {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!xtest || !xtest->present) return false;
        const uint32_t root = m_window->root();
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        xcb_test_fake_input(m_connection, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0,
                            0, 0);
        m_window->sync();
        return true;
    }
    // The editor, then the instance.
    void close() {
        if (!m_effect) return;
        dispatch(m_effect, effEditClose);
        closeInstance(m_effect);
        m_effect = nullptr;
    }
    ~EditorOnDisplay() {
        close();
        m_window.reset();
        if (m_connection) xcb_disconnect(m_connection);
    }

private:
    ZT::UIA::TEST::XvfbServer m_server;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<ZT::TOOLS::HostWindow> m_window;
    AEffect* m_effect = nullptr;
    int m_iEditorWidth = 0;
};

int runEditor(double seconds) {
    g_uiThread = std::this_thread::get_id();
    EditorOnDisplay display;
    AEffect* e = display.start();
    if (!e) return 1;
    std::atomic<bool> stop{false};
    std::atomic<bool> nonFinite{false};
    std::atomic<uint64_t> blocks{0};
    std::thread audio([&] { audioLoop(e, stop, nonFinite, blocks); });
    // A host's worker loading programs and chunks while the editor shows the preset's name.
    std::thread worker([&] {
        std::vector<uint8_t> copy;
        for (uint32_t step = 1; !stop.load(); ++step) {
            dispatch(e, effSetProgram, 0, VstIntPtr(step % 4));
            saveAndRestoreChunk(e, copy);
            if (step % 3 == 0 && !copy.empty()) dispatch(e, effSetChunk, 0, VstIntPtr(copy.size()), copy.data());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char name[256];
    uint64_t idles = 0, clicks = 0;
    // The host window sits at the root's origin: its coordinates are the screen's.
    const int clickY = EditorOnDisplay::kButtonY;
    for (; std::chrono::steady_clock::now() < end; ++idles) {
        // A click every few idles, the press and the release an idle apart, next and previous in
        // turn: the editor changes presets on this thread while the worker loads.
        const uint64_t phase = idles % 6;
        const int clickX = (idles / 6) % 2 ? display.prevButtonX() : display.nextButtonX();
        if (phase == 0 && !display.fakeButton(clickX, clickY, true)) {
            std::fprintf(stderr, "ztthreadload: no XTest extension\n");
            break;
        }
        if (phase == 1 && display.fakeButton(clickX, clickY, false)) ++clicks;
        dispatch(e, effEditIdle);
        (void)dispatch(e, effGetProgram);
        dispatch(e, effGetProgramName, 0, 0, name);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    worker.join();
    audio.join();
    // What the last clicks left for a tick with the state free runs now, the worker gone.
    for (int i = 0; i < 10; ++i) dispatch(e, effEditIdle);
    display.close();
    std::printf("ztthreadload: %llu blocks, %llu editor idles, %llu clicks, %llu display updates from the editor\n",
                static_cast<unsigned long long>(blocks.load()), static_cast<unsigned long long>(idles),
                static_cast<unsigned long long>(clicks), static_cast<unsigned long long>(g_uiDisplayUpdates.load()));
    if (nonFinite.load()) {
        std::fprintf(stderr, "ztthreadload: non-finite output\n");
        return 2;
    }
    if (clicks == 0 || g_uiDisplayUpdates.load() == 0) {
        std::fprintf(stderr, "ztthreadload: the editor's clicks changed no preset\n");
        return 5;
    }
    return 0;
}

constexpr int kUncountedIdles = 10;
constexpr double kSlowIdleMs = 20.0;

int runSizing(double seconds) {
    EditorOnDisplay display;
    AEffect* e = display.start();
    if (!e) return 1;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> sized{0};
    std::atomic<bool> failed{false};
    std::thread other([&] {
        while (!stop.load()) {
            AEffect* o = openInstance();
            if (!o) {
                failed.store(true);
                return;
            }
            ERect* rect = nullptr;
            dispatch(o, effEditGetRect, 0, 0, &rect);
            if (rect) sized.fetch_add(1);
            closeInstance(o);
        }
    });
    // The first idles paint the whole editor: they are not counted.
    for (int i = 0; i < kUncountedIdles; ++i) dispatch(e, effEditIdle);
    std::vector<double> idleMs;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && !failed.load()) {
        const auto t0 = std::chrono::steady_clock::now();
        dispatch(e, effEditIdle);
        idleMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    other.join();
    display.close();
    if (failed.load() || idleMs.empty()) {
        std::fprintf(stderr, "ztthreadload: an instance beside the editor failed\n");
        return 1;
    }
    std::sort(idleMs.begin(), idleMs.end());
    const double median = idleMs[idleMs.size() / 2], worst = idleMs.back();
    const size_t slow = size_t(idleMs.end() - std::lower_bound(idleMs.begin(), idleMs.end(), kSlowIdleMs));
    std::printf("ztthreadload: %zu editor idles beside %u instances sized: median %.3f ms, slowest %.3f ms, "
                "%zu of %.0f ms or more\n",
                idleMs.size(), sized.load(), median, worst, slow, kSlowIdleMs);
    // An idle that waited for the other thread's work takes as long as that work, every time;
    // one that paints or ticks may meet a busy machine now and then.
    if (median >= kSlowIdleMs || slow * 100 > idleMs.size()) {
        std::fprintf(stderr, "ztthreadload: the editor idles waited for the other thread\n");
        return 4;
    }
    return 0;
}

// Mappings of resource container files now.
int containerMappings() {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() > 4 && line.compare(line.size() - 4, 4, ".zrc") == 0) ++n;
    return n;
}

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int runCycles(int count) {
    // The first cycles warm what stays for the process (allocator arenas, caches that live as
    // long as the image); growth is measured over the rest.
    const int warmUp = std::min(count, 20);
    std::vector<double> closeTimes;  // ms per last close, reported only
    int mappingsAfterWarmUp = 0, descriptorsAfterWarmUp = 0;
    long residentAfterWarmUp = 0;
    for (int i = 0; i < count; ++i) {
        AEffect* e = openInstance();
        if (!e) {
            std::fprintf(stderr, "ztthreadload: no instance at cycle %d\n", i);
            return 1;
        }
        if (i == 0 && containerMappings() == 0) {
            std::fprintf(stderr, "ztthreadload: no resource container mapped\n");
            return 1;
        }
        dispatch(e, effSetProgram, 0, VstIntPtr(i % 4));
        const auto closing = std::chrono::steady_clock::now();
        closeInstance(e);
        closeTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing).count());
        if (i + 1 == warmUp) {
            mappingsAfterWarmUp = containerMappings();
            descriptorsAfterWarmUp = openDescriptors();
            residentAfterWarmUp = residentKiB();
        }
    }
    const int mappings = containerMappings();
    const int descriptors = openDescriptors();
    const long resident = residentKiB();
    std::sort(closeTimes.begin(), closeTimes.end());
    std::printf("ztthreadload: a last close takes %.1f ms (median)\n", closeTimes[closeTimes.size() / 2]);
    std::printf("ztthreadload: %d cycles; after %d cycles and at the end: container mappings %d and %d, open "
                "descriptors %d and %d, resident %ld KiB and %ld KiB\n",
                count, warmUp, mappingsAfterWarmUp, mappings, descriptorsAfterWarmUp, descriptors,
                residentAfterWarmUp, resident);
    // A container left mapped per cycle is 200 kB and more: 180 cycles of it would be tens of MB.
    const long allowedKiB = 8 * 1024;
    if (mappings != 0 || descriptors > descriptorsAfterWarmUp || resident - residentAfterWarmUp > allowedKiB) {
        std::fprintf(stderr, "ztthreadload: the cycles left mappings, descriptors or memory behind\n");
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ztthreadload <bundle> [seconds] [load|lifecycle|cycles|editor|sizing]\n");
        return 1;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const std::string mode = argc > 3 ? argv[3] : "load";
    redirectFolders();
    void* module = ::dlopen(moduleOf(argv[1]).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "ztthreadload: %s\n", ::dlerror());
        return 1;
    }
    g_entry = reinterpret_cast<VstPluginMainProc>(::dlsym(module, "VSTPluginMain"));
    if (!g_entry) {
        std::fprintf(stderr, "ztthreadload: no entry point\n");
        return 1;
    }
    int result = 1;
    if (mode == "load") result = runLoad(seconds);
    else if (mode == "lifecycle") result = runLifecycle(seconds);
    else if (mode == "cycles") result = runCycles(int(seconds));
    else if (mode == "editor") result = runEditor(seconds);
    else if (mode == "sizing") result = runSizing(seconds);
    else std::fprintf(stderr, "ztthreadload: unknown mode %s\n", mode.c_str());
    ::dlclose(module);
    return result;
}
