// File-name cropping of a text item: cropString of a 200-character path to 150 pixels (aim:
// under 30 us) beside one getStringWidth of the same path, in the same run, with DejaVu Sans at
// 10 pixels from fonts-dejavu-core packed into a resource container beside the program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchModule.h"
#include "AppModule_UIA.h"
#include "Bundle_LINUX.h"
#include "CurrentDSOHandle_GP.h"
#include "FontManager_TGK.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceManager_TGK.h"
#include "TextItem_TGK.h"

namespace {

// Times cropping and plain width measurement on the same path and font. Both benchmarks share one
// Fixture, built by whichever asks first, which packs the font into a container, registers it and
// attaches it to a text item. If the font can't be read or set up, ok stays false and both skip
// with an error.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Builds a record of 32-bit values, lowest byte first whatever the machine's own order: u32(10)
// appends 10, 0, 0, 0. Returning itself lets calls be chained.
struct Le {
    std::vector<uint8_t> b;
    Le& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
};

struct Fixture {
    Fixture()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ZT::UIA::ResourceContainerWriter w;
        w.addResource("TTFd", 1, font);
        // A TrueType "FNT " record (version 3, mode 2) of data 1 at 10 pixels, and an empty font table.
        w.addResource("FNT ", 1,
                      Le().u32(3).u32(2).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0xFF000000)
                          .u32(1).u32(10).u32(0xFF000000).u32(0).u32(3).u32(3).b);
        w.addResource("FM  ", 1, Le().u32(3).u32(0).b);
        const std::filesystem::path resources = ZT::GP::getCurrentDSOHandle()->resourcesPath();
        std::filesystem::create_directories(resources);
        // The order matters, and && stops at the first failure: the container is written before it
        // is registered, and registered before the resource manager starts. A missing font file
        // shows up as an empty vector.
        ok = !font.empty() && w.writeFile(resources / "bench-tgk-crop.zrc", ZT::GP::Endian::eLittleEndian) &&
             module.registerResourceContainer("bench-tgk-crop") && rm.init(0, 1);
        if (ok) {
            // ID 1 is the "FNT " record added above, not the font data, which happens to have
            // number 1 too.
            item.getFontRef().setID(1, rm.getFontManager());
            ok = item.getFont() != nullptr;
        }
        item.setCropMarker("...");
        item.setCropType(ZT::TGK::DETAIL::TextItem::eCropFileName);
        // Each piece is 8 characters, so 25 of them reach 200. Cutting to 192 drops the last
        // piece, and the 8 characters of the file name bring the length back to exactly 200.
        while (path.size() < 200)
            path += "/folder" + std::to_string(path.size() % 10);
        path.resize(192);
        path += "/mix.wav";
    }
    ~Fixture()
    {
        // The item gives up its font while the font manager is still running, hence before deInit.
        item.getFontRef().release(rm.getFontManager());
        rm.deInit();
    }

    // Members are destroyed in reverse order, so the item goes before the resource manager, and
    // the module goes after both.
    BenchModule module;
    ZT::TGK::ResourceManager rm;
    ZT::TGK::DETAIL::TextItem item;
    std::string path;
    bool ok = false;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_CropFileName200(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("font not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f.item.cropString(f.path, 150));
}
BENCHMARK(BM_CropFileName200)->Unit(benchmark::kMicrosecond);

void BM_StringWidth200(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("font not available");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f.item.getFont()->getStringWidth(f.path.c_str(), -1));
}
BENCHMARK(BM_StringWidth200)->Unit(benchmark::kMicrosecond);

}  // namespace
