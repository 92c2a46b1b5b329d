// One keystroke in the object box over 10,000 items: the text changes, the items are matched
// and ranked, the matches sorted and the drop-down refilled and placed on the overlay (no fonts:
// rows measure by the fallback). Items are made of three syllables, so that the typed prefix
// "ka" matches about 1 in 12 items and the substring search has work to do. The reference,
// timed in the same run, is a plain loop of case-insensitive prefix compares over the same
// items. The counter x_reference is the keystroke's time as a multiple of the reference's;
// aim: under 3 ms per keystroke.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "ObjectBoxControl_TGK.h"
#include "ResourceManager_TGK.h"
#include "gp/ReferenceTiming.h"

namespace {

constexpr int kItems = 10000;

std::vector<std::string> makeItems()
{
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "po", "ru", "sa", "ti", "vo", "xe", "ya", "zu"};
    std::vector<std::string> items;
    items.reserve(kItems);
    uint32_t seed = 12345;
    for (int i = 0; i < kItems; ++i) {
        std::string s;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            s += syllables[(seed >> 16) % 12];
        }
        s[0] = char(s[0] - ((seed >> 8) % 2 == 0 ? 32 : 0));
        s.push_back(' ');
        s.append(std::to_string(i));
        items.push_back(std::move(s));
    }
    return items;
}

size_t prefixReference(const std::vector<std::string>& items, const char* word, size_t n)
{
    size_t hits = 0;
    for (const std::string& item : items)
        hits += item.size() >= n && strncasecmp(item.c_str(), word, n) == 0;
    return hits;
}

void BM_ObjectBoxKeystroke(benchmark::State& state)
{
    ZT::TGK::Lib::init();
    const std::vector<std::string> items = makeItems();
    {
        ZT::TGK::ResourceManager rm;
        ZT::TGK::FormManager manager;
        manager.getOverlayForm().setResourceManager(&rm);
        ZT::TGK::Form form;
        form.setResourceManager(&rm);
        form.resize(ZT::GP::Point(800, 600));
        form.init();
        manager.addForm(&form, true);
        auto* box = new ZT::TGK::ObjectBoxControl();
        box->setID(1);
        box->setPosition(ZT::GP::Rect(10, 10, 210, 26));
        box->setList(&items, false);
        box->setSubstringMatching(state.range(0) != 0);
        form.addControl(box);
        box->startEditMode(ZT::GP::Point(12, 12));
        const double reference = secondsPerCall([&] { return prefixReference(items, "ka", 2); });
        ZT::UIA::TextEventData first, key;
        first.text.assign(1, 'k');
        key.text.assign(1, 'a');
        const double mean = timeIterations(
            state, [&] { box->onEvent(ZT::UIA::kEventText, &key); },
            [&] {
                box->setText("");
                box->onEvent(ZT::UIA::kEventText, &first);
            });
        if (box->getMatches().empty())
            state.SkipWithError("nothing matched");
        state.counters["matches"] = double(box->getMatches().size());
        state.counters["x_reference"] = mean / reference;
        state.counters["reference_us"] = reference * 1e6;
        form.removeControl(1);
        manager.removeForm(&form);
    }
    ZT::TGK::Lib::deInit();
}
BENCHMARK(BM_ObjectBoxKeystroke)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
