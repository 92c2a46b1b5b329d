// A full repaint of an editor-sized form (1024x768, 80 controls: opaque and translucent picture
// copies, nine-slice panels, fills, each with a caption in DejaVu Sans 12 px from
// fonts-dejavu-core) through the form manager's update region and draw, beside a memcpy of the
// window's bytes. The frame tick is 40 ms; a repaint should stay well below 8 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchModule.h"
#include "AppModule_UIA.h"
#include "Bundle_LINUX.h"
#include "CurrentDSOHandle_GP.h"
#include "Font_TGK.h"
#include "FormManager_TGK.h"
#include "GenericControl_TGK.h"
#include "Init_TGK.h"
#include "Picture_UIA.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceManager_TGK.h"

namespace {

using namespace ZT;

// Times complete repaints of a form filled with synthetic controls and reports a plain copy of the
// same window as a yardstick. CaptionFont packs the font into a container and opens it through a
// resource manager, and makeSource generates the pictures. BenchControl keeps raw pointers to
// both, so they have to outlive the form manager that owns the form. Each round invalidates the
// form, collects the update region and draws it into one window picture, and the copy runs with
// the benchmark clock paused.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans at 12 pixels, read through a resource container beside the program as a bundle's.
struct CaptionFont {
    CaptionFont()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        UIA::ResourceContainerWriter w;
        w.addResource("TTFd", 1, bytes);
        const std::filesystem::path resources = GP::getCurrentDSOHandle()->resourcesPath();
        std::filesystem::create_directories(resources);
        // The && chain fixes the order: the container has to be on disk before it is registered
        // under the same name, and registered before the resource manager starts. A missing font
        // file leaves bytes empty and stops the chain at its first test.
        ok = !bytes.empty() && w.writeFile(resources / "bench-tgk-frame.zrc", GP::Endian::eLittleEndian) &&
             module.registerResourceContainer("bench-tgk-frame") && rm.init(0, 0);
        if (!ok)
            return;
        font.setMode(TGK::Font::eTrueType);
        font.setFontResourceID(1, 0);
        font.setFontHeight(12);
        // The font takes its managers from rm, so this can only follow a successful rm.init. A
        // height of zero counts as failure because onDraw places the caption by it.
        ok = font.init(rm.getPictureManager(), rm.getFontManager()) && font.getCharHeight() > 0;
    }
    ~CaptionFont()
    {
        // The font lets go of its resources while the manager that supplied them is still running.
        font.resetResources();
        rm.deInit();
    }
    BenchModule module;
    TGK::ResourceManager rm;
    TGK::Font font;
    bool ok = false;
};

// Draws one of the editor's typical elements with its caption.
class BenchControl : public TGK::GenericControl {
public:
    enum Kind { eOpaqueCopy, eTranslucentCopy, eNineSlice, eFill };
    // Source and font are borrowed, not copied; the source is dereferenced for every kind except
    // eFill.
    BenchControl(Kind kind, const UIA::Picture* source, GP::Rect rect, TGK::Font* font, std::string caption)
        : m_kind(kind), m_pSource(source), m_pFont(font), m_caption(std::move(caption))
    {
        setFormLayer(3);
        setPosition(rect);
    }
    using Control::onDraw;
    // The form position serves directly as picture coordinates. The caption is inset by 4 pixels:
    // a control at (12, 20, 102, 106) gets an 82 pixel wide caption starting at x 16 and ending at
    // y 102.
    void onDraw(UIA::Picture& picture) override
    {
        const GP::Rect r = getPosition();
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        switch (m_kind) {
        case eOpaqueCopy:
        case eTranslucentCopy:
            picture.copyArea(r.left, r.top, w, h, *m_pSource, 0, 0);
            break;
        case eNineSlice:
            picture.putStretched(r, *m_pSource);
            break;
        case eFill:
            picture.fillArea(r.left, r.top, w, h, 0xC0203040);
            break;
        }
        m_pFont->draw(picture, r.left + 4, r.bottom - 4 - m_pFont->getCharHeight(), w - 8, m_pFont->getCharHeight(),
                      m_caption.c_str());
    }

private:
    Kind m_kind;
    const UIA::Picture* m_pSource;
    TGK::Font* m_pFont;
    std::string m_caption;
};

std::unique_ptr<UIA::Picture> makeSource(int w, int h, bool alpha, bool nineSlice)
{
    auto p = std::make_unique<UIA::Picture>();
    p->setSize(w, h, false);
    // The top byte is alpha, the rest a diagonal ramp. At (10, 10) the sum 80 gives 0x505050, but
    // sums above 255 carry upwards: (95, 95) gives 760, or 0x02FAFAF8, which turns alpha 0x80 into
    // 0x82.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->setPixelUC(x, y, (alpha ? 0x80000000u : 0xFF000000u) | uint32_t(x * 3 + y * 5) * 0x010101u);
    p->setAlphaChannel(alpha);
    if (nineSlice) {
        p->setVertResizable(true);
        p->setHorzResizable(true);
        p->setFixedTop(8);
        p->setFixedBottom(8);
        p->setFixedLeft(8);
        p->setFixedRight(8);
    }
    return p;
}

void BM_EditorFullRepaint(benchmark::State& state)
{
    TGK::Lib::init();
    {
        // Locals die in reverse order, so the manager goes before the pictures and the font its
        // controls point to, and the block closes before the library is shut down.
        CaptionFont caption;
        if (!caption.ok) {
            state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
            TGK::Lib::deInit();
            return;
        }
        auto opaque = makeSource(96, 96, false, false);
        auto translucent = makeSource(96, 96, true, false);
        auto panel = makeSource(48, 48, true, true);
        TGK::FormManager manager;
        auto* form = new TGK::Form();
        form->resize(GP::Point(1024, 768));
        form->init();
        manager.setOwnsForms(true);
        manager.addForm(form, true);
        // 80 controls on a 10x8 grid of 100x90 cells.
        for (int i = 0; i < 80; ++i) {
            // Control 79 lands at (912, 664) and ends at (1002, 750), inside the form. At 90x86 a
            // control is smaller than the 96x96 sources, so plain copies never read past them.
            const int x = 12 + (i % 10) * 100;
            const int y = 20 + (i / 10) * 92;
            const auto kind = static_cast<BenchControl::Kind>(i % 4);
            const UIA::Picture* source =
                kind == BenchControl::eOpaqueCopy ? opaque.get()
                : kind == BenchControl::eTranslucentCopy ? translucent.get() : panel.get();
            const std::string text = "Band " + std::to_string(i + 1) + " -" + std::to_string(i % 24) + ".5 dB";
            form->addControl(new BenchControl(kind, source, GP::Rect(x, y, x + 90, y + 86), &caption.font, text));
        }
        UIA::Picture window;
        window.setSize(1024, 768, false);
        std::vector<uint8_t> copy(size_t(1024) * 768 * 4);
        double memcpySeconds = 0;
        for (auto _ : state) {
            form->invalidate(0);
            GP::Region region;
            manager.getUpdateRegion(region);
            manager.onDraw(window, region, TGK::FormManager::eDrawAll);
            benchmark::DoNotOptimize(window.getData());
            state.PauseTiming();
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(copy.data(), window.getData(), copy.size());
            benchmark::DoNotOptimize(copy.data());
            // Summed over all rounds and divided by the iteration count below, giving the mean
            // time to copy 3,145,728 bytes.
            memcpySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.ResumeTiming();
        }
        state.counters["memcpy_us"] = memcpySeconds / double(state.iterations()) * 1e6;
    }
    TGK::Lib::deInit();
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
