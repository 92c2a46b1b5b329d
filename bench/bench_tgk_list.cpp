// A List2 of 10,000 rows x 4 columns (a text column and three number columns) on a form, its
// cells drawn and measured in DejaVu Sans 10 px (fonts-dejavu-core, packed into a resource
// container beside the program as the bundle does). Each operation runs beside a plain
// reference timed in the same run; x_reference is its time as a multiple of the reference's,
// us its time per call.
//   CellUnderPoint:  getCellUnderPoint at the last row with 100 row-height overrides (aim under
//                    5 us); reference: a binary search over precomputed row tops.
//   ScrollToRow:     scrollToRow to the last row and back with the same overrides (aim under
//                    5 us); same reference.
//   DrawViewport:    drawing a 600 x 400 list at 100 and at 10,000 rows (aim under 2 ms and the
//                    same for both); reference: filling the viewport's pixels.
//   SortTextColumn:  sorting the rows by the text column from a shuffled order (aim under 15 ms);
//                    reference: sorting the same texts with a plain case-insensitive compare.
//   OptimalSize:     setToOptimalSize (aim under 50 ms); reference: measuring every cell's
//                    text with the same font.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "BenchModule.h"
#include "AppModule_UIA.h"
#include "Bundle_LINUX.h"
#include "CurrentDSOHandle_GP.h"
#include "FormContainer_TGK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "ListControl2_TGK.h"
#include "Region_GP.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceManager_TGK.h"
#include "gp/ReferenceTiming.h"

namespace {

using ZT::GP::Point;
using ZT::GP::Rect;
using ZT::TGK::AlphaNumericalValue;
using ZT::TGK::ListControl2;

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kRows = 10000;
constexpr int kOverrides = 100;

// A top-level container that only holds the form.
class BenchContainer : public ZT::TGK::FormContainer {
public:
    ~BenchContainer() override { resetForms(); }
    void onControlEnableChanged(const ZT::TGK::Control&) override {}
    void onControlVisibleChanged(const ZT::TGK::Control&) override {}
    void onControlSelected(const ZT::TGK::Control&, const ZT::TGK::Form&, bool) override {}
    void onControlKeyFocusChanged(const ZT::TGK::Control&, bool) override {}
    void onFormKeyFocusChanged(const ZT::TGK::Form&, bool) override {}
    bool translateRectFormToScreen(const ZT::TGK::Form& f, Rect& r) override { return translateRectFormToContainer(f, r); }
    bool translateRectFormToWindow(const ZT::TGK::Form& f, Rect& r) override { return translateRectFormToContainer(f, r); }
    bool translatePointFormToScreen(const ZT::TGK::Form& f, Point& p) override { return translatePointFormToContainer(f, p); }
    bool translatePointFormToWindow(const ZT::TGK::Form& f, Point& p) override { return translatePointFormToContainer(f, p); }
    bool translatePointFormToOverlay(const ZT::TGK::Form& f, Point& p) override { return translatePointFormToContainer(f, p); }
    bool translateRectFormToOverlay(const ZT::TGK::Form& f, Rect& r) override { return translateRectFormToContainer(f, r); }
    FormContainer* getManagerContainer() const override { return const_cast<BenchContainer*>(this); }
};

void u32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A TrueType font record (version 3) over font data 1 at 10 pixels, and the font table naming it.
std::vector<uint8_t> fontRecord()
{
    std::vector<uint8_t> b;
    for (uint32_t v : {3u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0xFFFFFFFFu, 0xFF000000u, 1u, 10u, 0xFF000000u, 0u, 3u, 3u})
        u32(b, v);
    return b;
}
std::vector<uint8_t> fontTable()
{
    std::vector<uint8_t> b;
    for (uint32_t v : {3u, 1u, 1u, 0u})
        u32(b, v);
    return b;
}

struct Fixture {
    Fixture()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ZT::UIA::ResourceContainerWriter w;
        w.addResource("TTFd", 1, bytes);
        w.addResource("FNT ", 1, fontRecord());
        w.addResource("FM  ", 1, fontTable());
        const std::filesystem::path resources = ZT::GP::getCurrentDSOHandle()->resourcesPath();
        std::filesystem::create_directories(resources);
        ok = !bytes.empty() && ZT::TGK::Lib::init() &&
             w.writeFile(resources / "bench-tgk-list.zrc", ZT::GP::Endian::eLittleEndian) &&
             module.registerResourceContainer("bench-tgk-list") && rm.init(0, 1);
        if (!ok)
            return;
        form.setResourceManager(&rm);
        container.addForm(&form, true);
        form.init();
        list = new ListControl2();
        list->setID(1);
        list->setPosition(Rect(0, 0, 600, 400));
        list->listItem().TextItem::getFontRef().assignID(1);
        list->headerItem().TextItem::getFontRef().assignID(1);
        form.addControl(list);
        ok = list->listItem().getFont() != nullptr;
        list->setNumCols(4);
        for (uint32_t c = 0; c < 4; ++c)
            list->setHeaderText(c, "Column " + std::to_string(c));
        std::mt19937 random(7);
        for (int r = 0; r < kRows; ++r) {
            auto row = list->addRow();
            const std::string text = (r % 3 == 0 ? "item " : "Item ") + std::to_string(random() % 100000) + " of the session";
            texts.push_back(text);
            row->cells[0].value = AlphaNumericalValue(text);
            row->cells[1].value = AlphaNumericalValue(float(random() % 1000) / 7.0f);
            row->cells[2].value = AlphaNumericalValue::makeInt(int32_t(random() % 100000));
            row->cells[3].value = AlphaNumericalValue::makeDouble(double(random()) / 3.0);
        }
        list->doInvalidate();
        rows = list->m_rows;
    }
    ~Fixture()
    {
        if (list != nullptr)
            form.removeControl(1);
        container.removeForm(&form);
        rm.deInit();
        ZT::TGK::Lib::deInit();
    }
    void setRowCount(size_t n)
    {
        list->m_rows.assign(rows.begin(), rows.begin() + ptrdiff_t(n));
        list->doInvalidate();
    }
    void setOverrides(bool on)
    {
        for (int i = 0; i < kOverrides; ++i)
            list->setRowHeight(i * (kRows / kOverrides) + 3, on ? 17 + i % 5 : list->getDefaultRowHeight());
        tops.clear();
        for (int r = 0; r <= kRows; ++r)
            tops.push_back(list->rowTop(r));
    }

    BenchModule module;
    ZT::TGK::ResourceManager rm;
    BenchContainer container;
    ZT::TGK::Form form;
    ListControl2* list = nullptr;
    std::vector<ListControl2::Row> rows;
    std::vector<std::string> texts;
    std::vector<int64_t> tops;
    bool ok = false;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

bool ready(benchmark::State& state, Fixture& f)
{
    if (!f.ok)
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
    return f.ok;
}

template <class Loop, class Setup>
void runAgainst(benchmark::State& state, double referenceSeconds, Loop&& loop, Setup&& setup)
{
    const double perCall = timeIterations(state, loop, setup);
    state.counters["x_reference"] = perCall / referenceSeconds;
    state.counters["us"] = perCall * 1e6;
}

// The reference of the hit tests: the row at a content y from the precomputed tops.
double searchReference(const Fixture& f, int64_t y)
{
    return secondsPerCall([&] { return std::upper_bound(f.tops.begin(), f.tops.end(), y) - f.tops.begin(); });
}

void BM_CellUnderPoint(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!ready(state, f))
        return;
    f.setRowCount(kRows);
    f.setOverrides(true);
    f.list->scrollToRow(kRows - 1);
    const Rect& work = f.list->getWorkArea();
    const Point p(work.left + 5, work.bottom - 2);
    if (f.list->getCellUnderPoint(p).first != kRows - 1) {
        state.SkipWithError("the probe point does not hit the last row");
        return;
    }
    const double reference = searchReference(f, f.tops[kRows - 1] + 1);
    runAgainst(state, reference, [&] { benchmark::DoNotOptimize(f.list->getCellUnderPoint(p)); }, [] {});
    f.setOverrides(false);
}
BENCHMARK(BM_CellUnderPoint)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScrollToRow(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!ready(state, f))
        return;
    f.setRowCount(kRows);
    f.setOverrides(true);
    const double reference = searchReference(f, f.tops[kRows - 1] + 1);
    int row = 0;
    runAgainst(state, reference, [&] {
        row = row == 0 ? kRows - 1 : 0;
        f.list->scrollToRow(row);
        benchmark::DoNotOptimize(f.list->getOrigin());
    }, [] {});
    f.setOverrides(false);
}
BENCHMARK(BM_ScrollToRow)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DrawViewport(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!ready(state, f))
        return;
    f.setRowCount(size_t(state.range(0)));
    f.list->scrollToRow(int(state.range(0) / 2));
    ZT::UIA::Picture picture;
    picture.setSize(600, 400, false);
    const ZT::GP::Region region(Rect(0, 0, 600, 400));
    const double reference = secondsPerCall([&] {
        picture.fillArea(0, 0, 600, 400, 0xFF808080);
        return picture.getData()[0];
    });
    runAgainst(state, reference, [&] { f.list->onDraw(picture, region); }, [] {});
    f.list->scrollToRow(0);
}
BENCHMARK(BM_DrawViewport)->Arg(100)->Arg(kRows)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SortTextColumn(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!ready(state, f))
        return;
    f.setRowCount(kRows);
    std::vector<std::string> copy;
    std::vector<ListControl2::Row> shuffled = f.rows;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    const double reference = secondsPerCall([&] {
        copy = f.texts;
        std::sort(copy.begin(), copy.end(),
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        return copy.size();
    });
    runAgainst(state, reference, [&] { f.list->sortColumn(0, ZT::TGK::DETAIL::eSortAscending); },
               [&] {
                   f.list->m_rows = shuffled;
                   f.list->sortColumn(0, ZT::TGK::DETAIL::eSortRemove);
               });
}
BENCHMARK(BM_SortTextColumn)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OptimalSize(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!ready(state, f))
        return;
    f.setRowCount(kRows);
    const ZT::TGK::Font& font = *f.list->listItem().getFont();
    std::vector<std::string> cells;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < 4; ++c) {
            std::string s;
            f.list->getCellValueAsString(r, c, s);
            cells.push_back(s);
        }
    const double reference = secondsPerCall([&] {
        int widest = 0;
        for (const std::string& s : cells)
            widest = std::max(widest, font.getStringWidth(s.c_str(), int(s.size())));
        return widest;
    });
    runAgainst(state, reference, [&] { f.list->setToOptimalSize(Point(100000, 100000)); },
               [&] { f.list->setPosition(Rect(0, 0, 600, 400)); });
}
BENCHMARK(BM_OptimalSize)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
