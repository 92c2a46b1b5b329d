// A full repaint of an editor-sized form (1024x768, 80 controls: opaque and translucent picture
// copies, nine-slice panels, fills) through the form manager's update region and draw, beside a
// memcpy of the window's bytes. The frame tick is 40 ms; a repaint should stay well below 8 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "FormManager_TGK.h"
#include "GenericControl_TGK.h"
#include "Init_TGK.h"
#include "Picture_UIA.h"

namespace {

using namespace ZT;

// Draws one of the editor's typical elements.
class BenchControl : public TGK::GenericControl {
public:
    enum Kind { eOpaqueCopy, eTranslucentCopy, eNineSlice, eFill };
    BenchControl(Kind kind, const UIA::Picture* source, GP::Rect rect) : m_kind(kind), m_pSource(source)
    {
        setFormLayer(3);
        setPosition(rect);
    }
    using Control::onDraw;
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
    }

private:
    Kind m_kind;
    const UIA::Picture* m_pSource;
};

std::unique_ptr<UIA::Picture> makeSource(int w, int h, bool alpha, bool nineSlice)
{
    auto p = std::make_unique<UIA::Picture>();
    p->setSize(w, h, false);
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
            const int x = 12 + (i % 10) * 100;
            const int y = 20 + (i / 10) * 92;
            const auto kind = static_cast<BenchControl::Kind>(i % 4);
            const UIA::Picture* source =
                kind == BenchControl::eOpaqueCopy ? opaque.get()
                : kind == BenchControl::eTranslucentCopy ? translucent.get() : panel.get();
            form->addControl(new BenchControl(kind, source, GP::Rect(x, y, x + 90, y + 86)));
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
            memcpySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.ResumeTiming();
        }
        state.counters["memcpy_us"] = memcpySeconds / double(state.iterations()) * 1e6;
    }
    TGK::Lib::deInit();
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
