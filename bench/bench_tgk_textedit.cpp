// Multi-line layout of the toolkit's text field in a TrueType font (DejaVu Sans from
// fonts-dejavu-core at 12 pixels, packed into a resource container beside the program as the
// bundle does).
//   Layout10K: every line of 10 KB of words wrapped to a 300-pixel field (the content height
//              the pane asks for; aim: under 5 ms), beside one getStringWidth over the same bytes
//              in the same run. x_reference is the layout's time as a multiple of that
//              measurement's; ms is its time per layout.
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
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "ResourceContainerWriter_UIA.h"
#include "ResourceManager_TGK.h"
#include "TextEditControl_TGK.h"
#include "gp/ReferenceTiming.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void le32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A version-3 font record: TrueType data 1 at 12 pixels, black text.
std::vector<uint8_t> fontRecord()
{
    std::vector<uint8_t> b;
    for (uint32_t v : {3u, 2u, 0u, 0u, 0u, 0u, 0u, 0u, 0xFFFFFFFFu, 0xFF000000u, 1u, 12u, 0xFF000000u, 0u, 3u, 3u})
        le32(b, v);
    return b;
}

std::vector<uint8_t> emptyTable()
{
    std::vector<uint8_t> b;
    le32(b, 3);
    le32(b, 0);
    return b;
}

// Words of 2 to 9 letters separated by spaces, no line feeds.
std::string words(size_t bytes)
{
    std::string s;
    for (uint32_t i = 0; s.size() < bytes; ++i) {
        const uint32_t length = 2 + (i * 7) % 8;
        for (uint32_t k = 0; k < length; ++k)
            s.push_back(char('a' + (i * 13 + k * 5) % 26));
        s.push_back(' ');
    }
    s.resize(bytes);
    return s;
}

struct Fixture {
    Fixture()
    {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ZT::UIA::ResourceContainerWriter w;
        w.addResource("TTFd", 1, font);
        w.addResource("FNT ", 1, fontRecord());
        w.addResource("PM  ", 1, emptyTable());
        w.addResource("FM  ", 1, emptyTable());
        const std::filesystem::path resources = ZT::GP::getCurrentDSOHandle()->resourcesPath();
        std::filesystem::create_directories(resources);
        ok = !font.empty() && ZT::TGK::Lib::init() &&
             w.writeFile(resources / "bench-tgk-textedit.zrc", ZT::GP::Endian::eLittleEndian) &&
             module.registerResourceContainer("bench-tgk-textedit") && rm.init(1, 1);
        if (!ok)
            return;
        form.setResourceManager(&rm);
        form.init();
        field = new ZT::TGK::TextEditControl();
        field->setID(1);
        field->setPosition(ZT::GP::Rect(0, 0, 300, 200));
        field->setMultiLine(true);
        form.addControl(field);
        field->setFontID(1);
        ok = field->getFont() != nullptr && field->getFont()->getStandardFont() != nullptr;
    }
    ~Fixture()
    {
        form.deInit();
        form.removeAllControls();
        rm.deInit();
    }

    BenchModule module;
    ZT::TGK::ResourceManager rm;
    ZT::TGK::Form form;
    ZT::TGK::TextEditControl* field = nullptr;
    bool ok = false;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Layout10K(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("DejaVuSans.ttf or the resource container is not available");
        return;
    }
    const std::string text = words(10 * 1024);
    f.field->setText(text);
    const ZT::TGK::Font& font = *f.field->getFont();
    const double reference = secondsPerCall([&] { return font.getStringWidth(text.c_str(), -1); });
    int lines = 0;
    const double perCall = timeIterations(
        state,
        [&] {
            int width = 0;
            int height = 0;
            f.field->getTotalSize(width, height);
            benchmark::DoNotOptimize(height);
            lines = height / f.field->getLineHeight();
        },
        [] {});
    state.counters["x_reference"] = perCall / reference;
    state.counters["ms"] = perCall * 1e3;
    state.counters["lines"] = lines;
}
BENCHMARK(BM_Layout10K)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
