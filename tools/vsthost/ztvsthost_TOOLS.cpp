// ztvsthost: loads a VST 2 module through VSTPluginMain and drives one instance.
//   ztvsthost <module.so | Bundle.vst> [--list] [--programs] [--program NAME] [--set INDEX=VALUE]...
//             [--load-chunk FILE] [--in IN.wav --out OUT.wav] [--block N] [--save-chunk FILE]
//             [--serve SECONDS] [--create-on-thread]
//             [--editor [--screenshot FILE.png] [--final-screenshot FILE.png] [--click X,Y]...
//              [--drag X1,Y1,X2,Y2]...
//              [--hold X1,Y1,X2,Y2] [--click-dialog X,Y]... [--type TEXT]... [--key Return|Escape|BackSpace|Tab]...
//              [--close-dialogs]... [--destroy-dialogs]... [--dialog-screenshot FILE.png]... [--remove FILE]...
//              [--wheel X,Y,STEPS]... [--shift-wheel X,Y,STEPS]... [--hide-host]...
//              [--foreign-grab]... [--idle MS]... [--move-host X,Y]...
//              [--drop X,Y TYPE[=DATA][&TYPE[=DATA]]...]... [--xdnd-proxy]
//              [--focus-host] [--editor-cycles N] [--destroy-window-first] [--report-input]
//              [--report-state]]
// --create-on-thread makes the instance on a thread of its own that ends before anything else
// happens (a host loading a project on a worker); the rest runs on the main thread.
// --program selects the program of that name (after a loaded chunk, before --set).
// --serve keeps the instance for that long (or until SIGINT/SIGTERM), running the main-thread
// loop while an audio thread processes silent blocks; it prints "serving" when ready.
// --editor opens the editor in a window of the host's on $DISPLAY (after --set), idles it, writes
// the screenshot and injects the clicks and drags (XTest) in their order; --hold is a drag whose
// button stays down until the editor has closed; --click-dialog clicks in the first dialog of
// the host's window (negative coordinates count from its right and bottom edges); --type and
// --key press keys where the keyboard is; --close-dialogs asks the window manager to close the
// dialogs of the host's window; --destroy-dialogs destroys them from the host's connection (a
// client other than the plug-in); --dialog-screenshot writes the first one's picture; --remove
// removes a file while the editor is open; --wheel
// turns the wheel STEPS steps
// over a point (up when positive), --shift-wheel with Shift held; --hide-host unmaps the host's
// window for a moment and maps it again; --foreign-grab has another client ask for the pointer
// grab; --idle lets the editor run for that long; --move-host moves the host's window to that
// point of the screen; --drop drops the offered X targets (a target
// without data is offered and its conversion refused) at the point from another X client and
// prints the editor's XdndStatus and XdndFinished answers; --xdnd-proxy makes the host's window
// XDND-aware with XdndProxy naming the editor's window; --focus-host gives the host's window
// the keyboard before the editor opens; --final-screenshot is taken after the last input. --list
// then shows what they changed. --report-state prints after each step which window has the
// keyboard, the dialogs of the host's window (with how far each one's centre lies from the host
// window's) and the host connection's exposures and X errors.
// --report-input prints, once the editor has settled, after each input and once more after the
// editor closed, the automation calls the host received ("automate INDEX VALUE", "begin-edit
// INDEX", "end-edit INDEX") and every parameter's value ("value INDEX VALUE"), under "settled N".
// Steps run in that order; the exit status is 0 on success, 1 on a failed step, 2 on bad usage.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unicode/uversion.h>

#include "EditorSession_TOOLS.h"
#include "XdndDrop_TOOLS.h"
#include "PluginHost_TOOLS.h"
#include "WavHost_TOOLS.h"

namespace {

std::atomic<bool> s_bStop{false};

void onStopSignal(int) { s_bStop = true; }

// Keeps the instance alive for `seconds`: an audio thread processes silent blocks at the pace
// of real time while this (the main) thread runs the plug-in's loop as a host's idle calls do.
// The test variant of a bundle exports its loop pump; the idle opcode serves the others.
uint64_t serve(ZT::TOOLS::PluginHost& host, AEffect* fx, double seconds, int block) {
    using clock = std::chrono::steady_clock;
    struct sigaction sa{};
    sa.sa_handler = onStopSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    using PumpFn = int32_t (*)();
    const auto pump = reinterpret_cast<PumpFn>(host.findSymbol("ZTTestPumpEventLoop"));
    const float rate = host.options().sampleRate;
    fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.f);
    fx->dispatcher(fx, effStartProcess, 0, 0, nullptr, 0.f);
    std::atomic<bool> audioStop{false};
    std::atomic<uint64_t> blocks{0};
    std::thread audio([&] {
        std::vector<std::vector<float>> in(size_t(std::max(fx->numInputs, 1)), std::vector<float>(size_t(block)));
        std::vector<std::vector<float>> out(size_t(std::max(fx->numOutputs, 1)), std::vector<float>(size_t(block)));
        std::vector<float*> ins, outs;
        for (auto& b : in) ins.push_back(b.data());
        for (auto& b : out) outs.push_back(b.data());
        const auto period = std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(block / rate));
        auto next = clock::now();
        while (!audioStop) {
            fx->processReplacing(fx, ins.data(), outs.data(), block);
            ++blocks;
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    std::printf("serving\n");
    std::fflush(stdout);
    const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
    while (!s_bStop && clock::now() < end) {
        fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.f);
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audioStop = true;
    audio.join();
    fx->dispatcher(fx, effStopProcess, 0, 0, nullptr, 0.f);
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.f);
    return blocks;
}

// What the host saw of the instance's parameters up to now: the automation calls since the last
// report and every value, read back through getParameter.
void reportSettled(ZT::TOOLS::PluginHost& host, AEffect* fx, int number) {
    std::printf("settled %d\n", number);
    for (const auto& a : host.takeAutomation()) {
        if (a.opcode == audioMasterAutomate)
            std::printf("automate %d %.6f\n", int(a.index), double(a.value));
        else
            std::printf("%s %d\n", a.opcode == audioMasterBeginEdit ? "begin-edit" : "end-edit", int(a.index));
    }
    for (VstInt32 i = 0; i < fx->numParams; ++i) std::printf("value %d %.6f\n", int(i), double(fx->getParameter(fx, i)));
    std::fflush(stdout);
}

int usage() {
    std::fprintf(stderr,
                 "usage: ztvsthost <module.so|Bundle.vst> [--list] [--programs] [--program NAME]\n"
                 "                 [--set INDEX=VALUE]...\n"
                 "                 [--load-chunk FILE] [--in IN.wav --out OUT.wav] [--block N] [--save-chunk FILE]\n"
                 "                 [--serve SECONDS] [--create-on-thread]\n"
                 "                 [--editor [--screenshot FILE.png] [--final-screenshot FILE.png] [--click X,Y]...\n"
                 "                  [--drag X1,Y1,X2,Y2]...\n"
                 "                  [--hold X1,Y1,X2,Y2] [--click-dialog X,Y]... [--type TEXT]... [--key Return|Escape|BackSpace|Tab]...\n"
                 "                  [--close-dialogs]... [--destroy-dialogs]... [--dialog-screenshot FILE.png]...\n"
                 "                  [--remove FILE]...\n"
                 "                  [--wheel X,Y,STEPS]... [--shift-wheel X,Y,STEPS]...\n"
                 "                  [--hide-host]... [--foreign-grab]... [--idle MS]... [--move-host X,Y]...\n"
                 "                  [--drop X,Y TYPE[=DATA][&TYPE[=DATA]]...]... [--xdnd-proxy]\n"
                 "                  [--focus-host] [--editor-cycles N] [--destroy-window-first] [--report-input]\n"
                 "                  [--report-state]]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    // This host uses ICU itself, as hosts do through their toolkits: the bundles' ICU stays loaded
    // when a bundle is unloaded, so ICU's process-wide caches (made when presets are read) are not
    // taken for the bundle's leaks by the sanitizer build.
    UVersionInfo icu{};
    u_getVersion(icu);
    if (argc < 2) return usage();
    const std::string module = argv[1];
    bool list = false, programs = false;
    std::vector<std::pair<int, float>> sets;
    std::string inWav, outWav, loadChunk, saveChunk, program;
    int block = 512;
    double serveSeconds = 0;
    bool editor = false, reportInput = false, createOnThread = false;
    ZT::TOOLS::EditorOptions editorOptions;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--list") list = true;
        else if (a == "--programs") programs = true;
        else if (a == "--editor") editor = true;
        else if (a == "--create-on-thread") createOnThread = true;
        else if (a == "--destroy-window-first") editorOptions.destroyWindowFirst = true;
        else if (a == "--report-input") reportInput = true;
        else if (a == "--report-state") editorOptions.reportState = true;
        else if (a == "--focus-host") editorOptions.focusHost = true;
        else if (a == "--xdnd-proxy") editorOptions.xdndProxy = true;
        else if (a == "--drop") {
            const char* at = next();
            const char* offers = at ? next() : nullptr;
            ZT::TOOLS::EditorPoint p;
            std::vector<ZT::TOOLS::XdndOffer> parsed;
            if (!offers || !ZT::TOOLS::parseEditorPoint(at, p) || !ZT::TOOLS::parseXdndOffers(offers, parsed))
                return usage();
            ZT::TOOLS::EditorInput input;
            input.kind = ZT::TOOLS::EditorInput::Drop;
            input.points = {p, p};
            input.text = offers;
            editorOptions.inputs.push_back(input);
        } else if (a == "--close-dialogs" || a == "--hide-host" || a == "--foreign-grab" || a == "--destroy-dialogs") {
            ZT::TOOLS::EditorInput input;
            input.kind = a == "--close-dialogs"     ? ZT::TOOLS::EditorInput::CloseDialogs
                         : a == "--hide-host"       ? ZT::TOOLS::EditorInput::HideHost
                         : a == "--destroy-dialogs" ? ZT::TOOLS::EditorInput::DestroyDialogs
                                                    : ZT::TOOLS::EditorInput::ForeignGrab;
            editorOptions.inputs.push_back(input);
        } else if (a == "--dialog-screenshot" || a == "--remove") {
            const char* v = next();
            if (!v) return usage();
            ZT::TOOLS::EditorInput input;
            input.kind = a == "--remove" ? ZT::TOOLS::EditorInput::RemoveFile : ZT::TOOLS::EditorInput::DialogScreenshot;
            input.text = v;
            editorOptions.inputs.push_back(input);
        } else if (a == "--move-host") {
            const char* v = next();
            ZT::TOOLS::EditorInput input;
            if (!v || !ZT::TOOLS::parseEditorPoint(v, input.points.from) || input.points.from.x < 0 ||
                input.points.from.y < 0)
                return usage();
            input.kind = ZT::TOOLS::EditorInput::MoveHost;
            editorOptions.inputs.push_back(input);
        } else if (a == "--idle") {
            const char* v = next();
            char* end = nullptr;
            const long ms = v ? std::strtol(v, &end, 10) : 0;
            if (!v || *end != '\0' || ms < 1 || ms > 60000) return usage();
            ZT::TOOLS::EditorInput input;
            input.kind = ZT::TOOLS::EditorInput::Idle;
            input.steps = int(ms);
            editorOptions.inputs.push_back(input);
        } else if (a == "--wheel" || a == "--shift-wheel") {
            const char* v = next();
            ZT::TOOLS::EditorDrag d;
            // X,Y,STEPS: parsed as a drag whose third number is the steps.
            if (!v || !ZT::TOOLS::parseEditorDrag(std::string(v) + ",0", d) || d.to.x == 0) return usage();
            ZT::TOOLS::EditorInput input;
            input.kind = ZT::TOOLS::EditorInput::Wheel;
            input.points = {d.from, d.from};
            input.steps = d.to.x;
            input.shift = a == "--shift-wheel";
            editorOptions.inputs.push_back(input);
        } else if (a == "--type" || a == "--key") {
            const char* v = next();
            if (!v) return usage();
            ZT::TOOLS::EditorInput input;
            input.kind = a == "--type" ? ZT::TOOLS::EditorInput::Type : ZT::TOOLS::EditorInput::Key;
            input.text = v;
            if (!ZT::TOOLS::canType(input)) return usage();
            editorOptions.inputs.push_back(input);
        }
        else if (a == "--screenshot" || a == "--final-screenshot" || a == "--click" || a == "--drag" ||
                   a == "--hold" || a == "--click-dialog" || a == "--editor-cycles") {
            const char* v = next();
            if (!v) return usage();
            if (a == "--screenshot") {
                editorOptions.screenshot = v;
            } else if (a == "--final-screenshot") {
                editorOptions.finalScreenshot = v;
            } else if (a == "--click" || a == "--click-dialog") {
                ZT::TOOLS::EditorPoint p;
                if (!ZT::TOOLS::parseEditorPoint(v, p)) return usage();
                editorOptions.inputs.push_back(
                    {{p, p}, false, true, ZT::TOOLS::EditorInput::Pointer, {}, a == "--click-dialog"});
            } else if (a == "--drag" || a == "--hold") {
                ZT::TOOLS::EditorDrag d;
                if (!ZT::TOOLS::parseEditorDrag(v, d)) return usage();
                editorOptions.inputs.push_back({d, true, a == "--drag", ZT::TOOLS::EditorInput::Pointer, {}, false});
            } else {
                char* end = nullptr;
                const long n = std::strtol(v, &end, 10);
                if (*end != '\0' || n < 1 || n > 10000) return usage();
                editorOptions.cycles = int(n);
            }
        }
        else if (a == "--set") {
            const char* v = next();
            if (!v) return usage();
            const std::string s = v;
            const size_t eq = s.find('=');
            if (eq == std::string::npos) return usage();
            char* end = nullptr;
            const long index = std::strtol(s.c_str(), &end, 10);
            const float value = std::strtof(s.c_str() + eq + 1, nullptr);
            if (end != s.c_str() + eq || index < 0) return usage();
            sets.emplace_back(int(index), value);
        } else if (a == "--program") {
            const char* v = next();
            if (!v) return usage();
            program = v;
        } else if (a == "--serve") {
            const char* v = next();
            char* end = nullptr;
            serveSeconds = v ? std::strtod(v, &end) : 0;
            if (!v || *end != '\0' || !(serveSeconds > 0 && serveSeconds <= 86400)) return usage();
        } else if (a == "--in" || a == "--out" || a == "--load-chunk" || a == "--save-chunk" || a == "--block") {
            const char* v = next();
            if (!v) return usage();
            if (a == "--in") inWav = v;
            else if (a == "--out") outWav = v;
            else if (a == "--load-chunk") loadChunk = v;
            else if (a == "--save-chunk") saveChunk = v;
            else block = std::atoi(v);
        } else {
            return usage();
        }
    }
    if (inWav.empty() != outWav.empty() || block <= 0 || block > 65536) return usage();
    const bool editorDetails = !editorOptions.screenshot.empty() || !editorOptions.finalScreenshot.empty() ||
                               !editorOptions.inputs.empty() || editorOptions.cycles != 1 || editorOptions.destroyWindowFirst || reportInput ||
                               editorOptions.reportState || editorOptions.focusHost;
    if (editorDetails && !editor) return usage();

    ZT::TOOLS::PluginHost host;
    std::string error;
    if (!host.load(module, error)) {
        std::fprintf(stderr, "ztvsthost: %s\n", error.c_str());
        return 1;
    }
    host.options().blockSize = block;
    AEffect* fx = nullptr;
    if (createOnThread) std::thread([&] { fx = host.createInstance(); }).join();
    else fx = host.createInstance();
    AEffect* legacy = fx ? nullptr : ZT::TOOLS::createInstanceFromLegacyEntry(host, host.options().sampleRate, block);
    struct Closer {
        AEffect* e;
        ~Closer() { ZT::TOOLS::closeEffect(e); }
    } closer{legacy};
    if (!fx) fx = legacy;
    if (!fx) {
        std::fprintf(stderr, "ztvsthost: the module made no VST 2 instance\n");
        return 1;
    }
    std::printf("instance: unique id %08x, %d inputs, %d outputs, %d parameters, %d programs\n",
                unsigned(fx->uniqueID), fx->numInputs, fx->numOutputs, fx->numParams, fx->numPrograms);
    if (!loadChunk.empty()) {
        std::ifstream f(loadChunk, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (!f.good() && !f.eof()) return std::fprintf(stderr, "ztvsthost: cannot read %s\n", loadChunk.c_str()), 1;
        if (!ZT::TOOLS::setChunk(fx, bytes, false)) return std::fprintf(stderr, "ztvsthost: chunk refused\n"), 1;
    }
    if (!program.empty()) {
        const auto names = ZT::TOOLS::listPrograms(fx);
        VstInt32 found = -1;
        for (size_t i = 0; i < names.size() && found < 0; ++i)
            if (names[i] == program) found = VstInt32(i);
        if (found < 0) return std::fprintf(stderr, "ztvsthost: no program \"%s\"\n", program.c_str()), 1;
        fx->dispatcher(fx, effSetProgram, 0, found, nullptr, 0.f);
        char current[256] = {};
        fx->dispatcher(fx, effGetProgramName, 0, 0, current, 0.f);
        std::printf("program %d\t%s\n", int(found), current);
        if (program != current)
            return std::fprintf(stderr, "ztvsthost: program \"%s\" did not load\n", program.c_str()), 1;
    }
    for (const auto& [index, value] : sets)
        if (!ZT::TOOLS::setParameter(fx, index, value))
            return std::fprintf(stderr, "ztvsthost: cannot set parameter %d to %g\n", index, double(value)), 1;
    if (reportInput)
        editorOptions.onSettled = [&host, fx](int number) { reportSettled(host, fx, number); };
    if (editor && !ZT::TOOLS::runEditor(fx, editorOptions, error))
        return std::fprintf(stderr, "ztvsthost: %s\n", error.c_str()), 1;
    if (editor && reportInput) reportSettled(host, fx, int(editorOptions.inputs.size()) + 1);
    if (list)
        for (const auto& p : ZT::TOOLS::listParameters(fx))
            std::printf("param %d\t%s\t%s %s\t%.6f\n", p.index, p.name.c_str(), p.display.c_str(), p.label.c_str(),
                        double(p.value));
    if (programs) {
        int i = 0;
        for (const auto& name : ZT::TOOLS::listPrograms(fx)) std::printf("program %d\t%s\n", i++, name.c_str());
    }
    if (serveSeconds > 0) {
        const uint64_t blocks = serve(host, fx, serveSeconds, block);
        std::printf("served: %llu blocks of %d frames\n", (unsigned long long)blocks, block);
    }
    if (!inWav.empty()) {
        ZT::TOOLS::ProcessStats stats;
        if (!ZT::TOOLS::processWavFile(fx, inWav, outWav, block, stats, error))
            return std::fprintf(stderr, "ztvsthost: %s\n", error.c_str()), 1;
        std::printf("processed %llu frames in %u blocks at %u Hz\n", (unsigned long long)stats.frames, stats.blocks,
                    stats.sampleRate);
    }
    if (!saveChunk.empty()) {
        const auto bytes = ZT::TOOLS::getChunk(fx, false);
        std::ofstream f(saveChunk, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!f) return std::fprintf(stderr, "ztvsthost: cannot write %s\n", saveChunk.c_str()), 1;
        std::printf("chunk: %zu bytes\n", bytes.size());
    }
    return 0;
}
