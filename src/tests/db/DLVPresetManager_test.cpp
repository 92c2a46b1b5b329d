// The exchange-format preset manager: its MessagePack host chunk (keys, round trip, refusals
// that change nothing), the compare slots, "vared" files written and read, the host's bare
// preset chunk and the controller maps sent to the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DLVFile_DLV.h"
#include "DLVKeys_DLV.h"
#include "DLVPresetManager_EFK.h"
#include "DLVReader_DLV.h"
#include "DLVWriter_DLV.h"
#include "FileTypeManager_GP.h"
#include "Init_EFK.h"
#include "Message_GP.h"
#include "PresetManagerTestSupport.h"

using ZT::EFK::DB::DLVPresetManager;
using ZT::EFK::DB::Preset;
using ZT::EFK::DB::TEST::Bytes;
using ZT::EFK::DB::TEST::ReadStream;
using ZT::EFK::DB::TEST::WriteStream;
using msgpackStorage::Array;
using msgpackStorage::Map;
using msgpackStorage::Value;

namespace {

// The signature the test product is configured with. writeFile stamps it into files as their
// magic, and a file carrying another value, such as 0x41424344 below, is refused by load.
constexpr uint32_t kSignature = 0x5A742438;

// Stands in for the host side and keeps a copy of each controller maps payload, so a test can
// count the notifications and compare their bytes after the call has returned. Other notification
// ids are answered with true and not recorded.
class MapsInterface : public ZT::EFK::TEST::RecordingInterface {
public:
    bool notifyMicroHVXHost(uint32_t id, void* data, uint64_t size) override {
        if (id == DLVPresetManager::kControllerMapsNotification)
            sent.emplace_back(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        return true;
    }
    std::vector<Bytes> sent;
};

struct Instance : ZT::EFK::DB::TEST::PresetManagerInstance<MapsInterface, DLVPresetManager> {
    // Takes the component's state in the preset file form, the same form the tests expect under
    // "component" in the host chunk and in the bare preset chunk. The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    Value componentState() {
        Value v;
        EXPECT_TRUE(comp.save(v, ZT::EFK::eChunkPresetFile));
        return v;
    }
};

// Serialises through the same stream helper for hand-made chunks and for expected values, so
// comparing two encodings compares the exact bytes and not just equal contents.
Bytes encode(const Value& v) {
    Bytes b;
    ZT::EFK::DB::stream_helpers::writeToRaw(v, b);
    return b;
}

Map decodeMap(const Bytes& b) {
    Map m;
    EXPECT_TRUE(msgpackStorage::read(reinterpret_cast<const char*>(b.data()), b.size(), m));
    return m;
}

const Value& at(const Map& m, const char* key) { return m.at(Value(key)); }

// Builds the map the host chunk holds for one slot. The stored name is fixed and matches none of
// the file names used here, so a test can tell whether a name came from the chunk or from the
// file's stem.
Value presetState(const Value& component, const std::string& filename, bool changed = true) {
    return Map{{Value("component"), component},
               {Value("is_changed"), Value(changed)},
               {Value("preset_info"), Map{{Value("filename"), Value(filename)},
                                           {Value("is_factory"), Value(false)},
                                           {Value("name"), Value("Stored Name")}}}};
}

// Makes maps with one page and one assignment. Giving each test its own page name makes the result
// differ from an instance's empty default, so a lost or replaced map shows up in a comparison.
dlvf::ControllerMaps someMaps(const char* page) {
    dlvf::ControllerMaps maps;
    EXPECT_TRUE(maps.fromVariant(Map{{Value(page), Map{{Value("knob1"), Value("GAIN")}}}}));
    return maps;
}

// The framework's settings of an exchange-format product, a temporary folder for files and
// message boxes caught instead of shown.
class DLVPresetManagerTest : public ZT::EFK::DB::TEST::PresetFilesTest {
protected:
    DLVPresetManagerTest() : PresetFilesTest("dlv_preset_manager_") {}
    void SetUp() override {
        ZT::EFK::Lib::Config config;
        config.productName = "Mirel Test";
        config.systemProductName = "Mirel Test FX";
        config.vendor = "Test Vendor";
        config.appSignature = kSignature;
        config.presetFormat = ZT::EFK::Lib::kPresetFormatVARED;
        // The file type manager is shared by the whole process. The fixture starts it only when
        // nobody has done so yet and remembers that, so TearDown shuts down only what this fixture
        // started.
        m_bOwnFileTypes = !ZT::GP::FileTypeManager::isInitialized();
        if (m_bOwnFileTypes) ZT::GP::FileTypeManager::init();
        // A fatal failure here makes gtest skip the test body but still run TearDown, which is why
        // the ownership flag is set before this point.
        ASSERT_TRUE(ZT::EFK::Lib::init(config));
        PresetFilesTest::SetUp();
    }
    void TearDown() override {
        // Tears down in the reverse order of SetUp: the file fixture first, then the library, and
        // the file types last.
        PresetFilesTest::TearDown();
        ZT::EFK::Lib::deInit();
        if (m_bOwnFileTypes) ZT::GP::FileTypeManager::deInit();
    }
    // A preset-exchange file as another writer makes it.
    void writeFile(const std::string& path, const Value& state, uint32_t magic, const dlvf::ControllerMaps* maps) {
        // Builds the file directly with the format's own writer instead of the manager's save, so
        // load is tested against contents that save might not produce: a foreign magic, a state
        // the component refuses, or controller maps of the test's choice.
        dlvf::DLVFile f;
        f.setVSTMagic(magic);
        f.setPluginData(encode(state));
        // A null pointer leaves the file object's maps as they were constructed.
        if (maps) f.getControllerMaps() = *maps;
        // On failure this returns from the helper only, not from the calling test, which then goes
        // on to its own load checks.
        ASSERT_TRUE(dlvf::DLVWriter::v1::write(f, std::filesystem::path(path)));
    }

    bool m_bOwnFileTypes = false;
};

}  // namespace

// ---- host chunk ----

TEST_F(DLVPresetManagerTest, HostChunkIsOneMapOfStatesSlotAndControllerMaps) {
    Instance a;
    ASSERT_TRUE(a.ok);
    // Slot A gets 0.25 and slot B gets 0.75. With B selected when the chunk is taken,
    // "preset_state" must describe B, and A moves to "cached_preset_state".
    a.setGain(0.25f);
    a.pm.selectB();
    a.setGain(0.75f);
    const Bytes bytes = a.chunk();
    const Map m = decodeMap(bytes);
    // One value, written with its keys in byte order.
    EXPECT_EQ(encode(Value(m)), bytes);
    std::vector<std::string> keys;
    // Collects the keys in the map's own iteration order. The exact list also catches an
    // additional key, which looking up single entries would miss.
    for (const auto& [k, v] : m) keys.push_back(std::get<std::string>(k));
    EXPECT_EQ(keys, (std::vector<std::string>{"cached_preset_state", "controller_maps", "preset_state",
                                              "selected_preset_cache"}));
    EXPECT_EQ(at(m, "selected_preset_cache"), Value(1));
    EXPECT_EQ(at(m, "controller_maps"), Value(Map{}));
    const Map& current = std::get<Map>(at(m, "preset_state"));
    EXPECT_EQ(at(current, "component"), a.componentState());
    // The gain was edited and never saved, so the chunk records the state as changed. The loading
    // side does not take this flag over, as the round trip test shows.
    EXPECT_EQ(at(current, "is_changed"), Value(true));
    const Map& info = std::get<Map>(at(current, "preset_info"));
    // No preset was ever loaded, so the preset info holds its defaults: no file, no name and the
    // factory flag set.
    EXPECT_EQ(at(info, "filename"), Value(""));
    EXPECT_EQ(at(info, "is_factory"), Value(true));
    EXPECT_EQ(at(info, "name"), Value(""));
}

TEST_F(DLVPresetManagerTest, HostChunkRoundTripRestoresStatesSlotMapsAndClearsTheMark) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const auto maps = someMaps("page");
    const std::string path = file("Soft.vared");
    // The file stores gain 0.4 and is loaded into slot A, then slot B is set to 0.9. The chunk
    // therefore carries 0.9 as the current state, 0.4 as the cached one and slot 1 as selected.
    a.setGain(0.4f);
    writeFile(path, a.componentState(), kSignature, &maps);
    ASSERT_TRUE(a.pm.load(path));  // brings the controller maps
    a.pm.selectB();
    a.setGain(0.9f);
    ASSERT_TRUE(a.comp.isModified());

    Instance b;
    ASSERT_TRUE(b.ok);
    // A fresh instance could be unmodified anyway. Setting the mark first makes the later check
    // prove that loading the chunk clears it.
    b.comp.setModified(true);
    ASSERT_TRUE(b.load(a.chunk()));
    EXPECT_FLOAT_EQ(b.gain(), 0.9f);
    EXPECT_EQ(b.pm.getSelectedSlot(), 1u);
    EXPECT_EQ(b.pm.getControllerMaps().toVariant(), maps.toVariant());
    EXPECT_EQ(b.pm.getCachedState().componentState, a.pm.getCachedState().componentState);
    EXPECT_FALSE(b.pm.getCachedState().isChanged);
    EXPECT_FALSE(b.comp.isModified());
    EXPECT_TRUE(b.pm.getCurrentFile().empty());
    // Switching back shows that the cached state is usable and not merely stored: slot A returns
    // with the 0.4 it had in the first instance.
    EXPECT_TRUE(b.pm.selectA());
    EXPECT_FLOAT_EQ(b.gain(), 0.4f);
}

TEST_F(DLVPresetManagerTest, RestoredPresetTakesTheFileStemWhileTheFileExists) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const std::string there = file("Deep Space.vared");
    // The content is no valid preset on purpose. Only the existence of the file decides the
    // displayed name, so restoring a chunk must not depend on reading the file.
    std::ofstream(there) << "x";
    const Value state = a.componentState();
    for (const std::string& path : {there, file("Gone.vared")}) {
        SCOPED_TRACE(path);
        const Map chunk{{Value("preset_state"), presetState(state, path, true)},
                        {Value("cached_preset_state"), presetState(state, "")},
                        {Value("selected_preset_cache"), Value(0)}};
        a.comp.setModified(true);
        ASSERT_TRUE(a.load(encode(Value(chunk))));
        const Preset& p = a.pm.getCurrentPreset();
        EXPECT_EQ(p.path, path);
        // The preset record keeps the name from the chunk in both rounds. Only getPresetName looks
        // at the file: it gives "Deep Space" for the existing file and an empty string for the
        // missing one.
        EXPECT_EQ(p.name, "Stored Name");
        EXPECT_FALSE(p.factory);
        EXPECT_FALSE(p.none);
        EXPECT_EQ(p.index, 0u);
        EXPECT_EQ(p.uuid, ZT::SOUND::ItemUuid(0u));
        EXPECT_EQ(a.pm.getPresetName(), path == there ? "Deep Space" : "");
        EXPECT_FALSE(a.comp.isModified());  // a stored changed flag is not taken over
    }
}

TEST_F(DLVPresetManagerTest, RefusedHostChunksChangeNothing) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.9f);
    const Value good = presetState(a.componentState(), "");
    const Value rejected = presetState(Value(Map{}), "");  // no "parameters": the component refuses it
    // Builds a chunk that is valid except for the part under test. A nil selected value leaves out
    // the slot key altogether, and a null maps pointer leaves out the controller maps, which are
    // optional.
    auto chunk = [&](Value current, Value cached, Value selected, const Value* maps) {
        Map m{{Value("preset_state"), current}, {Value("cached_preset_state"), cached}};
        if (selected.index() != Value::eNil) m[Value("selected_preset_cache")] = selected;
        if (maps) m[Value("controller_maps")] = *maps;
        return encode(Value(m));
    };
    const Value badMaps = Map{{Value(7), Value("x")}};
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"not a map", encode(Value(Array{Value(1)}))},
        {"no bytes", Bytes{}},
        {"not MessagePack", Bytes{0xC1}},
        {"no preset_state", encode(Value(Map{{Value("cached_preset_state"), good}, {Value("selected_preset_cache"), Value(0)}}))},
        {"no cached_preset_state", encode(Value(Map{{Value("preset_state"), good}, {Value("selected_preset_cache"), Value(0)}}))},
        {"no selected_preset_cache", chunk(good, good, msgpackStorage::NilType{}, nullptr)},
        {"selected_preset_cache a boolean", chunk(good, good, Value(true), nullptr)},
        {"selected_preset_cache a string", chunk(good, good, Value("1"), nullptr)},
        {"selected_preset_cache out of range", chunk(good, good, Value(2), nullptr)},
        {"preset_info missing its name", chunk(Map{{Value("component"), Value(Map{})}, {Value("is_changed"), Value(false)},
                                                   {Value("preset_info"), Map{{Value("filename"), Value("")},
                                                                              {Value("is_factory"), Value(false)}}}},
                                               good, Value(1), nullptr)},
        {"is_changed not a boolean", chunk(Map{{Value("component"), Value(Map{})}, {Value("is_changed"), Value(0)},
                                               {Value("preset_info"), Map{}}}, good, Value(1), nullptr)},
        {"controller maps with a number key", chunk(good, good, Value(1), &badMaps)},
        {"state the component refuses", chunk(rejected, good, Value(1), nullptr)},
    };
    // Gives the instance a current file and non-empty maps before the refusals start. Without
    // them, a load that wrongly reset these to their defaults would go unnoticed.
    const auto maps = someMaps("keep");
    writeFile(file("m.vared"), a.componentState(), kSignature, &maps);
    ASSERT_TRUE(a.pm.load(file("m.vared")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The usable states in the chunks hold gain 0.9 and most chunks select slot 1, so a partly
        // applied chunk would show up against 0.15 and slot 0. Setting the gain also raises the
        // modified mark that must survive.
        a.setGain(0.15f);
        EXPECT_FALSE(a.load(c.bytes));
        EXPECT_FLOAT_EQ(a.gain(), 0.15f);
        EXPECT_EQ(a.pm.getSelectedSlot(), 0u);
        EXPECT_TRUE(a.comp.isModified());
        EXPECT_EQ(a.pm.getCurrentFile(), file("m.vared"));
        EXPECT_EQ(a.pm.getControllerMaps().toVariant(), maps.toVariant());
        // Slot B was never visited, so its cached state is still nil. A refused chunk must not
        // fill it, even when its "cached_preset_state" was valid.
        EXPECT_EQ(a.pm.getCachedState().componentState, Value(msgpackStorage::NilType{}));
    }
}

TEST_F(DLVPresetManagerTest, ChunkWithoutControllerMapsKeepsTheInstancesMaps) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const auto maps = someMaps("mine");
    writeFile(file("m.vared"), a.componentState(), kSignature, &maps);
    ASSERT_TRUE(a.pm.load(file("m.vared")));
    const Value state = presetState(a.componentState(), "");
    // A missing "controller_maps" key is accepted and means no change, while a key with unusable
    // maps refuses the whole chunk.
    ASSERT_TRUE(a.load(encode(Value(Map{{Value("preset_state"), state},
                                        {Value("cached_preset_state"), state},
                                        {Value("selected_preset_cache"), Value(1)}}))));
    EXPECT_EQ(a.pm.getControllerMaps().toVariant(), maps.toVariant());
    EXPECT_EQ(a.pm.getSelectedSlot(), 1u);
}

// ---- compare slots ----

TEST_F(DLVPresetManagerTest, SwitchingSlotsKeepsEachSlotsState) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.3f);
    // The false result reports that nothing was recalled, yet the slot does change. The following
    // edit to 0.7 belongs to B, and A still has 0.3 when it is selected again.
    EXPECT_FALSE(a.pm.selectB());  // empty slot: keeps the current state
    EXPECT_FLOAT_EQ(a.gain(), 0.3f);
    a.setGain(0.7f);
    EXPECT_TRUE(a.pm.selectA());
    EXPECT_FLOAT_EQ(a.gain(), 0.3f);
    EXPECT_TRUE(a.pm.selectB());
    EXPECT_FLOAT_EQ(a.gain(), 0.7f);
    // Copies the current state into the other slot. B holds 0.7 here, so A loses its 0.3 and also
    // gives 0.7 when selected.
    EXPECT_TRUE(a.pm.copyCurrentPresetToPresetCache());
    EXPECT_TRUE(a.pm.selectA());
    EXPECT_FLOAT_EQ(a.gain(), 0.7f);
}

// ---- files and the host's preset chunk ----

TEST_F(DLVPresetManagerTest, SavedFileCarriesNameTypesAndMagicAndLoadsBackEqual) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.65f);
    const std::string path = file("Warm Pad.vared");
    std::vector<Preset> out;
    ASSERT_TRUE(a.pm.save(path, out, false));

    dlvf::DLVFile f;
    // The reader returns an error code, and zero means success. Reading with the format's own
    // reader checks the file itself, independently of the manager's load.
    ASSERT_EQ(dlvf::DLVReader::v1::read(std::filesystem::path(path), f), 0u);
    EXPECT_EQ(f.getVSTMagic(), std::optional<uint32_t>(kSignature));
    std::string text;
    ASSERT_TRUE(f.getSoundInfo().getKey(dlvf::SoundInfoKeys::v1::k_name, text));
    EXPECT_EQ(text, "Warm Pad");
    ASSERT_TRUE(f.getSoundInfo().getKey(dlvf::SoundInfoKeys::v1::k_devicetype, text));
    EXPECT_EQ(text, "FX");
    ASSERT_TRUE(f.getSoundInfo().getKey(dlvf::SoundInfoKeys::v1::k_vendor, text));
    EXPECT_EQ(text, "Test Vendor");
    EXPECT_TRUE(msgpackStorage::hasKey(f.getSoundInfo().getMap(), dlvf::SoundInfoKeys::v1::k_types));

    Instance b;
    ASSERT_TRUE(b.ok);
    b.comp.setModified(true);
    ASSERT_TRUE(b.pm.load(path));
    EXPECT_FLOAT_EQ(b.gain(), 0.65f);
    EXPECT_EQ(b.pm.getCurrentFile(), path);
    EXPECT_EQ(b.pm.getPresetName(), "Warm Pad");
    EXPECT_FALSE(b.comp.isModified());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(DLVPresetManagerTest, UnreadableOrForeignFilesAreRefused) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.5f);
    const Value state = a.componentState();
    writeFile(file("other.vared"), state, 0x41424344, nullptr);
    writeFile(file("bad data.vared"), Value(Map{}), kSignature, nullptr);
    std::ofstream(file("junk.vared")) << "not a riff file";

    // The files hold gain 0.5 or no usable state. Moving to 0.2 before loading lets the last
    // checks show that no refused file reached the component.
    a.setGain(0.2f);
    EXPECT_FALSE(a.pm.load(file("other.vared")));
    EXPECT_FALSE(a.pm.load(file("bad data.vared")));
    // A well-formed file that belongs to another product or holds a bad state is refused silently.
    // Only the two that cannot be read, the junk and the missing one, bring up a message, hence
    // exactly two entries below.
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(a.pm.load(file("junk.vared")));
    EXPECT_FALSE(a.pm.load(file("missing.vared")));
    EXPECT_EQ(m_messages, (std::vector<std::string>(2, "Preset file missing! Performing preset rescan now.")));
    EXPECT_FLOAT_EQ(a.gain(), 0.2f);
    EXPECT_TRUE(a.pm.getCurrentFile().empty());
}

TEST_F(DLVPresetManagerTest, ControllerMapsOfAFileGoToTheHostOnceAtTheNextTimer) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const auto maps = someMaps("page");
    writeFile(file("m.vared"), a.componentState(), kSignature, &maps);
    ASSERT_TRUE(a.pm.load(file("m.vared")));
    // Loading only queues the maps. The first timer call sends them and the second has nothing
    // left to send, so the host gets them once per load.
    EXPECT_TRUE(a.iface.sent.empty());
    a.pm.onTimer();
    a.pm.onTimer();
    ASSERT_EQ(a.iface.sent.size(), 1u);
    std::ostringstream expected;
    maps.write(expected);
    EXPECT_EQ(std::string(a.iface.sent[0].begin(), a.iface.sent[0].end()), expected.str());
}

TEST_F(DLVPresetManagerTest, HostPresetChunkIsTheBareStateAndLeavesNoCurrentPreset) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.85f);
    WriteStream w;
    ASSERT_TRUE(a.pm.getPresetChunk(w));
    // This chunk is the component state alone, without preset info, slot or controller maps, so it
    // cannot be exchanged with the larger chunk that the host stores for an instance.
    EXPECT_EQ(w.bytes(), encode(a.componentState()));

    Instance b;
    ASSERT_TRUE(b.ok);
    const std::string path = file("x.vared");
    writeFile(path, b.componentState(), kSignature, nullptr);
    // A preset is made current first, so the checks below prove that setting the chunk drops it
    // and not that there was none to begin with.
    ASSERT_TRUE(b.pm.load(path));
    ReadStream r(w.bytes());
    ASSERT_TRUE(b.pm.setPresetChunk(r));
    EXPECT_FLOAT_EQ(b.gain(), 0.85f);
    EXPECT_TRUE(b.pm.getCurrentPreset().none);
    EXPECT_EQ(b.pm.getPresetName(), "");
    // Unlike restoring the full host chunk, which clears the mark, this leaves the component
    // modified.
    EXPECT_TRUE(b.comp.isModified());

    // 0xC1 is the one lead byte that MessagePack leaves unused, so decoding fails at once and the
    // state from the previous chunk has to stay.
    ReadStream junk(Bytes{0xC1});
    EXPECT_FALSE(b.pm.setPresetChunk(junk));
    EXPECT_FLOAT_EQ(b.gain(), 0.85f);
}
