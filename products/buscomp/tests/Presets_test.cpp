// Presets of the bus compressor: stepped values survive a preset file, and the factory presets
// written from the product's readable table load in the product's order with the table's
// settings. Folders are redirected into a temporary tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AuthoringApplicationInfo_SOUND.h"
#include "BusInstance.h"
#include "EffectTraits_EFK.h"
#include "FileTypeManager_GP.h"
#include "Filesystem_FS.h"
#include "Init_EFK.h"
#include "LocationManager_EFK.h"
#include "Manager_EFK.h"
#include "Message_GP.h"
#include "Parameter_EFK.h"
#include "PresetDatabase_EFK.h"
#include "ZTSPresetManager_EFK.h"
#include "ProductLibraries.h"

using namespace ZT::MIRELBUSCOMP::TEST;
using ZT::EFK::DB::Preset;
using ZT::EFK::DB::PresetDatabase;

namespace {

ZT::EFK::DB::ZTSPresetManager& presets(BusInstance& b) {
    auto* pm = dynamic_cast<ZT::EFK::DB::ZTSPresetManager*>(b.instrument->getManager()->getPresetManager());
    EXPECT_NE(pm, nullptr);
    return *pm;
}

// The readable factory table: 'preset <name>' blocks of '<parameter id> <normalised value>'.
struct TableRow {
    std::string name;
    std::vector<std::pair<std::string, float>> values;  // id, normalised value
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::vector<TableRow> readTable(const std::string& path) {
    std::ifstream f(path);
    std::vector<TableRow> rows;
    for (std::string line; std::getline(f, line);) {
        const std::string text = trim(line.substr(0, line.find('#')));
        if (text.empty()) continue;
        if (text.rfind("preset ", 0) == 0) {
            rows.push_back({trim(text.substr(7)), {}});
            continue;
        }
        const size_t sep = text.find(' ');
        if (rows.empty() || sep == std::string::npos) return {};
        rows.back().values.emplace_back(text.substr(0, sep), std::stof(text.substr(sep)));
    }
    return rows;
}

// Sets a row's values as a host would, normalised.
void apply(BusInstance& b, const TableRow& row) {
    for (const auto& [id, v] : row.values) b.param(id.c_str()).setNormedValue(v);
}

void expectRow(BusInstance& b, const TableRow& row) {
    for (const auto& [id, v] : row.values) {
        SCOPED_TRACE(row.name + " " + id);
        ZT::EFK::COMP::ParameterBase& p = b.param(id.c_str());
        if (p.isInt()) {
            int got = -1;
            p.getValue(got);
            EXPECT_EQ(got, int(std::lround(v * 5.0f)));
        } else {
            EXPECT_FLOAT_EQ(p.getNormedValue(), v);
        }
    }
}

class BusCompPresets : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = std::filesystem::temp_directory_path() / ("mirelbuscomp_presets_" + std::to_string(::getpid()));
        ZT::EFK::TEST::redirectFoldersInto(s_root);

        ASSERT_NO_FATAL_FAILURE(s_libraries.start());
        ASSERT_TRUE(ZT::EFK::TEST::ProductLibraries::initPresetDatabase());
    }
    static void TearDownTestSuite() {
        s_libraries.stop();
        std::filesystem::remove_all(s_root);
    }

    static inline std::filesystem::path s_root;
    static inline ZT::EFK::TEST::ProductLibraries s_libraries;
};

}  // namespace

TEST_F(BusCompPresets, SteppedValuesSurviveAPresetFile) {
    BusInstance a;
    ASSERT_TRUE(a.ok);
    a.start();
    a.param("R3").setValue(5);
    a.param("A4").setValue(0);
    a.param("R5").setValue(4);
    a.param("T1").setValue(0.25f);
    a.runBlock();
    std::filesystem::path user;
    ASSERT_TRUE(ZT::EFK::DB::LocationManager::getUserPresetLocation(user, true));
    std::vector<Preset> added;
    ASSERT_TRUE(presets(a).save((user / "Stepped.ztfx").string(), added, true));
    ASSERT_EQ(added.size(), 1u);
    int last = -1;
    a.param("R3").getLastLoadedValue(last);
    EXPECT_EQ(last, 5);  // saving a preset file records the saved step

    BusInstance b;
    ASSERT_TRUE(b.ok);
    b.start();
    ASSERT_TRUE(presets(b).load(added[0]));
    b.runBlock();
    int v = -1;
    b.param("R3").getValue(v);
    EXPECT_EQ(v, 5);
    b.param("A4").getValue(v);
    EXPECT_EQ(v, 0);
    b.param("R5").getValue(v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(b.parameters(), a.parameters());
    EXPECT_DOUBLE_EQ(b.core().getState(0).m_fInvRatio, 0.1);
    EXPECT_TRUE(b.core().getState(0).m_bAutoRelease == false);
}

TEST_F(BusCompPresets, FactoryTableNamesThePresetsInTheProductsOrderWithStoredValuesInRange) {
    const std::vector<TableRow> rows = readTable(ZT_BUSCOMP_PRESET_TABLE);
    const std::vector<std::string>& order = ZT::EFK::EffectTraits::getFactoryPresetsOrder();
    ASSERT_EQ(rows.size(), order.size());
    EXPECT_EQ(order.front(), "INIT - Mirel Bus Comp");
    BusInstance b;
    ASSERT_TRUE(b.ok);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].name, order[i]);
        // Every stored parameter, and nothing else, has a column.
        size_t stored = 0;
        for (const auto& p : b.au().getParameters())
            if (p->getFlags() & ZT::EFK::COMP::ParameterBase::eFlagStored) ++stored;
        EXPECT_EQ(rows[i].values.size(), stored);
        for (const auto& [id, v] : rows[i].values) {
            ZT::EFK::COMP::ParameterBase* p = b.au().findParameterByID(id);
            ASSERT_NE(p, nullptr) << id;
            EXPECT_TRUE(p->getFlags() & ZT::EFK::COMP::ParameterBase::eFlagStored) << id;
            EXPECT_TRUE(v >= 0 && v <= 1) << id;
            // A stepped control names a whole step.
            if (p->isInt()) {
                EXPECT_FLOAT_EQ(v * 5.0f, float(std::lround(v * 5.0f))) << id;
            }
        }
    }
}

// The factory content is written from the table by the framework's own preset writer into the
// factory folder; the database lists it in the product's order and each preset loads its row.
TEST_F(BusCompPresets, FactoryPresetsFromTheTableLoadInTheProductsOrder) {
    const std::vector<TableRow> rows = readTable(ZT_BUSCOMP_PRESET_TABLE);
    ASSERT_FALSE(rows.empty());
    const std::filesystem::path folder = zt::filesystem::system_data_zt_dir() / "Mirel Bus Comp FX";
    std::filesystem::create_directories(folder);
    // Written in reverse so that the listed order cannot come from the files' order.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        BusInstance w;
        ASSERT_TRUE(w.ok);
        apply(w, *it);
        std::vector<Preset> out;
        ASSERT_TRUE(presets(w).save((folder / (it->name + ".ztfx")).string(), out, false));
    }
    PresetDatabase::getDatabase().scan();
    const std::vector<Preset>& factory = PresetDatabase::getDatabase().getFactoryPresets();
    ASSERT_EQ(factory.size(), rows.size());

    BusInstance b;
    ASSERT_TRUE(b.ok);
    b.start();  // the first sample-rate change loads the first factory preset
    EXPECT_EQ(presets(b).getPresetName(), rows[0].name);
    expectRow(b, rows[0]);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(factory[i].name, rows[i].name);
        ASSERT_TRUE(presets(b).load(factory[i]));
        expectRow(b, rows[i]);
        EXPECT_TRUE(presets(b).getCurrentPreset().factory);
    }
}

// A chunk saved on a user preset, restored after a preset before it in the list went (it moved
// up one number), and after its own file went (no program holds it: the host reads the last
// slot, which has no preset and is named after the state).
TEST_F(BusCompPresets, AChunkRestoredAfterItsPresetMovedOrLeftNamesWhereItIsNow) {
    namespace fs = std::filesystem;
    fs::path user;
    ASSERT_TRUE(ZT::EFK::DB::LocationManager::getUserPresetLocation(user, true));
    const fs::path folder = user / "Numbers";
    fs::create_directories(folder);
    const std::vector<std::string> names{"A", "B", "C", "D"};
    for (size_t i = 0; i < names.size(); ++i) {
        BusInstance w;
        ASSERT_TRUE(w.ok);
        w.param("T1").setNormedValue(0.1f + 0.2f * float(i));
        std::vector<Preset> out;
        ASSERT_TRUE(presets(w).save((folder / (names[i] + ".ztfx")).string(), out, true));
    }
    PresetDatabase& db = PresetDatabase::getDatabase();
    const auto numberOf = [&](const std::string& name) -> VstIntPtr {
        for (const Preset& p : db.getUserPresets())
            if (p.path == folder / (name + ".ztfx")) return VstIntPtr(p.index);
        return -1;
    };
    ASSERT_EQ(numberOf("D"), numberOf("C") + 1);

    BusInstance a;
    ASSERT_TRUE(a.ok);
    a.start();
    const VstIntPtr c = numberOf("C");
    for (const Preset& p : db.getUserPresets()) {
        if (p.name != "C") continue;
        ASSERT_TRUE(presets(a).load(p));
    }
    ASSERT_EQ(a.dispatch(effGetProgram), c);
    const std::vector<uint8_t> chunk = a.chunk();
    const std::vector<float> cValues = a.parameters();

    fs::remove(folder / "B.ztfx");
    db.scan();
    BusInstance b;
    ASSERT_TRUE(b.ok);
    b.start();
    ASSERT_GT(b.setChunk(chunk), 0);
    EXPECT_EQ(b.dispatch(effGetProgram), c - 1);
    EXPECT_EQ(b.text(effGetProgramNameIndexed, int(c - 1)), "C");
    EXPECT_EQ(b.text(effGetProgramName, 0), "C");
    // Its old number is D's now, and selecting it loads D.
    b.dispatch(effSetProgram, 0, c);
    EXPECT_EQ(b.text(effGetProgramName, 0), "D");
    EXPECT_EQ(b.dispatch(effGetProgram), c);
    EXPECT_NE(b.parameters(), cValues);

    fs::remove(folder / "C.ztfx");
    db.scan();
    ASSERT_GT(b.setChunk(chunk), 0);
    EXPECT_EQ(b.dispatch(effGetProgram), 127);
    EXPECT_EQ(b.text(effGetProgramName, 0), "C");
    EXPECT_EQ(b.text(effGetProgramNameIndexed, 127), "C");
    EXPECT_EQ(b.parameters(), cValues);
    b.dispatch(effSetProgram, 0, 127);
    EXPECT_EQ(b.parameters(), cValues);
    fs::remove_all(folder);
    db.scan();
}
