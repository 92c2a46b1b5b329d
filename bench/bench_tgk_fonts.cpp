// Text measuring and glyph rendering of the toolkit's TrueType fonts (DejaVu Sans from
// fonts-dejavu-core, packed into a resource container beside the program as the bundle does).
// The counter x_reference is the operation's time as a multiple of the reference's in the same
// run; us is its time per call.
//   StringWidth100: cached getStringWidth of 100 characters (aim: under 10 us) beside a plain
//                   loop summing widths from a table over the same bytes.
//   FirstRender95:  opening a sized face and rendering the 95 printable ASCII glyphs into an
//                   empty cache (aim: under 3 ms per size) beside the same with FreeType directly.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "BenchModule.h"
#include "AppModule_UIA.h"
#include "Bundle_LINUX.h"
#include "CurrentDSOHandle_GP.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceManager_TGK.h"
#include "TrueTypeFont_TGK.h"
#include "gp/ReferenceTiming.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr unsigned kPixelSize = 12;

std::vector<uint8_t> fontBytes()
{
    std::ifstream in(kFontPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The module, its container and an initialised resource manager for the whole run.
struct Fixture {
    Fixture()
    {
        bytes = fontBytes();
        ZT::UIA::ResourceContainerWriter w;
        w.addResource("TTFd", 1, bytes);
        const std::filesystem::path resources = ZT::GP::getCurrentDSOHandle()->resourcesPath();
        std::filesystem::create_directories(resources);
        ok = !bytes.empty() && w.writeFile(resources / "bench-tgk-fonts.zrc", ZT::GP::Endian::eLittleEndian) &&
             module.registerResourceContainer("bench-tgk-fonts") && rm.init(0, 0);
    }
    ~Fixture() { rm.deInit(); }
    ZT::TGK::DETAIL::SizedFontDataManager& sized() { return *rm.getFontManager()->getSizedFontDataManager(); }

    BenchModule module;
    ZT::TGK::ResourceManager rm;
    std::vector<uint8_t> bytes;
    bool ok = false;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::string hundredChars()
{
    std::string s;
    for (int i = 0; s.size() < 100; ++i)
        s.push_back(char(32 + (i * 37) % 95));
    return s;
}

template <class Loop>
void runAgainst(benchmark::State& state, double referenceSeconds, Loop&& loop)
{
    const double perCall = timeIterations(state, loop, [] {});
    state.counters["x_reference"] = perCall / referenceSeconds;
    state.counters["us"] = perCall * 1e6;
}

void BM_StringWidth100(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
        return;
    }
    const unsigned id = ZT::TGK::DETAIL::SizedFontDataManager::makeId(kPixelSize, 1);
    ZT::TGK::DETAIL::TrueTypeFont font(f.sized().allocResource(id, false));
    const std::string text = hundredChars();
    std::array<int, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = font.getCharWidthFor(char32_t(c));  // also fills the glyph cache
    const double reference = secondsPerCall([&] {
        int sum = 0;
        for (unsigned char c : text)
            sum += table[c];
        return sum;
    });
    runAgainst(state, reference, [&] { benchmark::DoNotOptimize(font.getStringWidth(text.c_str(), -1)); });
    f.sized().releaseResource(id);
}
BENCHMARK(BM_StringWidth100)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FirstRender95(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
        return;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("FreeType did not start");
        return;
    }
    const double reference = secondsPerCall([&] {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, f.bytes.data(), FT_Long(f.bytes.size()), 0, &face) != 0)
            return 0;
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        FT_Set_Pixel_Sizes(face, kPixelSize, 0);
        for (FT_ULong c = 32; c < 127; ++c)
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0)
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        FT_Done_Face(face);
        return 1;
    });
    // Another holder keeps the font file loaded, as the fonts of an editor do.
    const unsigned keep = ZT::TGK::DETAIL::SizedFontDataManager::makeId(kPixelSize + 1, 1);
    f.sized().allocResource(keep, false);
    const unsigned id = ZT::TGK::DETAIL::SizedFontDataManager::makeId(kPixelSize, 1);
    runAgainst(state, reference, [&] {
        ZT::TGK::DETAIL::SizedFontData* data = f.sized().allocResource(id, false);
        for (char32_t c = 32; c < 127; ++c)
            benchmark::DoNotOptimize(data->getCharBitmap(c, 3));
        f.sized().releaseResource(id);  // the last user: the next round starts with an empty cache
    });
    f.sized().releaseResource(keep);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FirstRender95)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
