/*
 * Checks a unit's view in two steps that share the class found in the first. checkViewClass
 * resolves the class by name and returns it once it has passed its checks; checkViewOnX11 then
 * uses that class to open, size, draw and release one view. The pixels travel two ways, from the
 * server through readBack and from cacheDisplay, and meet in compare as 0x00RRGGBB words. idleFor
 * must run between a change to the view and its inspection, since the unit does its main-loop work
 * inside the host's calls.
 */
#include "ViewCheck_TOOLS.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CFString_LINUX.h"
#include "CFURL_LINUX.h"
#include "HostWindow_TOOLS.h"

namespace ZT::TOOLS {

namespace {


// The window's pixels as the server shows them (0x00RRGGBB words), children included.
bool readBack(HostWindow& window, xcb_connection_t* c, int width, int height, std::vector<uint32_t>& pixels) {
    // Other depths are refused because the loop below steps four bytes per pixel and takes three
    // of them as colour.
    std::vector<uint8_t> bytes;
    uint8_t depth = 0;
    if (!window.readImage(width, height, bytes, depth) || depth != 24) return false;
    const size_t count = size_t(width) * size_t(height);
    pixels.resize(count);
    // 32 bits per pixel in the server's byte order (least significant first on Xvfb here).
    const bool lsb = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // Both orders give the same word: the bytes 33 22 11 00 (least significant first) and 00 11 22
    // 33 both become 0x112233. The unused fourth byte is left out, so the top byte is 0.
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = bytes.data() + i * 4;
        pixels[i] = lsb ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16
                        : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16;
    }
    return true;
}

// The host's main loop for a while: the unit runs its ready main-loop work inside the host's
// calls on the main thread (a property read here), and the host drains its own connection.
void idleFor(const Unit& unit, HostWindow& window, int ms) {
    // A steady clock keeps the wait independent of changes to the system time. The body runs at
    // least once, so even 0 ms gives the unit one call; the last pass may overrun the end by its
    // sleep.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        Float64 latency = 0.0;
        UInt32 size = sizeof latency;
        // The call itself matters here, not the latency it returns, so the result is ignored.
        unit.get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, size);
        window.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(v & 0xFFFFFF));
    return text;
}

// Pixel for pixel, colours only (the server's words carry no alpha).
void compare(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& drawn, int width, int height) {
    // A pixel can count in both totals: differences compares the two images, uncovered looks for
    // the host's background in the shown one.
    size_t differences = 0, uncovered = 0;
    std::string first;
    std::set<uint32_t> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const uint32_t s = shown[i] & 0xFFFFFF, d = drawn[i] & 0xFFFFFF;
            // Counted before the equality test, so a pixel in the background colour counts even
            // where the view drew that same colour itself.
            uncovered += s == HostWindow::kBackground;
            // Two entries are enough to tell a picture from a flat fill, so the set stops growing
            // there.
            if (colours.size() < 2) colours.insert(d);
            if (s == d) continue;
            if (differences++ == 0)
                first = " (first at " + std::to_string(x) + "," + std::to_string(y) + ": shown " + hex(s) + ", drawn " +
                        hex(d) + ")";
        }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Equality alone would accept a view that draws nothing in both images, hence the demand for a
    // second colour. The message reads the set's first entry, so width and height must be
    // positive, as the caller ensures.
    check(differences == 0 && uncovered == 0 && colours.size() > 1,
          "view " + size + " in an X11 window equals its headless render",
          (colours.size() < 2 ? "the view drew one colour only, " + hex(*colours.begin()) + "; " : std::string()) +
              std::to_string(differences) + " pixels differ, " + std::to_string(uncovered) +
                                   " show the host's window" + first);
}

}  // namespace

const AUCocoaViewFactoryClass* checkViewClass(const Unit& unit, void* module) {
    auto lookup = reinterpret_cast<AUCocoaViewFactoryLookup>(dlsym(module, kAUCocoaViewFactoryLookupSymbol));
    // Returns before a check is counted, so a missing lookup is no failure.
    if (!lookup) return nullptr;  // a bundle without a view of its own
    AudioUnitCocoaViewInfo where{};
    UInt32 size = sizeof where;
    if (!check(unit.get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &where, size) == noErr,
               "view property names the view class"))
        return nullptr;
    // The name is copied out before the string is released, because the lookup below still needs
    // it. The host releases both the class name and the bundle location it got from the property.
    std::string name;
    if (where.mCocoaAUViewClass[0]) where.mCocoaAUViewClass[0]->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', name);
    ZT::MACOS::CFRelease(where.mCocoaAUViewClass[0]);
    if (where.mCocoaAUViewBundleLocation) where.mCocoaAUViewBundleLocation->release();
    const AUCocoaViewFactoryClass* cls = lookup(name.c_str());
    // The order matters: the null test guards the calls after it. The last term passes 0 as the
    // parent window and expects no view back.
    const bool ok = check(cls && cls->interfaceVersion() == 0 && cls->description() && *cls->description() &&
                              cls->uiViewForAudioUnit(unit.pi, 0) == nullptr,
                          "view class \"" + name + "\"" + (cls ? std::string(": ") + cls->description() : std::string()),
                          "the bundle's class lookup does not answer it");
    return ok ? cls : nullptr;
}

void checkViewOnX11(const Unit& unit, const AUCocoaViewFactoryClass& cls, int settleMs) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the connection's error state, and a connection in error
    // must still be disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        check(false, "view in an X11 window", "cannot connect to the X display");
        return;
    }
    {
        // A provisional size: the host fits its window to the view once it has one.
        HostWindow window(c, 64, 48, "ztauvalidate view");
        void* view = cls.uiViewForAudioUnit(unit.pi, window.id());
        int32_t width = 0, height = 0;
        // The size is asked for only when there is a view. The upper bound caps each pixel buffer
        // at 4096 x 4096 x 4 bytes, 64 MiB, before a wrong size can reach the allocation.
        const bool sized = view && cls.viewSize(view, &width, &height) && width > 0 && height > 0 && width <= 4096 &&
                           height <= 4096;
        if (check(sized, "view opens in a window of the host on the display",
                  view ? "its size is " + std::to_string(width) + "x" + std::to_string(height) : "no view")) {
            // The resize comes before the idle time so that the view's paints land in a window
            // that shows its whole area.
            window.resize(width, height);
            idleFor(unit, window, settleMs);
            // The unit runs nothing more until the host calls it again; its last paints, flushed on
            // its own connection, reach the server before the read-back.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            window.sync();
            const int children = window.childCount();
            check(children == 1, "view is one child window of the host's window", std::to_string(children) + " children");
            // drawn gets its full size here because cacheDisplay writes through a bare pointer;
            // readBack sizes shown itself.
            std::vector<uint32_t> shown, drawn(size_t(width) * size_t(height));
            const bool read = readBack(window, c, width, height, shown);
            const bool rendered = cls.cacheDisplay(view, drawn.data(), width, height);
            if (check(read && rendered, "view read back from the server and rendered headless",
                      read ? "the view does not draw at its own size" : "the server gave no 24-bit image"))
                compare(shown, drawn, width, height);
        }
        // Runs even when a check above failed, while the window and its connection still exist.
        // The short idle gives the removal time to take effect before the children are counted.
        if (view) {
            cls.releaseView(view);
            idleFor(unit, window, 20);
            const int children = window.childCount();
            check(children == 0, "view released: its window left the host's window",
                  std::to_string(children) + " children");
        }
    }
    // The window's scope has closed by now, so its destructor ran while the connection was still
    // open.
    xcb_disconnect(c);
}

}  // namespace ZT::TOOLS
