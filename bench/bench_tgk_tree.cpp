// The tree control over 10,000 nodes, all expanded (100 folders of 99 items), with row labels
// measured in DejaVu Sans 12 px (fonts-dejavu-core, packed into a resource container beside the
// program as the bundle does). The reference, timed in the same run, is a plain depth-first walk
// of the same nodes measuring each label with the same font. The counter x_reference is the
// operation's time as a multiple of the reference's; us is its time per call.
//   Layout:       recalcLayout and getTotalSize (aim: under 5 ms and at most 2x the reference).
//   HitTestWalk:  findNode on the last row, which walks every node before it (same aims).
//   Build:        the same tree built node by node with addNode, the font attached, which
//                 measures every label once (expected near the reference: it stays linear).
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "ResourceContainerWriter_UIA.h"
#include "ResourceManager_TGK.h"
#include "TreeControl_TGK.h"
#include "gp/ReferenceTiming.h"

namespace {

using ZT::TGK::TreeControl;
using Node = TreeControl::Node;

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFolders = 100;
constexpr int kItemsPerFolder = 99;

// The module, its container, a resource manager, the row font and the tree for the whole run.
struct Fixture {
    Fixture()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ZT::UIA::ResourceContainerWriter w;
        w.addResource("TTFd", 1, bytes);
        const std::filesystem::path resources = ZT::GP::getCurrentDSOHandle()->resourcesPath();
        std::filesystem::create_directories(resources);
        ok = !bytes.empty() && w.writeFile(resources / "bench-tgk-tree.zrc", ZT::GP::Endian::eLittleEndian) &&
             module.registerResourceContainer("bench-tgk-tree") && rm.init(0, 0);
        if (!ok)
            return;
        font.setMode(ZT::TGK::Font::eTrueType);
        font.setFontResourceID(1, 0);
        font.setFontHeight(12);
        ok = font.init(rm.getPictureManager(), rm.getFontManager()) && font.getCharHeight() > 0;
        build(tree);
    }
    void build(TreeControl& t)
    {
        t.setPosition(ZT::GP::Rect(0, 0, 300, 400));
        t.m_iTextHeight = font.getCharHeight();
        t.m_pRowFont = &font;
        Node& root = t.getRoot();
        root.expanded = true;
        for (int f = 0; f < kFolders; ++f) {
            Node* folder = t.addNode(root, "Folder " + std::to_string(f));
            folder->expanded = true;
            for (int i = 0; i < kItemsPerFolder; ++i)
                t.addNode(*folder, "Item " + std::to_string(f) + "." + std::to_string(i) + " of the session");
        }
        t.recalcLayout();
    }
    ~Fixture()
    {
        tree.m_pRowFont = nullptr;
        font.resetResources();
        rm.deInit();
    }

    // The reference: every node of the tree, depth first, with its label measured.
    int walk(const Node& node, int& count) const
    {
        int widest = font.getStringWidth(node.text().c_str(), int(node.text().size()));
        ++count;
        for (const Node* child : node.children)
            widest = std::max(widest, walk(*child, count));
        return widest;
    }
    double referenceSeconds()
    {
        return secondsPerCall([&] {
            int count = 0;
            return walk(tree.getRoot(), count) + count;
        });
    }

    BenchModule module;
    ZT::TGK::ResourceManager rm;
    ZT::TGK::Font font;
    TreeControl tree;
    bool ok = false;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

template <class Loop>
void runAgainst(benchmark::State& state, double referenceSeconds, Loop&& loop)
{
    const double perCall = timeIterations(state, loop, [] {});
    state.counters["x_reference"] = perCall / referenceSeconds;
    state.counters["us"] = perCall * 1e6;
}

void BM_Layout(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
        return;
    }
    const double reference = f.referenceSeconds();
    runAgainst(state, reference, [&] {
        f.tree.recalcLayout();
        int width = 0, height = 0;
        f.tree.getTotalSize(width, height);
        benchmark::DoNotOptimize(width + height);
    });
}
BENCHMARK(BM_Layout)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HitTestWalk(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
        return;
    }
    // Scroll to the end: the last row sits at the bottom of the work area.
    f.tree.recalcLayout();
    f.tree.setOrigin(ZT::GP::Point(0, -1000000000), false);
    const ZT::GP::Rect& work = f.tree.getWorkArea();
    const ZT::GP::Point last(work.left + 2 * f.tree.m_iIndent + 30, work.bottom - 2);
    const Node* expected = f.tree.getRoot().children.back()->children.back();
    if (f.tree.findNode(last) != expected) {
        state.SkipWithError("the probe point does not hit the last row");
        return;
    }
    const double reference = f.referenceSeconds();
    runAgainst(state, reference, [&] { benchmark::DoNotOptimize(f.tree.findNode(last)); });
    f.tree.setOrigin(ZT::GP::Point(), false);
}
BENCHMARK(BM_HitTestWalk)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Build(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
        return;
    }
    const double reference = f.referenceSeconds();
    std::unique_ptr<TreeControl> built;
    const double perCall = timeIterations(
        state,
        [&] {
            built = std::make_unique<TreeControl>();
            f.build(*built);
        },
        [&] { built.reset(); });
    built.reset();
    state.counters["x_reference"] = perCall / reference;
    state.counters["us"] = perCall * 1e6;
}
BENCHMARK(BM_Build)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
