// The Audio Unit bundle through its real entry points, as a host loads it: the module's start-up
// and shut-down around the instances, the legacy entry's trace, and the product's parameters,
// presets and state as a host sees them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "AUCocoaUIView_COREAUDIO.h"
#include "AUComponent_COREAUDIO.h"
#include "AudioUnitProperties_COREAUDIO.h"
#include "CFArray_LINUX.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "CFPropertyList_LINUX.h"
#include "CFString_LINUX.h"
#include "CFURL_LINUX.h"
#include "Components_COREAUDIO.h"
#include "MusicDeviceBase_AUSDK.h"
#include "AudioUnitBundle.h"
#include "SessionPresets.h"
#include "StateResave.h"
#include "StandardErrorOf.h"

using namespace ZT::MACOS;
using ZT::MIRELDYNAMICS::TEST::Bundle;
using ZT::MIRELDYNAMICS::TEST::Renderer;
using ZT::MIRELDYNAMICS::TEST::Unit;
using ZT::MIRELDYNAMICS::TEST::setFormat;
using ZT::TEST::stderrOf;

namespace {

constexpr AudioUnitPropertyID kVendor = 0x5A540000;

std::string utf8(CFStringRef s) {
    std::string out;
    if (s) s->getBytes(eCFEncodingUTF8, '?', out);
    return out;
}

}  // namespace

// ---- start-up and shut-down around the instances ----

TEST(AudioUnitEntries, TwoInstancesStartTheModuleOnceAndTheLastCloseShutsItDown) {
    Bundle& b = Bundle::get();
    ASSERT_NE(b.factory, nullptr) << dlerror();
    const auto before = b.startup();
    ASSERT_EQ(before[0], 0);
    Unit first, second;
    ASSERT_EQ(first.openStatus, noErr);
    ASSERT_EQ(second.openStatus, noErr);
    auto s = b.startup();
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[1], before[1] + 1);
    const void* app = b.application();
    EXPECT_NE(app, nullptr);
    first.close();
    s = b.startup();
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[2], before[2]);
    EXPECT_EQ(b.application(), app);
    second.close();
    s = b.startup();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[2], before[2] + 1);
    EXPECT_EQ(s[3], 1);  // shut down while the count still read 1
    EXPECT_EQ(b.application(), nullptr);
}

TEST(AudioUnitEntries, WillTerminateWithInstancesOpenShutsDownOnlyAfterTheLastClose) {
    Bundle& b = Bundle::get();
    ASSERT_NE(b.factory, nullptr);
    const auto before = b.startup();
    Unit first, second;
    ASSERT_EQ(second.openStatus, noErr);
    b.postWillTerminate();
    auto s = b.startup();
    EXPECT_EQ(s[0], 2);
    EXPECT_EQ(s[2], before[2]);
    EXPECT_NE(b.application(), nullptr);
    first.close();
    second.close();
    s = b.startup();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[2], before[2] + 1);
}

TEST(AudioUnitEntries, LegacyEntryOpensClosesAndTracesEveryCallByteExact) {
    Bundle& b = Bundle::get();
    ASSERT_NE(b.entry, nullptr);
    ComponentInstanceRecord record{nullptr};
    struct {
        ComponentParameters head;
        long rest[4];
    } call{};
    void* unit = nullptr;
    const std::string openTrace = stderrOf([&] {
        call.head.what = kComponentOpenSelect;
        call.head.paramSize = sizeof(long);
        call.head.params[0] = reinterpret_cast<long>(&record);
        ASSERT_EQ(b.entry(&call.head, nullptr), noErr);
        unit = record.storage;
    });
    ASSERT_NE(unit, nullptr);
    char expected[128];
    std::snprintf(expected, sizeof expected, "  AudioUnitEffect Event: kComponentOpenSelect - (0x%X)\n",
                  unsigned(reinterpret_cast<long>(&record)));
    EXPECT_EQ(openTrace, expected);
    EXPECT_EQ(b.startup()[0], 1);

    auto trace = [&](SInt16 what, int words, long first = 0) {
        call = {};
        call.head.what = what;
        call.head.paramSize = UInt8(words * sizeof(long));
        call.head.params[0] = first;
        return stderrOf([&] { b.entry(&call.head, unit); });
    };
    // Property selectors name the property (the first of five arguments, stored last).
    auto propertyTrace = [&](SInt16 what, AudioUnitPropertyID id) {
        call = {};
        call.head.what = what;
        call.head.paramSize = 5 * sizeof(long);
        UInt32 size = 0;
        Boolean writable = false;
        long* args = call.head.params;  // the record continues past its declared end
        args[0] = reinterpret_cast<long>(&writable);
        args[1] = reinterpret_cast<long>(&size);
        args[4] = long(id);
        return stderrOf([&] { b.entry(&call.head, unit); });
    };
    EXPECT_EQ(propertyTrace(kAudioUnitGetPropertyInfoSelect, kAudioUnitProperty_StreamFormat),
              "  AudioUnitEffect Event: kAudioUnitGetPropertyInfoSelect - kAudioUnitProperty_StreamFormat\n");
    EXPECT_EQ(propertyTrace(kAudioUnitGetPropertyInfoSelect, 1000),
              "  AudioUnitEffect Event: kAudioUnitGetPropertyInfoSelect - kMusicDeviceProperty_InstrumentCount\n");
    EXPECT_EQ(propertyTrace(kAudioUnitGetPropertyInfoSelect, 7), "");
    EXPECT_EQ(propertyTrace(kAudioUnitGetPropertyInfoSelect, 19), "");
    EXPECT_EQ(trace(kComponentVersionSelect, 0), "  AudioUnitEffect Event: kComponentVersionSelect\n");
    EXPECT_EQ(trace(kAudioUnitResetSelect, 2), "  AudioUnitEffect Event: kAudioUnitResetSelect\n");
    EXPECT_EQ(trace(kAudioUnitRenderSelect, 0), "");
    EXPECT_EQ(b.entry(&call.head, nullptr), badComponentSelector);  // no instance behind the call

    call = {};
    call.head.what = kComponentVersionSelect;
    EXPECT_EQ(b.entry(&call.head, unit), 0x10401);

    EXPECT_EQ(trace(kComponentCloseSelect, 0), "  AudioUnitEffect Event: kComponentCloseSelect\n");
    EXPECT_EQ(b.startup()[0], 0);
    EXPECT_EQ(b.application(), nullptr);

}

TEST(AudioUnitEntries, PropertyCallsOnTheMainThreadRunTheBundlesReadyWork) {
    Bundle& b = Bundle::get();
    auto post = reinterpret_cast<uint32_t (*)()>(dlsym(b.lib, "ZTTestPostWork"));
    ASSERT_NE(post, nullptr);
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    const uint32_t before = post();  // posts one
    UInt32 frames = 0;
    ASSERT_EQ(u.get(kAudioUnitProperty_MaximumFramesPerSlice, frames), 0);
    EXPECT_EQ(post(), before + 1);  // the get ran it (and this posts another)
    ASSERT_EQ(u.set(kAudioUnitProperty_MaximumFramesPerSlice, UInt32(1024)), 0);
    EXPECT_EQ(post(), before + 2);
}

// ---- the product as a host sees it ----

TEST(AudioUnitProduct, EighteenGenericParametersWithSwitchUnitsAndNoMeters) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    UInt32 size = 0;
    ASSERT_EQ(u.info(kAudioUnitProperty_ParameterList, size), 0);
    EXPECT_EQ(size, 18 * sizeof(AudioUnitParameterID));
    const std::array<const char*, 18> names{"Knee Type", "Threshold Comp", "Ratio", "Atk Mode Comp", "Release Comp",
                                            "Rel.Mode", "Output", "Dry", "Link L/R", "Boost", "-", "Mode",
                                            "Threshold G/E", "Range", "Atk Mode G/E", "Release G/E", "SC Mode",
                                            "SC Gain"};
    const std::array<int, 9> switches{0, 3, 5, 8, 9, 10, 11, 14, 16};
    for (AudioUnitParameterID id = 0; id < 18; ++id) {
        AudioUnitParameterInfo info{};
        ASSERT_EQ(u.get(kAudioUnitProperty_ParameterInfo, info, id), 0) << id;
        // The placeholder takes no value: neither readable nor writable for automation.
        EXPECT_EQ(info.flags, id == 10 ? 0x28200010u : 0xC8200010u) << id;
        EXPECT_STREQ(info.name, names[id]);
        const bool isSwitch = std::find(switches.begin(), switches.end(), int(id)) != switches.end();
        EXPECT_EQ(info.unit, isSwitch ? kAudioUnitParameterUnit_Boolean : kAudioUnitParameterUnit_Generic) << id;
        EXPECT_EQ(info.minValue, 0.f);
        EXPECT_EQ(info.maxValue, 1.f);
        if (info.cfNameString) info.cfNameString->release();
        if (info.unitName) info.unitName->release();
    }
    AudioUnitParameterInfo meter{};
    EXPECT_EQ(u.get(kAudioUnitProperty_ParameterInfo, meter, 18), -10878);
    float v = 0.f;
    EXPECT_EQ(u.param(18, v), -10878);

    std::array<char, 32> product{};
    ASSERT_EQ(u.info(kVendor | 14, size), 0);
    EXPECT_EQ(size, 15u);
    ASSERT_EQ(u.get(kVendor | 14, product), 0);
    EXPECT_EQ(std::string(product.data(), 15), std::string("Mirel Dynamics\0", 15));
}

TEST(AudioUnitProduct, FactoryPresetsInOrderAndSelectionAnnouncesTheCurrentPreset) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    CFArrayRef presets = nullptr;
    ASSERT_EQ(u.get(kAudioUnitProperty_FactoryPresets, presets), 0);
    // Exactly the factory presets, named, in the product's order.
    const std::array<const char*, 11> order{"INIT - Mirel Dynamics", "Punchy Drums", "Parallel Drums", "Cranked",
                                            "Electric Guitar", "Acoustic Guitar", "Electric Bass", "Vocal",
                                            "Vocal Parallel", "Kick", "Kick Gate"};
    ASSERT_EQ(presets->count(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const auto* p = static_cast<const AUPreset*>(presets->valueAt(i));
        EXPECT_EQ(p->presetNumber, SInt32(i));
        EXPECT_EQ(utf8(p->presetName), order[i]) << i;
    }
    presets->release();

    struct Seen {
        std::vector<AudioUnitPropertyID> ids;
        static void proc(void* s, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
            static_cast<Seen*>(s)->ids.push_back(id);
        }
    } seen;
    auto listen = u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect);
    listen(u.pi, kAudioUnitProperty_CurrentPreset, &Seen::proc, &seen);
    listen(u.pi, kAudioUnitProperty_PresentPreset, &Seen::proc, &seen);
    // Selecting a preset announces the current, then the present preset.
    ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{5, nullptr}), 0);
    EXPECT_EQ(seen.ids, (std::vector<AudioUnitPropertyID>{kAudioUnitProperty_CurrentPreset, kAudioUnitProperty_PresentPreset}));
    AUPreset present{};
    ASSERT_EQ(u.get(kAudioUnitProperty_PresentPreset, present), 0);
    EXPECT_EQ(present.presetNumber, 5);
    EXPECT_EQ(utf8(present.presetName), "Acoustic Guitar");
    present.presetName->release();
    seen.ids.clear();
    // Past the listed presets nothing is selected, though the slot exists.
    for (const SInt32 number : {SInt32(order.size()), SInt32(127), SInt32(128)}) {
        EXPECT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{number, nullptr}), -10851) << number;
        EXPECT_EQ(u.set(kAudioUnitProperty_CurrentPreset, AUPreset{number, nullptr}), -10851) << number;
    }
    EXPECT_TRUE(seen.ids.empty());

    // A restored state announces the current, then the present preset.
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(u.get(kAudioUnitProperty_ClassInfo, state), 0);
    seen.ids.clear();
    ASSERT_EQ(u.set(kAudioUnitProperty_ClassInfo, state), 0);
    state->release();
    ASSERT_GE(seen.ids.size(), 2u);
    EXPECT_EQ(seen.ids[0], kAudioUnitProperty_CurrentPreset);
    EXPECT_EQ(seen.ids[1], kAudioUnitProperty_PresentPreset);
}

TEST(AudioUnitProduct, ClassInfoCarriesTheHostChunkIntoAFreshInstance) {
    Unit a;
    ASSERT_EQ(a.openStatus, noErr);
    // A preset far from the defaults, selected as a host does.
    ASSERT_EQ(a.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr}), 0);
    Unit fresh;
    int differing = 0;
    for (AudioUnitParameterID id = 0; id < 18; ++id) {
        float va = 0.f, vf = 0.f;
        a.param(id, va);
        fresh.param(id, vf);
        differing += va != vf;
    }
    EXPECT_GE(differing, 5);
    fresh.close();

    CFPropertyListRef state = nullptr;
    ASSERT_EQ(a.get(kAudioUnitProperty_ClassInfo, state), 0);
    auto* dict = cfCast<CFDictionaryObject>(state);
    ASSERT_NE(dict, nullptr);
    auto* chunk = cfCast<CFDataObject>(dict->getValue("vstdata"));
    ASSERT_NE(chunk, nullptr);
    const uint8_t head[8] = {0x37, 0x24, 0x74, 0x5A, 0x01, 0x00, 0x00, 0x00};
    ASSERT_GE(chunk->length(), 8u);
    EXPECT_EQ(std::memcmp(chunk->bytes(), head, 8), 0);

    Unit b;
    ASSERT_EQ(b.openStatus, noErr);
    ASSERT_EQ(b.set(kAudioUnitProperty_ClassInfo, state), 0);
    for (AudioUnitParameterID id = 0; id < 18; ++id) {
        float va = 0.f, vb = -1.f;
        a.param(id, va);
        b.param(id, vb);
        EXPECT_NEAR(vb, va, 1e-6f) << id;
    }
    state->release();

    // Vendor property 9 hands out the preset chunk; a second request replaces the first.
    struct {
        void* data;
        int64_t size;
        uint32_t result;
    } first{}, second{};
    ASSERT_EQ(a.get(kVendor | 9, first), 0);
    ASSERT_EQ(a.get(kVendor | 9, second), 0);
    EXPECT_EQ(second.size, first.size);
    EXPECT_EQ(second.result, first.result);
}

// ---- the view ----

namespace {
// A unit of some other module: its interface address is nothing this bundle made.
OSStatus foreignGetProperty(void*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void* data, UInt32* size) {
    static int notAnInterface[64];
    void* p = notAnInterface;
    std::memcpy(data, &p, sizeof p);
    *size = sizeof p;
    return noErr;
}
AudioComponentMethod foreignLookup(SInt16 selector) {
    return selector == kAudioUnitGetPropertySelect ? reinterpret_cast<AudioComponentMethod>(&foreignGetProperty) : nullptr;
}
}  // namespace

TEST(AudioUnitView, TwoViewsGiveTwoControllersAndEitherSideTearsThemDown) {
    Bundle& b = Bundle::get();
    ASSERT_NE(b.lib, nullptr);
    ASSERT_EQ(b.startup()[0], 0);
    reinterpret_cast<void (*)()>(dlsym(b.lib, "ZTTestUseHeadlessWindows"))();
    auto hostView = reinterpret_cast<uint64_t (*)(int32_t, int32_t)>(dlsym(b.lib, "ZTTestCreateHostView"));
    auto windows = reinterpret_cast<uint32_t (*)()>(dlsym(b.lib, "ZTTestOpenWindows"));
    auto controllers = reinterpret_cast<uint32_t (*)(const void*)>(dlsym(b.lib, "ZTTestEditorControllers"));
    auto lookup = reinterpret_cast<AUCocoaViewFactoryLookup>(dlsym(b.lib, kAUCocoaViewFactoryLookupSymbol));
    ASSERT_TRUE(hostView && windows && controllers && lookup);

    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    AudioUnitCocoaViewInfo where{};
    ASSERT_EQ(u.get(kAudioUnitProperty_CocoaUI, where), 0);
    CFStringRef className = where.mCocoaAUViewClass[0];
    EXPECT_EQ(utf8(className), "ZTMirelDynamicsAUCocoaViewFactory");
    CFStringRef path = where.mCocoaAUViewBundleLocation->copyFileSystemPath(eCFURLPOSIXPathStyle);
    EXPECT_NE(utf8(path).find("MirelDynamicsTest.component"), std::string::npos) << utf8(path);
    path->release();
    where.mCocoaAUViewBundleLocation->release();

    const AUCocoaViewFactoryClass* cls = lookup(utf8(className).c_str());
    className->release();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(lookup("NSObject"), nullptr);
    EXPECT_EQ(cls->interfaceVersion(), 0u);
    EXPECT_STREQ(cls->description(), "Mirel Dynamics View (Cocoa)");

    void* iface = nullptr;
    ASSERT_EQ(u.get(fourCC("ZTIO"), iface), 0);
    const uint64_t host1 = hostView(800, 600), host2 = hostView(800, 600);
    const uint32_t hostWindows = windows();
    void* view1 = cls->uiViewForAudioUnit(u.pi, host1);
    void* view2 = cls->uiViewForAudioUnit(u.pi, host2);
    ASSERT_NE(view1, nullptr);
    ASSERT_NE(view2, nullptr);
    EXPECT_NE(view1, view2);
    EXPECT_EQ(controllers(iface), 2u);
    EXPECT_EQ(windows(), hostWindows + 2);

    // The host reads a view's size and has it draw itself into a bitmap of that size only (the
    // newest view holds the instance's live editor).
    int32_t width = 0, height = 0;
    ASSERT_TRUE(cls->viewSize(view2, &width, &height));
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xDEADBEEF);
    ASSERT_TRUE(cls->cacheDisplay(view2, pixels.data(), width, height));
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels[0]), std::ptrdiff_t(pixels.size()));  // not one colour
    EXPECT_FALSE(cls->cacheDisplay(view2, pixels.data(), width + 1, height));
    EXPECT_FALSE(cls->cacheDisplay(view2, nullptr, width, height));

    // Closing a view leaves the list; the instance tears down the rest when it goes.
    cls->releaseView(view1);
    EXPECT_EQ(controllers(iface), 1u);
    EXPECT_EQ(windows(), hostWindows + 1);
    u.close();
    EXPECT_EQ(windows(), hostWindows);

    // Another module's unit gets no view, whatever address it names.
    AudioComponentPlugInInterface foreign{nullptr, nullptr, &foreignLookup, nullptr};
    Unit live;
    ASSERT_EQ(live.openStatus, noErr);
    EXPECT_EQ(cls->uiViewForAudioUnit(&foreign, hostView(100, 100)), nullptr);
    EXPECT_EQ(cls->uiViewForAudioUnit(live.pi, 0), nullptr);  // no host view to make it in
}

// ---- what a host relies on ----

namespace {

std::vector<float> parameters(const Unit& u) {
    std::vector<float> v(18, -1.f);
    for (AudioUnitParameterID id = 0; id < 18; ++id) u.param(id, v[id]);
    return v;
}

std::pair<SInt32, std::string> presentPreset(const Unit& u) {
    AUPreset p{};
    u.get(kAudioUnitProperty_PresentPreset, p);
    std::pair<SInt32, std::string> out{p.presetNumber, utf8(p.presetName)};
    if (p.presetName) p.presetName->release();
    return out;
}

// A separate copy of a saved state, as a host keeps it.
CFDictionaryObject* copyOf(CFPropertyListRef state) {
    std::string xml;
    if (!writeXmlPropertyList(state, xml)) return nullptr;
    return cfCast<CFDictionaryObject>(createFromPropertyListBytes(xml));
}

// The second instance at the first factory preset, the first at a preset far from it: a record
// that half loads shows in the parameters or in the present preset.
struct TwoUnits {
    Unit a, b;
    CFPropertyListRef state = nullptr;
    TwoUnits() {
        a.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr});
        b.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr});
        a.get(kAudioUnitProperty_ClassInfo, state);
    }
    ~TwoUnits() {
        if (state) state->release();
    }
};

}  // namespace

// The value a host sets is the parameter's value at once, on a running unit too: read back
// before any render, and in the class information saved right after. The placeholder keeps its
// default whatever is set.
TEST(AudioUnitHostContract, SetParametersReadBackAtOnceAndTravelInTheClassInfoSavedNext) {
    Unit a;
    ASSERT_EQ(a.openStatus, noErr);
    ASSERT_EQ(a.method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(a.pi), noErr);
    const struct {
        AudioUnitParameterID id;
        float value, readBack;
    } sets[] = {{1, 0.25f, 0.25f}, {2, 0.5f, 0.5f}, {5, 1.f, 1.f}, {17, 0.875f, 0.875f}, {10, 1.f, 0.f}};
    for (const auto& s : sets) {
        float v = -1.f;
        ASSERT_EQ(a.setParam(s.id, s.value), noErr);
        ASSERT_EQ(a.param(s.id, v), noErr);
        EXPECT_EQ(v, s.readBack) << s.id;
    }
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(a.get(kAudioUnitProperty_ClassInfo, state), 0);
    Unit b;
    ASSERT_EQ(b.set(kAudioUnitProperty_ClassInfo, state), 0);
    state->release();
    EXPECT_EQ(parameters(b), parameters(a));
    float v = -1.f;
    b.param(1, v);
    EXPECT_EQ(v, 0.25f);
}

// Class information of another component or format version is refused, and nothing changes:
// neither the parameters nor the present preset.
TEST(AudioUnitHostContract, ClassInfoOfAnotherUnitIsRefusedAndChangesNothing) {
    TwoUnits u;
    ASSERT_NE(u.state, nullptr);
    const std::vector<float> before = parameters(u.b);
    const auto preset = presentPreset(u.b);
    ASSERT_NE(before, parameters(u.a));
    const struct {
        const char* key;
        int64_t value;
    } foreign[] = {{"type", SInt32(fourCC("aumf"))},
                   {"subtype", SInt32(fourCC("Zt$6"))},
                   {"manufacturer", SInt32(fourCC("-ZU-"))},
                   {"version", 1}};
    for (const auto& f : foreign) {
        SCOPED_TRACE(f.key);
        CFDictionaryObject* other = copyOf(u.state);
        ASSERT_NE(other, nullptr);
        CFNumberRef n = CFNumberObject::createInteger(f.value);
        other->setValue(f.key, n);
        n->release();
        EXPECT_EQ(u.b.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(other)), kAudioUnitErr_InvalidPropertyValue);
        other->release();
        EXPECT_EQ(parameters(u.b), before);
        EXPECT_EQ(presentPreset(u.b), preset);
    }
    // The record as this unit wrote it is taken.
    ASSERT_EQ(u.b.set(kAudioUnitProperty_ClassInfo, u.state), 0);
    EXPECT_EQ(parameters(u.b), parameters(u.a));
}

// A host chunk cut short or with a byte of its framing changed does not load: the class
// information is refused and nothing changes, the present preset included.
TEST(AudioUnitHostContract, TruncatedOrAlteredClassInfoIsRefusedAndChangesNothing) {
    TwoUnits u;
    ASSERT_NE(u.state, nullptr);
    auto* dict = cfCast<CFDictionaryObject>(u.state);
    auto* chunk = cfCast<CFDataObject>(dict->getValue("vstdata"));
    ASSERT_NE(chunk, nullptr);
    const std::vector<uint8_t> valid(chunk->bytes(), chunk->bytes() + chunk->length());
    const size_t n = valid.size();
    ASSERT_GT(n, 64u);
    const std::vector<float> before = parameters(u.b);
    const auto preset = presentPreset(u.b);
    ASSERT_NE(before, parameters(u.a));

    struct Case {
        const char* what;
        size_t length;     // the record cut to this length
        size_t at;         // or this byte changed
        uint8_t value;
    };
    constexpr size_t kNone = ~size_t(0);
    const Case cases[] = {
        {"one byte", 1, kNone, 0},
        {"the magic only", 4, kNone, 0},
        {"magic and version", 8, kNone, 0},
        {"without the payload", 12, kNone, 0},
        {"half", n / 2, kNone, 0},
        {"all but two bytes", n - 2, kNone, 0},
        {"all but the last byte", n - 1, kNone, 0},
        {"magic, first byte", n, 0, 0x38},
        {"magic, last byte", n, 3, 0x5B},
        {"chunk version 2", n, 4, 0x02},
        {"chunk version 0", n, 4, 0x00},
        {"payload version 0", n, 8, 0x00},
        {"sound container's magic", n, 24, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(valid.begin(), valid.begin() + std::ptrdiff_t(c.length));
        if (c.at != kNone) bytes[c.at] = c.value;
        ASSERT_NE(bytes, valid);
        CFDictionaryObject* record = copyOf(u.state);
        ASSERT_NE(record, nullptr);
        CFDataRef data = CFDataObject::create(bytes.data(), bytes.size());
        record->setValue("vstdata", data);
        data->release();
        EXPECT_EQ(u.b.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record)), kAudioUnitErr_InvalidPropertyValue);
        record->release();
        EXPECT_EQ(parameters(u.b), before);
        EXPECT_EQ(presentPreset(u.b), preset);
    }
}

namespace {

// What a refused record must leave alone, and what a unit's own record must give back: the
// parameters, the present preset and the host chunk the unit saves.
struct UnitState {
    std::vector<float> parameters;
    std::pair<SInt32, std::string> preset;
    std::vector<uint8_t> chunk;
    bool operator==(const UnitState&) const = default;

    static UnitState of(const Unit& u) {
        UnitState s{::parameters(u), presentPreset(u), {}};
        CFPropertyListRef state = nullptr;
        if (u.get(kAudioUnitProperty_ClassInfo, state) != noErr || !state) return s;
        if (auto* d = cfCast<CFDictionaryObject>(state))
            if (auto* c = cfCast<CFDataObject>(d->getValue("vstdata"))) s.chunk.assign(c->bytes(), c->bytes() + c->length());
        state->release();
        return s;
    }
};

// A copy of the record with one value replaced (null: removed).
OSStatus restoreWith(const Unit& u, CFPropertyListRef state, const char* key, CFTypeRef value) {
    CFDictionaryObject* record = copyOf(state);
    if (!record) return -1;
    record->setValue(key, value);
    const OSStatus s = u.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record));
    record->release();
    return s;
}

OSStatus restoreWithBytes(const Unit& u, CFPropertyListRef state, const char* key, const std::vector<uint8_t>& bytes) {
    CFDataRef data = CFDataObject::create(bytes.data(), bytes.size());
    const OSStatus s = restoreWith(u, state, key, data);
    data->release();
    return s;
}


}  // namespace

// Each byte of a saved record's host chunk changed in turn (every bit flipped) and restored: a
// refused record leaves the unit as it was, present preset included; after a taken one the
// unit's own record restores and saves back byte for byte. Damage just before the preset's
// sound information once left the parameters of a refused record applied.
TEST(AudioUnitHostContract, EveryChangedByteOfTheSavedRecordIsRefusedWholeOrLeavesNothingBehind) {
    TwoUnits u;
    ASSERT_NE(u.state, nullptr);
    auto* chunk = cfCast<CFDataObject>(cfCast<CFDictionaryObject>(u.state)->getValue("vstdata"));
    ASSERT_NE(chunk, nullptr);
    const std::vector<uint8_t> valid(chunk->bytes(), chunk->bytes() + chunk->length());
    CFPropertyListRef own = nullptr;
    ASSERT_EQ(u.b.get(kAudioUnitProperty_ClassInfo, own), 0);
    const UnitState before = UnitState::of(u.b);
    ASSERT_NE(before.parameters, parameters(u.a));
    size_t refused = 0, taken = 0;
    std::string fault;
    for (size_t at = 0; at < valid.size() && fault.empty(); ++at) {
        std::vector<uint8_t> bytes = valid;
        bytes[at] ^= 0xFF;
        const std::string where = "byte " + std::to_string(at) + " of " + std::to_string(valid.size());
        const OSStatus s = restoreWithBytes(u.b, u.state, "vstdata", bytes);
        if (s != noErr) {
            ++refused;
            if (s != kAudioUnitErr_InvalidPropertyValue) fault = where + ": status " + std::to_string(s);
            else if (!(UnitState::of(u.b) == before)) fault = where + ": refused, but the unit changed";
            continue;
        }
        ++taken;
        if (u.b.set(kAudioUnitProperty_ClassInfo, own) != noErr) fault = where + ": taken, then the own record is refused";
        else if (!(UnitState::of(u.b) == before)) fault = where + ": taken, then the own record gives another state";
    }
    own->release();
    EXPECT_EQ(fault, "");
    EXPECT_GT(refused, 0u);
    EXPECT_GT(taken, 0u);
}

namespace {

std::vector<uint8_t> xmlOf(CFPropertyListRef record) {
    std::string xml;
    if (!record || !writeXmlPropertyList(record, xml)) return {};
    return {xml.begin(), xml.end()};
}

// The class information as a host keeps it: property-list text.
ZT::EFK::TEST::StateRoute classInfoRoute(const Unit& u) {
    return {[&u](const std::vector<uint8_t>& xml) {
                CFTypeRef record = createFromPropertyListBytes(std::string(xml.begin(), xml.end()));
                if (!record) return false;
                const OSStatus s = u.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record));
                record->release();
                return s == noErr;
            },
            [&u] {
                CFPropertyListRef state = nullptr;
                if (u.get(kAudioUnitProperty_ClassInfo, state) != noErr) return std::vector<uint8_t>();
                std::vector<uint8_t> xml = xmlOf(state);
                state->release();
                return xml;
            }};
}

// The saved record with one value replaced, as property-list text.
std::vector<uint8_t> recordWith(CFPropertyListRef state, const char* key, CFTypeRef value) {
    CFDictionaryObject* record = copyOf(state);
    if (!record) return {};
    record->setValue(key, value);
    if (value) value->release();
    std::vector<uint8_t> xml = xmlOf(record);
    record->release();
    return xml;
}

}  // namespace

// A saved record changed in each byte of its host chunk and in each of its other values: one
// that is taken saves the same record whatever state the unit held before, and saves it again
// once it was restored.
TEST(AudioUnitHostContract, AChangedClassInfoThatIsTakenSavesTheSameRecordOnEveryLoad) {
    TwoUnits u;
    ASSERT_NE(u.state, nullptr);
    auto* chunk = cfCast<CFDataObject>(cfCast<CFDictionaryObject>(u.state)->getValue("vstdata"));
    ASSERT_NE(chunk, nullptr);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> changed;
    for (auto& [what, bytes] : ZT::EFK::TEST::withEachByteChanged({chunk->bytes(), chunk->bytes() + chunk->length()}, {0xFF}))
        changed.emplace_back("vstdata " + what, recordWith(u.state, "vstdata", CFDataObject::create(bytes.data(), bytes.size())));
    const int32_t program = 2;
    const uint8_t data[] = {1, 2, 3, 4};
    const std::pair<const char*, CFTypeRef> values[] = {
        {"name", CFStringObject::createWithBytes("Other", 5, eCFEncodingUTF8)},
        {"name", CFNumberObject::createInteger(7)},
        {"name", nullptr},
        {"program num", CFDataObject::create(&program, sizeof program)},
        {"data", CFDataObject::create(data, sizeof data)},
        {"data", nullptr},
        {"version", CFNumberObject::createFloat(0.0)},
    };
    for (const auto& [key, value] : values)
        changed.emplace_back(std::string(key) + (value ? " changed" : " removed"), recordWith(u.state, key, value));
    const auto elsewhere = [&u] {
        for (AudioUnitParameterID id = 0; id < 18; ++id) u.b.setParam(id, 0.3f + 0.01f * float(id));
    };
    const ZT::EFK::TEST::Resaves r =
        ZT::EFK::TEST::loadChangedStatesTwice(classInfoRoute(u.a), classInfoRoute(u.b), elsewhere, changed);
    EXPECT_EQ(r.fault, "");
    EXPECT_GT(r.refused, 0u);
    EXPECT_GT(r.taken, 0u);
}

// The header's numbers are compared whole and must be integers; a record that loads nothing
// (no chunk under "vstdata" and no listed program) is refused. Nothing changes then.
TEST(AudioUnitHostContract, ClassInfoWithAnOffHeaderOrNothingToLoadIsRefusedAndChangesNothing) {
    TwoUnits u;
    ASSERT_NE(u.state, nullptr);
    auto* dict = cfCast<CFDictionaryObject>(u.state);
    const UnitState before = UnitState::of(u.b);
    int64_t type = 0, subtype = 0, manufacturer = 0;
    ASSERT_TRUE(cfCast<CFNumberObject>(dict->getValue("type"))->getInteger(type));
    ASSERT_TRUE(cfCast<CFNumberObject>(dict->getValue("subtype"))->getInteger(subtype));
    ASSERT_TRUE(cfCast<CFNumberObject>(dict->getValue("manufacturer"))->getInteger(manufacturer));
    constexpr int64_t k2p32 = int64_t(1) << 32;
    auto integer = [](int64_t v) -> CFTypeRef { return CFNumberObject::createInteger(v); };
    auto real = [](double v) -> CFTypeRef { return CFNumberObject::createFloat(v); };
    auto program = [](int32_t n) -> CFTypeRef { return CFDataObject::create(&n, sizeof n); };
    const struct {
        const char* what;
        const char* key;
        CFTypeRef value;  // null: the key removed
        const char* alsoRemoved;
    } cases[] = {
        {"type + 2^32", "type", integer(type + k2p32), nullptr},
        {"type - 2^32", "type", integer(type - k2p32), nullptr},
        {"subtype + 2^32", "subtype", integer(subtype + k2p32), nullptr},
        {"manufacturer - 2^32", "manufacturer", integer(manufacturer - k2p32), nullptr},
        {"version 0.9", "version", real(0.9), nullptr},
        {"version -0.5", "version", real(-0.5), nullptr},
        {"type as a fraction", "type", real(double(type) + 0.25), nullptr},
        {"no vstdata", "vstdata", nullptr, nullptr},
        {"empty vstdata", "vstdata", CFDataObject::create(nullptr, 0), nullptr},
        {"vstdata a number", "vstdata", integer(1), nullptr},
        {"vstdata a text", "vstdata", CFStringObject::createWithBytes("x", 1, eCFEncodingUTF8), nullptr},
        {"program 11 of 11", "program num", program(11), "vstdata"},
        {"program -1", "program num", program(-1), "vstdata"},
        {"program 128", "program num", program(128), "vstdata"},
        {"program number of 2 bytes", "program num", CFDataObject::create("\x01\x00", 2), "vstdata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFDictionaryObject* record = copyOf(u.state);
        ASSERT_NE(record, nullptr);
        record->setValue(c.key, c.value);
        if (c.alsoRemoved) record->setValue(c.alsoRemoved, nullptr);
        if (c.value) c.value->release();
        EXPECT_EQ(u.b.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record)), kAudioUnitErr_InvalidPropertyValue);
        record->release();
        EXPECT_TRUE(UnitState::of(u.b) == before);
    }
    // An integer version written as a real number, and a listed program without a chunk, load.
    CFTypeRef zero = real(0.0);
    EXPECT_EQ(restoreWith(u.b, u.state, "version", zero), noErr);
    zero->release();
    EXPECT_EQ(parameters(u.b), parameters(u.a));
    CFDictionaryObject* record = copyOf(u.state);
    ASSERT_NE(record, nullptr);
    record->setValue("vstdata", nullptr);
    CFTypeRef five = program(5);
    record->setValue("program num", five);
    five->release();
    EXPECT_EQ(u.b.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record)), noErr);
    record->release();
    EXPECT_EQ(presentPreset(u.b), (std::pair<SInt32, std::string>{5, "Acoustic Guitar"}));
}

// A host sets a parameter, then selects a preset or restores a state, then renders: the load's
// values hold after the render, on a running unit and on one initialised only afterwards. A
// change made after the load still arrives.
TEST(AudioUnitHostContract, ALoadWinsOverParameterChangesMadeBeforeIt) {
    Unit other;
    ASSERT_EQ(other.openStatus, noErr);
    ASSERT_EQ(other.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr}), noErr);
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(other.get(kAudioUnitProperty_ClassInfo, state), noErr);
    const std::vector<float> restored = parameters(other);
    const struct {
        const char* what;
        bool initialisedFirst;
        bool restore;  // else preset 5 selected
    } orders[] = {{"preset on a running unit", true, false},
                  {"state on a running unit", true, true},
                  {"preset, then initialised", false, false},
                  {"state, then initialised", false, true}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        Unit u;
        ASSERT_EQ(u.openStatus, noErr);
        ASSERT_TRUE(Renderer::prepare(u));
        if (o.initialisedFirst) {
            ASSERT_EQ(Renderer::initialize(u), noErr);
        }
        ASSERT_EQ(u.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr}), noErr);
        ASSERT_EQ(u.setParam(1, 0.05f), noErr);
        const OSStatus load = o.restore ? u.set(kAudioUnitProperty_ClassInfo, state)
                                        : u.set(kAudioUnitProperty_PresentPreset, AUPreset{5, nullptr});
        ASSERT_EQ(load, noErr);
        const std::vector<float> loaded = parameters(u);
        ASSERT_NE(loaded[1], 0.05f);
        if (o.restore) {
            EXPECT_EQ(loaded, restored);
        }
        if (!o.initialisedFirst) {
            ASSERT_EQ(Renderer::initialize(u), noErr);
        }
        ASSERT_EQ(Renderer::render(u), noErr);
        EXPECT_EQ(parameters(u), loaded);
        ASSERT_EQ(u.setParam(1, 0.25f), noErr);
        ASSERT_EQ(Renderer::render(u), noErr);
        float v = -1.f;
        u.param(1, v);
        EXPECT_EQ(v, 0.25f);
    }
    state->release();
}

namespace {

std::vector<std::string> factoryPresetNames(const Unit& u) {
    std::vector<std::string> names;
    CFArrayRef presets = nullptr;
    if (u.get(kAudioUnitProperty_FactoryPresets, presets) != noErr || !presets) return names;
    for (size_t i = 0; i < presets->count(); ++i) names.push_back(utf8(static_cast<const AUPreset*>(presets->valueAt(i))->presetName));
    presets->release();
    return names;
}

struct PresetListNotices {
    int count = 0;
    static void proc(void* s, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
        ++static_cast<PresetListNotices*>(s)->count;
    }
    void listenTo(const Unit& u) {
        u.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect)(
            u.pi, kAudioUnitProperty_FactoryPresets, &proc, this);
    }
};

// In a process of its own, with a copy of the factory presets: one preset file goes while two
// units run. Selecting it fails and changes nothing; the unit tells its host the list changed,
// and a number from the list a host was given before never selects another preset unannounced.
// Exits 0 when all holds, else prints the fault.
int selectAFactoryPresetWhoseFileHasGone() {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("mireldynamics_presets_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::copy(ZT_SYSTEM_DATA_DIR_BUILD, data, fs::copy_options::recursive);
    Bundle::s_sSystemDataDir = data.string();
    std::string fault;
    {
        Unit a, b;
        PresetListNotices toldA, toldB;
        toldA.listenTo(a);
        toldB.listenTo(b);
        a.set(kAudioUnitProperty_PresentPreset, AUPreset{2, nullptr});
        b.set(kAudioUnitProperty_PresentPreset, AUPreset{1, nullptr});
        const std::vector<std::string> given = factoryPresetNames(a);
        const fs::path folder = data / "Velmora Audioworks" / "Mirel Dynamics FX";
        std::error_code ec;
        fs::rename(folder / "Acoustic Guitar.ztfx", folder / "Acoustic Guitar.old", ec);
        const UnitState beforeA = UnitState::of(a), beforeB = UnitState::of(b);
        const int toldBBefore = toldB.count;
        if (given.size() != 11 || given[5] != "Acoustic Guitar" || ec) {
            fault = "the copied factory presets are not the product's";
        } else if (const OSStatus s = a.set(kAudioUnitProperty_PresentPreset, AUPreset{5, nullptr});
                   s != kAudioUnitErr_InvalidPropertyValue) {
            fault = "the preset whose file has gone is selected with status " + std::to_string(s);
        } else if (!(UnitState::of(a) == beforeA)) {
            fault = "the refused selection changed the unit";
        } else if (toldA.count == 0) {
            fault = "the host is not told that the list changed";
        } else if (const std::vector<std::string> now = factoryPresetNames(a); now.size() != 10 || now[5] != given[6]) {
            fault = "the list the host reads next does not drop the preset";
        } else {
            // The other unit's host holds the old list: its number 6 ("Electric Bass") is
            // either refused with the news, or the host heard of the change before it picked.
            const OSStatus s = b.set(kAudioUnitProperty_PresentPreset, AUPreset{6, nullptr});
            if (s == noErr && toldBBefore == toldB.count) fault = "the other unit selects by a stale number unannounced";
            else if (s != noErr && !(UnitState::of(b) == beforeB)) fault = "the other unit's refused selection changed it";
            else if (s != noErr && toldB.count == toldBBefore) fault = "the other unit refuses without telling its host";
            else if (b.set(kAudioUnitProperty_PresentPreset, AUPreset{6, nullptr}) != noErr ||
                     presentPreset(b).second != factoryPresetNames(b)[6])
                fault = "after the news the other unit does not select the listed preset";
        }
    }
    fs::remove_all(data);
    if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
    return fault.empty() ? 0 : 1;
}

}  // namespace

TEST(AudioUnitHostContract, AFactoryPresetWhoseFileHasGoneIsRefusedAndTheHostIsToldTheListChanged) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(selectAFactoryPresetWhoseFileHasGone()), testing::ExitedWithCode(0), "");
}

namespace {

CFTypeRef programNumber(int32_t n) { return CFDataObject::create(&n, sizeof n); }

// The record with its host chunk under "data" (as older records keep it) and the given "program
// num" (null: none).
CFDictionaryObject* recordWithChunkUnderData(CFPropertyListRef state, CFTypeRef number) {
    CFDictionaryObject* record = copyOf(state);
    if (!record) return nullptr;
    record->setValue("data", record->getValue("vstdata"));
    record->setValue("vstdata", nullptr);
    record->setValue("program num", number);
    if (number) number->release();
    return record;
}

OSStatus restore(const Unit& u, CFDictionaryObject* record) {
    if (!record) return -1;
    const OSStatus s = u.set(kAudioUnitProperty_ClassInfo, CFPropertyListRef(record));
    record->release();
    return s;
}

// In a process of its own, with a copy of the factory presets: a state saved on "Kick" (number
// 9) is restored after an earlier preset's file went (Kick is number 8 then), and after Kick's
// own file went (no listed preset holds it then: a user preset named "Kick"). Each time the last
// unit closes, the next one starts the bundle again, which scans the presets. Exits 0 when all
// holds, else prints the fault.
int restoreAStateWhosePresetMovedOrLeftTheList() {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("mireldynamics_moved_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::copy(ZT_SYSTEM_DATA_DIR_BUILD, data, fs::copy_options::recursive);
    Bundle::s_sSystemDataDir = data.string();
    const fs::path folder = data / "Velmora Audioworks" / "Mirel Dynamics FX";
    std::string fault;
    CFPropertyListRef state = nullptr;
    std::vector<float> kick;
    std::vector<std::string> given;
    {
        Unit a;
        a.set(kAudioUnitProperty_PresentPreset, AUPreset{9, nullptr});
        given = factoryPresetNames(a);
        kick = parameters(a);
        a.get(kAudioUnitProperty_ClassInfo, state);
    }
    std::error_code ec;
    fs::rename(folder / (given.size() > 5 ? given[5] + ".ztfx" : "x"), folder / "moved.old", ec);
    using Preset = std::pair<SInt32, std::string>;
    if (given.size() != 11 || given[9] != "Kick" || !state || ec) {
        fault = "the copied factory presets are not the product's";
    } else {
        Unit b;
        b.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr});
        const std::vector<std::string> now = factoryPresetNames(b);
        if (now.size() != 10 || now[8] != "Kick") fault = "the list does not drop the preset whose file went";
        else if (b.set(kAudioUnitProperty_ClassInfo, state) != noErr) fault = "the state is refused";
        else if (presentPreset(b) != Preset{8, "Kick"}) fault = "the restored preset is not number 8, where Kick is now";
        else if (parameters(b) != kick) fault = "the restored state is not Kick's";
        else if (b.set(kAudioUnitProperty_PresentPreset, AUPreset{9, nullptr}) != noErr ||
                 presentPreset(b) != Preset{9, now[9]} || parameters(b) == kick)
            fault = "selecting number 9 does not load the preset listed there";
    }
    fs::rename(folder / "Kick.ztfx", folder / "Kick.old", ec);
    if (fault.empty() && ec) fault = "Kick's file is not there";
    if (fault.empty()) {
        Unit c;
        c.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr});
        const std::vector<std::string> now = factoryPresetNames(c);
        if (now.size() != 9 || std::count(now.begin(), now.end(), "Kick") != 0) fault = "Kick is still listed";
        else if (c.set(kAudioUnitProperty_ClassInfo, state) != noErr) fault = "the state is refused";
        else if (presentPreset(c) != Preset{-1, "Kick"}) fault = "the restored preset is not a user preset named Kick";
        else if (parameters(c) != kick) fault = "the restored state is not Kick's";
        else if (c.set(kAudioUnitProperty_PresentPreset, AUPreset{8, nullptr}) != noErr ||
                 presentPreset(c) != Preset{8, now[8]} || parameters(c) == kick)
            fault = "selecting number 8 does not load the preset listed there";
    }
    // A chunk under "data" whose program's file is found gone when it is selected: the record is
    // refused, and the unit keeps its state; its present preset follows the list, which lost the file.
    if (fault.empty()) {
        Unit d;
        d.set(kAudioUnitProperty_PresentPreset, AUPreset{6, nullptr});
        const std::vector<std::string> before = factoryPresetNames(d);
        const std::vector<float> values = parameters(d);
        fs::rename(folder / (before[2] + ".ztfx"), folder / "third.old", ec);
        const OSStatus s = restore(d, recordWithChunkUnderData(state, programNumber(2)));
        if (ec) fault = "the third preset's file is not there";
        else if (s != kAudioUnitErr_InvalidPropertyValue) fault = "a program whose file went is taken: " + std::to_string(s);
        else if (parameters(d) != values) fault = "the refused record changed the parameters";
        else if (presentPreset(d) != Preset{5, before[6]}) fault = "the present preset does not follow the list";
    }
    if (state) state->release();
    fs::remove_all(data);
    if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
    return fault.empty() ? 0 : 1;
}

}  // namespace

TEST(AudioUnitHostContract, ARestoredStateNamesTheListedPresetHoldingItOrAUserPreset) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(restoreAStateWhosePresetMovedOrLeftTheList()), testing::ExitedWithCode(0), "");
}

namespace {

// The record with its host chunk made to name the user preset `file`, a copy of the factory preset
// `name`'s file (see chunkOnUserPreset); null when the chunk does not name that preset.
CFDictionaryObject* recordOnUserPreset(CFPropertyListRef state, const std::string& name,
                                       const std::filesystem::path& file) {
    CFDictionaryObject* record = copyOf(state);
    const CFDataObject* chunk = record ? cfCast<CFDataObject>(record->getValue("vstdata")) : nullptr;
    const std::vector<uint8_t> bytes =
        chunk ? ZT::EFK::TEST::chunkOnUserPreset(std::vector<uint8_t>(chunk->bytes(), chunk->bytes() + chunk->length()),
                                                 name, file)
              : std::vector<uint8_t>();
    if (bytes.empty()) {
        if (record) record->release();
        return nullptr;
    }
    CFDataObject* data = CFDataObject::create(bytes.data(), bytes.size());
    record->setValue("vstdata", data);
    data->release();
    return record;
}

// In a process of its own, with a home of its own: a state saved on the user preset "Mine" is
// restored after the user folder was emptied. The unit lists the factory presets, its present
// preset is a user preset named "Mine" with the state's values, and factory preset 1 is selected
// by its number. Each time the last unit closes, the next one starts the bundle again, which
// scans the presets. Exits 0 when all holds, else prints the fault.
int restoreAStateWhoseUserPresetIsGone() {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("mireldynamics_gone_" + std::to_string(::getpid()));
    Bundle::s_sHome = home.string();
    fs::remove_all(home);
    const fs::path factory = fs::path(ZT_SYSTEM_DATA_DIR_BUILD) / "Velmora Audioworks" / "Mirel Dynamics FX";
    const fs::path user = home / "Documents" / "Velmora Audioworks" / "Mirel Dynamics";
    fs::create_directories(user);
    using Preset = std::pair<SInt32, std::string>;
    std::string fault;
    std::vector<std::string> names;
    std::vector<float> three, one;
    CFPropertyListRef onThree = nullptr, onMine = nullptr;
    {
        Unit a;
        names = factoryPresetNames(a);
        a.set(kAudioUnitProperty_PresentPreset, AUPreset{1, nullptr});
        one = parameters(a);
        a.set(kAudioUnitProperty_PresentPreset, AUPreset{3, nullptr});
        three = parameters(a);
        a.get(kAudioUnitProperty_ClassInfo, onThree);
    }
    std::error_code ec;
    if (names.size() < 4 || !onThree || three == one) fault = "the factory presets are not the product's";
    else fs::copy_file(factory / (names[3] + ".ztfx"), user / "Mine.ztfx", ec);
    if (fault.empty() && ec) fault = "the user preset cannot be written";
    if (fault.empty()) {
        Unit b;
        if (restore(b, recordOnUserPreset(onThree, names[3], user / "Mine.ztfx")) != noErr)
            fault = "the state on the user preset is refused";
        else if (presentPreset(b) != Preset{0, "Mine"} || factoryPresetNames(b) != std::vector<std::string>{"Mine"})
            fault = "the state is not on the listed user preset";
        else
            b.get(kAudioUnitProperty_ClassInfo, onMine);
    }
    fs::remove(user / "Mine.ztfx", ec);
    if (fault.empty()) {
        Unit c;
        c.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr});
        if (!onMine || c.set(kAudioUnitProperty_ClassInfo, onMine) != noErr) fault = "the state is refused";
        else if (factoryPresetNames(c) != names) fault = "the unit does not list the factory presets";
        else if (presentPreset(c) != Preset{-1, "Mine"}) fault = "the present preset is not a user preset named Mine";
        else if (parameters(c) != three) fault = "the restored state is not the session's";
        else if (c.set(kAudioUnitProperty_PresentPreset, AUPreset{1, nullptr}) != noErr ||
                 presentPreset(c) != Preset{1, names[1]} || parameters(c) != one)
            fault = "selecting number 1 does not load factory preset 1";
    }
    if (onThree) onThree->release();
    if (onMine) onMine->release();
    fs::remove_all(home);
    if (!fault.empty()) std::fprintf(stderr, "FAULT %s\n", fault.c_str());
    return fault.empty() ? 0 : 1;
}

}  // namespace

TEST(AudioUnitHostContract, AStateWhoseUserPresetIsGoneListsTheFactoryPresets) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(restoreAStateWhoseUserPresetIsGone()), testing::ExitedWithCode(0), "");
}

// A program number beside a chunk under "data" is checked before either is applied and selected
// after the chunk; an out-of-range number refuses the record whole. Beside the host chunk
// ("vstdata") the number is not read.
TEST(AudioUnitHostContract, AProgramNumberBesideAChunkUnderDataIsSelectedAfterIt) {
    TwoUnits u;
    ASSERT_NE(u.state, nullptr);
    Unit five;
    ASSERT_EQ(five.set(kAudioUnitProperty_PresentPreset, AUPreset{5, nullptr}), noErr);
    const std::vector<float> fiveValues = parameters(five);
    const std::vector<float> threeValues = parameters(u.a);
    ASSERT_NE(fiveValues, threeValues);

    const UnitState before = UnitState::of(u.b);
    const struct {
        const char* what;
        CFTypeRef number;
    } refused[] = {
        {"program 11 of 11", programNumber(11)},
        {"program 128", programNumber(128)},
        {"program -1", programNumber(-1)},
        {"program INT32_MIN", programNumber(INT32_MIN)},
        {"program number of 2 bytes", CFDataObject::create("\x01\x00", 2)},
        {"program number as a number", CFNumberObject::createInteger(5)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(restore(u.b, recordWithChunkUnderData(u.state, c.number)), kAudioUnitErr_InvalidPropertyValue);
        EXPECT_TRUE(UnitState::of(u.b) == before);
    }

    // The chunk alone under "data" restores it.
    ASSERT_EQ(restore(u.b, recordWithChunkUnderData(u.state, nullptr)), noErr);
    EXPECT_EQ(parameters(u.b), threeValues);
    EXPECT_EQ(presentPreset(u.b).first, 3);
    // With program 5 the program follows the chunk.
    ASSERT_EQ(u.b.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr}), noErr);
    ASSERT_EQ(restore(u.b, recordWithChunkUnderData(u.state, programNumber(5))), noErr);
    EXPECT_EQ(presentPreset(u.b), (std::pair<SInt32, std::string>{5, "Acoustic Guitar"}));
    EXPECT_EQ(parameters(u.b), fiveValues);
    // The chunk's program given again keeps the chunk's state, changes included.
    ASSERT_EQ(u.a.setParam(1, 0.125f), noErr);
    CFPropertyListRef changed = nullptr;
    ASSERT_EQ(u.a.get(kAudioUnitProperty_ClassInfo, changed), noErr);
    ASSERT_EQ(restore(u.b, recordWithChunkUnderData(changed, programNumber(3))), noErr);
    EXPECT_EQ(parameters(u.b), parameters(u.a));
    EXPECT_EQ(presentPreset(u.b).first, 3);

    // Beside the host chunk any number is left unread.
    for (int32_t n : {5, 128, -1}) {
        SCOPED_TRACE(n);
        ASSERT_EQ(u.b.set(kAudioUnitProperty_PresentPreset, AUPreset{0, nullptr}), noErr);
        CFDictionaryObject* record = copyOf(changed);
        ASSERT_NE(record, nullptr);
        CFTypeRef number = programNumber(n);
        record->setValue("program num", number);
        number->release();
        EXPECT_EQ(restore(u.b, record), noErr);
        EXPECT_EQ(parameters(u.b), parameters(u.a));
        EXPECT_EQ(presentPreset(u.b).first, 3);
    }
    changed->release();
}

// A host that sends the format a bus already has, to an initialised unit, gets success; a
// different format still needs the unit uninitialised.
TEST(AudioUnitHostContract, TheSameFormatSetAgainOnAnInitialisedUnitSucceeds) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
        ASSERT_EQ(setFormat(u, scope, 0, 48000.0), noErr);
    ASSERT_EQ(setFormat(u, kAudioUnitScope_Input, 1, 48000.0), noErr);
    ASSERT_EQ(u.method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(u.pi), noErr);
    EXPECT_EQ(setFormat(u, kAudioUnitScope_Input, 0, 48000.0), noErr);
    EXPECT_EQ(setFormat(u, kAudioUnitScope_Input, 1, 48000.0), noErr);
    EXPECT_EQ(setFormat(u, kAudioUnitScope_Output, 0, 48000.0), noErr);
    EXPECT_EQ(setFormat(u, kAudioUnitScope_Output, 0, 44100.0), kAudioUnitErr_PropertyNotWritable);
}

// Each instance enables its live-mode trace group, yet the host's gets and sets of the property
// write nothing: their lines print under the interface's group, which nothing enables.
TEST(AudioUnitHostContract, LiveModePropertyWritesNothingToStandardError) {
    Unit u;
    ASSERT_EQ(u.openStatus, noErr);
    const std::string text = stderrOf([&] {
        EXPECT_EQ(u.set(101110, UInt32(1)), 0);
        UInt32 live = 0;
        EXPECT_EQ(u.get(101110, live), 0);
        EXPECT_EQ(live, 1u);
    });
    EXPECT_EQ(text, "");
}
