#include "EditorSession_TOOLS.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "AEffEditor_VST2.h"
#include "HostWindow_TOOLS.h"
#include "PngFile_LINUX.h"

namespace ZT::TOOLS {

namespace {

bool parseInts(const std::string& text, int* out, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < -100000 || v > 100000) return false;
        out[i] = int(v);
        p = end;
        if (i + 1 < count) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return *p == '\0';
}

// The window's picture, children included, as a PNG file.
bool screenshot(HostWindow& window, const std::string& path, int width, int height) {
    std::vector<uint8_t> bytes;
    uint8_t depth = 0;
    return window.readImage(width, height, bytes, depth) &&
           WINSYS::writePNG(path, bytes.data(), width, height, size_t(width) * 4, false);
}

// The host's idle loop for a while: the editor gets its idle calls, the host's own
// connection is drained.
void idleFor(AEffect* fx, HostWindow& window, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        fx->dispatcher(fx, effEditIdle, 0, 0, nullptr, 0.f);
        window.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

void fake(xcb_connection_t* c, uint8_t type, uint8_t detail, uint32_t root, int16_t x, int16_t y) {
    xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, root, x, y, 0);
    xcb_flush(c);
}

bool inject(AEffect* fx, xcb_connection_t* c, HostWindow& window, const EditorOptions& options, std::string& error) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!options.inputs.empty() && !(xtest && xtest->present)) {
        error = "the X server has no XTEST extension";
        return false;
    }
    int number = 0;
    for (const EditorInput& input : options.inputs) {
        const EditorDrag& d = input.points;
        int16_t x = 0, y = 0;
        if (!window.toRoot(d.from.x, d.from.y, x, y)) return error = "cannot place the pointer", false;
        fake(c, XCB_MOTION_NOTIFY, 0, window.root(), x, y);
        idleFor(fx, window, 30);
        fake(c, XCB_BUTTON_PRESS, 1, XCB_NONE, 0, 0);
        idleFor(fx, window, 30);
        if (input.drag) {
            // Relative steps, as a mouse moves: they arrive the same whether the editor lets the
            // pointer travel or holds it hidden at the press point.
            constexpr int kSteps = 8;
            EditorPoint at = d.from;
            for (int i = 1; i <= kSteps; ++i) {
                const EditorPoint p{d.from.x + (d.to.x - d.from.x) * i / kSteps,
                                    d.from.y + (d.to.y - d.from.y) * i / kSteps};
                fake(c, XCB_MOTION_NOTIFY, 1, XCB_NONE, int16_t(p.x - at.x), int16_t(p.y - at.y));
                at = p;
                idleFor(fx, window, 20);
            }
        }
        fake(c, XCB_BUTTON_RELEASE, 1, XCB_NONE, 0, 0);
        idleFor(fx, window, options.settleMs);
        if (input.drag)
            std::printf("drag %d,%d -> %d,%d\n", d.from.x, d.from.y, d.to.x, d.to.y);
        else
            std::printf("click %d,%d\n", d.from.x, d.from.y);
        if (options.onSettled) options.onSettled(++number);
    }
    return true;
}

}  // namespace

bool parseEditorPoint(const std::string& text, EditorPoint& point) {
    int v[2];
    if (!parseInts(text, v, 2)) return false;
    point = EditorPoint{v[0], v[1]};
    return true;
}

bool parseEditorDrag(const std::string& text, EditorDrag& drag) {
    int v[4];
    if (!parseInts(text, v, 4)) return false;
    drag = EditorDrag{{v[0], v[1]}, {v[2], v[3]}};
    return true;
}

bool runEditor(AEffect* fx, const EditorOptions& options, std::string& error) {
    if (!(fx->flags & effFlagsHasEditor)) return error = "the plug-in has no editor", false;
    ERect* rect = nullptr;
    if (!fx->dispatcher(fx, effEditGetRect, 0, 0, &rect, 0.f) || !rect)
        return error = "the plug-in gave no editor rectangle", false;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0) return error = "the editor rectangle is empty", false;
    std::printf("editor rectangle %dx%d\n", width, height);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return error = "cannot connect to the X display", false;
    }
    bool ok = true;
    for (int round = 1; ok && round <= options.cycles; ++round) {
        const bool last = round == options.cycles;
        HostWindow window(c, width, height, "ztvsthost editor");
        if (!fx->dispatcher(fx, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(window.id())), 0.f)) {
            error = "the editor did not open in the host's window";
            ok = false;
            break;
        }
        idleFor(fx, window, last ? options.settleMs : 10);
        if (last) {
            std::printf("editor open: %d child window(s) in host window 0x%x\n", window.childCount(), window.id());
            if (options.onSettled) options.onSettled(0);
            if (!options.screenshot.empty()) {
                if (!screenshot(window, options.screenshot, width, height)) {
                    error = "cannot write the screenshot " + options.screenshot;
                    ok = false;
                } else {
                    std::printf("screenshot %s\n", options.screenshot.c_str());
                }
            }
            if (ok) ok = inject(fx, c, window, options, error);
        }
        if (options.destroyWindowFirst) {
            window.destroy();
            idleFor(fx, window, 20);
        }
        fx->dispatcher(fx, effEditClose, 0, 0, nullptr, 0.f);
        window.destroy();
    }
    if (ok && options.cycles > 1) std::printf("editor cycles %d\n", options.cycles);
    xcb_disconnect(c);
    return ok;
}

}  // namespace ZT::TOOLS
