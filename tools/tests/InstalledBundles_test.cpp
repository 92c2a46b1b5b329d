// The bundles as a user installs them: scripts/install into a fresh HOME, with none of the
// folder variables set (no system data folder of the build), then each bundle loaded from where
// it was installed through its real entry point, in this process and in host processes started
// with only HOME. The factory presets must come from the bundles themselves unless a system data
// folder holds presets; a bundle whose presets were removed must still work. The system install
// goes into a temporary prefix, also over folders an earlier install left closed, which another
// user then reads; installs that cannot work are refused and change nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackKeyword.h"
#include "PluginHost_TOOLS.h"
#include "WavHost_TOOLS.h"

using ZT::TOOLS::PluginHost;
namespace fs = std::filesystem;

namespace {

const fs::path kSource = ZT_SOURCE_DIR;
const fs::path kBuild = ZT_BUILD_DIR;
constexpr double kRate = 44100.0;

std::string shellQuoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// scripts/install of a build folder; the test build's own sanitizer build only with the flag
// that lets the repository's tests install it.
std::string installCommand(const fs::path& build = kBuild) {
    return "bash " + shellQuoted(kSource / "scripts/install") + " " + shellQuoted(build) +
           (ZT_SANITIZED_BUILD && build == kBuild ? " --sanitized-build" : "");
}

// What starts a command as another user: nobody's ids when this process is root (its own ids
// would pass every permission), nothing otherwise (a file this user closes is closed to it too).
std::string asAnotherUser() {
    return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}

// A folder of the test's own that another user may enter; files below it keep their modes.
void openToOthers(const fs::path& folder) {
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec | fs::perms::group_read |
                                fs::perms::group_exec, fs::perm_options::add);
}

// A home folder another user (asAnotherUser) owns.
fs::path homeOfAnotherUser(const fs::path& path) {
    fs::create_directories(path);
    if (::geteuid() == 0 && ::chown(path.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "cannot give " << path << " away";
    return path;
}

// The preset names of a product's factory table, in its order.
std::vector<std::string> tableNames(const fs::path& table) {
    std::vector<std::string> names;
    std::ifstream in(table);
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        if (line.rfind("preset ", 0) != 0) continue;
        std::string name = line.substr(7);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string programName(AEffect* e) {
    char name[256] = {};
    e->dispatcher(e, effGetProgramName, 0, 0, name, 0.f);
    return name;
}

bool selectProgram(AEffect* e, const std::string& name) {
    const auto names = ZT::TOOLS::listPrograms(e);
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return false;
    e->dispatcher(e, effSetProgram, 0, VstIntPtr(found - names.begin()), nullptr, 0.f);
    return programName(e) == name;
}

// Steady-state RMS of output 0 in dBFS for a sine of `hz` and `levelDb` dBFS peak on the first
// two inputs (any others, a sidechain, silent).
double outputDb(AEffect* e, double hz, double levelDb) {
    const int block = 512, blocks = 80, settle = 50;
    const size_t ins = size_t(std::max(e->numInputs, 1)), outs = size_t(std::max(e->numOutputs, 1));
    std::vector<std::vector<float>> in(ins, std::vector<float>(block, 0.f)), out(outs, std::vector<float>(block));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& c : in) inPtrs.push_back(c.data());
    for (auto& c : out) outPtrs.push_back(c.data());
    const double amplitude = std::pow(10.0, levelDb / 20.0);
    double sum = 0;
    size_t count = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < block; ++i)
            in[0][size_t(i)] = float(amplitude * std::sin(2 * M_PI * hz * double(b * block + i) / kRate));
        if (ins > 1) in[1] = in[0];
        e->processReplacing(e, inPtrs.data(), outPtrs.data(), block);
        if (b < settle) continue;
        for (float v : out[0]) sum += double(v) * v;
        count += block;
    }
    return 10 * std::log10(std::max(sum / double(count), 1e-30));
}

struct Product {
    const char* bundle;
    const char* table;
};
const Product kEQ{"MirelEQ.vst", "products/eq/presets/FactoryPresets_MIRELEQ.txt"};
const Product kBusComp{"MirelBusComp.vst", "products/buscomp/presets/FactoryPresets_MIRELBUSCOMP.txt"};
const Product kDynamics{"MirelDynamics.component", "products/dynamics/presets/FactoryPresets_MIRELDYNAMICS.txt"};

class InstalledBundles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::temp_directory_path() / ("zt_installed_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(m_root);
        m_home = m_root / "home";
        fs::create_directories(m_home);
        // A user's session: HOME and nothing else of ours.
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                              "XDG_CONFIG_DIRS", "ZT_SYSTEM_DATA_DIR", "ZT_SYSTEM_CONFIG_DIR", "VST_PATH",
                              "ZT_ROBOT_PORT"})
            ::unsetenv(v);
        ::setenv("HOME", m_home.c_str(), 1);
        ASSERT_EQ(run(installCommand(), m_root / "install.log"), 0) << readFile(m_root / "install.log");
    }
    void TearDown() override {
        m_host.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Runs a shell command with its output into `log`; the exit status.
    static int run(const std::string& command, const fs::path& log) {
        const int status = std::system((command + " > '" + log.string() + "' 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path installed(const Product& p) const {
        return m_home / (std::string(p.bundle).ends_with(".vst") ? ".vst" : ".component") / p.bundle;
    }

    AEffect* openInstalled(const Product& p) {
        m_host = std::make_unique<PluginHost>();
        std::string error;
        if (!m_host->load(installed(p).string(), error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        AEffect* e = m_host->createInstance();
        if (e) e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.f);
        return e;
    }

    // The non-empty program names a host process lists for a VST 2 bundle, started with exactly the
    // environment given (no variable of this process), as `user` starts it; empty when it fails.
    static std::vector<std::string> listedByHostProcess(const fs::path& bundle, const std::string& environment,
                                                        const fs::path& log, const std::string& user = "") {
        std::vector<std::string> names;
        const std::string command =
            user + "env -i " + environment + " '" ZT_VSTHOST_EXE "' " + shellQuoted(bundle) + " --programs";
        if (run(command, log) != 0) {
            ADD_FAILURE() << command << "\n" << readFile(log);
            return names;
        }
        std::istringstream in(readFile(log));
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            if (line.rfind("program ", 0) == 0 && tab != std::string::npos && tab + 1 < line.size())
                names.push_back(line.substr(tab + 1));
        }
        return names;
    }

    fs::path m_root, m_home;
    std::unique_ptr<PluginHost> m_host;
};

// Every factory preset of each VST 2 bundle is a program, named, in the table's order, in the
// first of the 128 slots; the first is loaded; a program change changes the sound as it says.
TEST_F(InstalledBundles, EachVstBundleListsItsFactoryPresetsAndAProgramChangeIsHeard) {
    struct Case {
        Product product;
        std::function<void(AEffect*)> heard;
    };
    const Case cases[] = {
        {kEQ,
         [](AEffect* e) {
             // INIT leaves the sound alone; "Telephone Voice" keeps only the voice band.
             EXPECT_NEAR(outputDb(e, 100, -12) - outputDb(e, 1000, -12), 0.0, 0.1);
             ASSERT_TRUE(selectProgram(e, "Telephone Voice"));
             EXPECT_LE(outputDb(e, 100, -12), outputDb(e, 1000, -12) - 12.0);
         }},
        {kBusComp,
         [](AEffect* e) {
             // 24 dB more input: "Crushed" (10:1 from low down) lets through far less of it than
             // INIT (4:1 from -20 dBFS).
             const double init = outputDb(e, 1000, -6) - outputDb(e, 1000, -30);
             ASSERT_TRUE(selectProgram(e, "Crushed"));
             const double crushed = outputDb(e, 1000, -6) - outputDb(e, 1000, -30);
             EXPECT_LT(init, 20.0);
             EXPECT_LT(crushed, init - 5.0) << "INIT spreads " << init << " dB";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product.bundle);
        AEffect* e = openInstalled(c.product);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(fs::path(m_host->modulePath()).parent_path().parent_path().parent_path(), installed(c.product));
        const std::vector<std::string> order = tableNames(kSource / c.product.table);
        ASSERT_GT(order.size(), 1u);
        const auto names = ZT::TOOLS::listPrograms(e);
        ASSERT_EQ(names.size(), 128u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + long(order.size())), order);
        EXPECT_TRUE(std::all_of(names.begin() + long(order.size()), names.end(), [](auto& n) { return n.empty(); }));
        EXPECT_EQ(programName(e), order.front());
        c.heard(e);
        m_host.reset();
    }
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A second install replaces the older copies whole and leaves nothing beside them; VST_PATH's
// first folder takes the VST 2 bundles; the uninstall removes exactly what was installed.
TEST_F(InstalledBundles, InstallReplacesWholeBundlesHonoursVstPathAndUninstallsExactlyIt) {
    const std::string install = installCommand();
    const fs::path log = m_root / "install.log";
    std::ofstream(installed(kEQ) / "Contents/stale") << "left by an older copy";
    fs::create_directories(m_home / ".vst/Other.vst");
    std::ofstream(m_home / ".vst/Other.vst/keep") << "another plug-in";

    ASSERT_EQ(run(install, log), 0) << readFile(log);
    EXPECT_FALSE(fs::exists(installed(kEQ) / "Contents/stale"));
    EXPECT_EQ(entries(m_home / ".vst"), (std::vector<std::string>{"MirelBusComp.vst", "MirelEQ.vst", "Other.vst"}));
    EXPECT_NE(readFile(log).find("installed MirelEQ.vst into " + (m_home / ".vst").string()), std::string::npos);

    const fs::path first = m_root / "vst-a", second = m_root / "vst-b";
    ASSERT_EQ(run("VST_PATH='" + first.string() + ":" + second.string() + "' " + install, log), 0) << readFile(log);
    EXPECT_EQ(entries(first), (std::vector<std::string>{"MirelBusComp.vst", "MirelEQ.vst"}));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(run("VST_PATH=relative/folder " + install, log), 1) << readFile(log);
    // A relative XDG_DATA_HOME is ignored, as the plug-ins ignore it: the record stays findable.
    ASSERT_EQ(run("cd '" + m_root.string() + "' && XDG_DATA_HOME=relative/data " + install, log), 0) << readFile(log);
    EXPECT_FALSE(fs::exists(m_root / "relative"));
    EXPECT_TRUE(fs::exists(m_home / ".local/share/Velmora Audioworks/installed-bundles"));

    ASSERT_EQ(run(install + " --uninstall", log), 0) << readFile(log);
    EXPECT_EQ(entries(m_home / ".vst"), std::vector<std::string>{"Other.vst"});
    EXPECT_TRUE(fs::exists(m_home / ".vst/Other.vst/keep"));
    EXPECT_FALSE(fs::exists(first)) << "the install made it";
    EXPECT_FALSE(fs::exists(m_home / ".component"));
    EXPECT_FALSE(fs::exists(m_home / ".local")) << readFile(log);
}

// Saved through the instance's own remote keyword: the file lands in the user's documents, the
// bundle is left as it was, and the instance sees the new preset.
TEST_F(InstalledBundles, AUserPresetIsSavedIntoTheUserFolderNotTheBundle) {
    // Remote automation on: toggle 1 of the product's preferences.
    fs::create_directories(m_home / ".config");
    std::ofstream(m_home / ".config/com.velmoraaudioworks.Mirel EQ.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>bb1143abecd9db5990714551a5421e5c9504d057</key><integer>1</integer></dict></plist>\n";
    const int port = ZT::TEST::freeLoopbackPort();
    ::setenv("ZT_ROBOT_PORT", std::to_string(port).c_str(), 1);
    const fs::path bundlePresets = installed(kEQ) / "Contents/Resources/Presets";
    const auto before = std::distance(fs::directory_iterator(bundlePresets), fs::directory_iterator());

    AEffect* e = openInstalled(kEQ);
    ASSERT_NE(e, nullptr);
    // The host's idle calls run the instance's loop while the request is served.
    auto call = [&](const std::string& keyword, const std::string& argument) {
        auto answer = std::async(std::launch::async, [&] { return ZT::TEST::runKeywordOnLoopback(port, keyword, {argument}, 20); });
        while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.f);
        return answer.get();
    };
    ASSERT_TRUE(selectProgram(e, "Kick"));
    const std::string saved = call("Save Preset As", "My Kick");
    EXPECT_NE(saved.find("PASS"), std::string::npos) << saved;
    EXPECT_TRUE(fs::is_regular_file(m_home / "Documents/Velmora Audioworks/Mirel EQ/My Kick.ztfx"));
    EXPECT_EQ(std::distance(fs::directory_iterator(bundlePresets), fs::directory_iterator()), before);
    const std::string listed = call("Is User Preset In Database", "My Kick");
    EXPECT_NE(listed.find("<boolean>1</boolean>"), std::string::npos) << listed;
}

// The installed Audio Unit, found by the validator in the user's component folder by its name:
// exactly the factory presets, each selected and rendered, a number past them refused.
TEST_F(InstalledBundles, TheAudioUnitListsSelectsAndRendersItsFactoryPresets) {
    const fs::path log = m_root / "validate.log";
    ASSERT_EQ(run("cd '" + m_root.string() + "' && '" ZT_AUVALIDATE_EXE "' MirelDynamics.component", log), 0)
        << readFile(log);
    const std::string out = readFile(log);
    EXPECT_NE(out.find(installed(kDynamics).string()), std::string::npos) << out;
    const std::vector<std::string> order = tableNames(kSource / kDynamics.table);
    ASSERT_EQ(order.size(), 11u);
    const std::string listed = "ok factory presets: 11 listed, 11 named, first \"" + order.front() + "\", last \"" +
                               order.back() + "\"";
    EXPECT_NE(out.find(listed), std::string::npos) << out;
    EXPECT_NE(out.find("ok every named preset renders the tone"), std::string::npos) << out;
}

// The Audio Unit in the validator, with a system data folder holding files that are not its
// factory presets: it lists the bundle's eleven; with its presets there it lists those.
TEST_F(InstalledBundles, TheAudioUnitPassesOverASystemFolderWithoutItsPresets) {
    const fs::path log = m_root / "validate.log", share = m_root / "share";
    const fs::path stray = share / "Velmora Audioworks/Mirel Dynamics FX";
    const fs::path presets = installed(kDynamics) / "Contents/Resources/Presets";
    const fs::path foreign = installed(kEQ) / "Contents/Resources/Presets";
    const std::vector<std::string> order = tableNames(kSource / kDynamics.table);
    auto listed = [&]() {
        const std::string command = "env -i HOME=" + shellQuoted(m_home) + " XDG_DATA_DIRS=" + shellQuoted(share) +
                                    " '" ZT_AUVALIDATE_EXE "' " + shellQuoted(installed(kDynamics));
        EXPECT_EQ(run(command, log), 0) << readFile(log);
        const std::string out = readFile(log);
        const size_t at = out.find("factory presets: ");
        return at == std::string::npos ? out : out.substr(at, out.find(',', at) - at);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"empty", [&] { std::ofstream(stray / (order[1] + ".ztfx")); }},
        {"junk", [&] { std::ofstream(stray / (order[1] + ".ztfx")) << std::string(300, 'j'); }},
        {"another product's",
         [&] { fs::copy_file(fs::directory_iterator(foreign)->path(), stray / (order[1] + ".ztfx")); }},
        {"in a sub-folder",
         [&] {
             fs::create_directories(stray / "sub");
             fs::copy_file(presets / (order[1] + ".ztfx"), stray / "sub" / (order[1] + ".ztfx"));
         }},
    };
    for (const auto& [what, put] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(stray);
        fs::create_directories(stray);
        put();
        EXPECT_EQ(listed(), "factory presets: 11 listed");
    }
    fs::copy_file(presets / (order.back() + ".ztfx"), stray / (order.back() + ".ztfx"));
    EXPECT_EQ(listed(), "factory presets: 1 listed");
}

// Presets removed from the installed bundles: each still loads, lists one program and processes.
TEST_F(InstalledBundles, ABundleWithoutItsPresetsHasOneProgramAndProcessesAudio) {
    for (const Product& p : {kEQ, kBusComp, kDynamics}) fs::remove_all(installed(p) / "Contents/Resources/Presets");

    for (const Product& p : {kEQ, kBusComp}) {
        SCOPED_TRACE(p.bundle);
        AEffect* e = openInstalled(p);
        ASSERT_NE(e, nullptr);
        const auto names = ZT::TOOLS::listPrograms(e);
        ASSERT_EQ(names.size(), 128u);
        EXPECT_EQ(names[0], "INIT");
        EXPECT_EQ(programName(e), "INIT");
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return !n.empty(); }), 1);
        EXPECT_GT(outputDb(e, 1000, -12), -40.0);
        m_host.reset();
    }

    const fs::path tone = m_root / "tone.wav", kick = m_root / "kick.wav", out = m_root / "out.wav";
    const fs::path log = m_root / "render.log";
    ASSERT_EQ(run("'" ZT_AUVALIDATE_EXE "' --make-signals '" + tone.string() + "' '" + kick.string() + "' 1", log), 0);
    ASSERT_EQ(run("cd '" + m_root.string() + "' && '" ZT_AUVALIDATE_EXE "' --in '" + tone.string() + "' --out '" +
                      out.string() + "' MirelDynamics.component",
                  log),
              0)
        << readFile(log);
    const std::string text = readFile(log);
    EXPECT_NE(text.find("presets:\n    0 INIT\nparameters:"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(out)) << text;
    const size_t at = text.find("level output    ch 0:");
    ASSERT_NE(at, std::string::npos) << text;
    double peak = 0, rms = -200;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "level output ch 0: peak %lf dBFS, RMS %lf dBFS", &peak, &rms), 2) << text;
    EXPECT_GT(rms, -40.0) << text;
    // The one program is all there is: the next number, a factory preset's name or a user
    // preset's number selects nothing.
    for (const char* preset : {"1", "'Kick Gate'", "-1"}) {
        SCOPED_TRACE(preset);
        EXPECT_EQ(run("cd '" + m_root.string() + "' && '" ZT_AUVALIDATE_EXE "' --in '" + tone.string() +
                          "' --preset " + preset + " MirelDynamics.component",
                      log),
                  1)
            << readFile(log);
        EXPECT_NE(readFile(log).find("no preset"), std::string::npos) << readFile(log);
    }
}

// A host process started with only HOME finds both bundles' factory presets in the bundles; a
// system data folder holding only leftovers changes nothing, one holding presets (found through
// any entry of XDG_DATA_DIRS) is read instead.
TEST_F(InstalledBundles, AHostProcessWithOnlyHomeListsTheFactoryPresets) {
    const fs::path log = m_root / "host.log";
    const std::string home = "HOME=" + shellQuoted(m_home);
    const fs::path leftovers = m_root / "share-a", later = m_root / "share-b";
    const std::string withXdg = home + " XDG_DATA_DIRS=" + shellQuoted(leftovers.string() + ":" + later.string());
    for (const auto& [product, folder] : {std::pair{kEQ, "Mirel EQ FX"}, std::pair{kBusComp, "Mirel Bus Comp FX"}}) {
        SCOPED_TRACE(product.bundle);
        const std::vector<std::string> order = tableNames(kSource / product.table);
        EXPECT_EQ(listedByHostProcess(installed(product), home, log), order);

        // What an uninstaller or a user may leave in the first system folder of the product.
        const fs::path stray = leftovers / "Velmora Audioworks" / folder;
        fs::create_directories(stray / "Old Bank");
        std::ofstream(stray / ".directory") << "[Desktop Entry]";
        std::ofstream(stray / "README.txt") << "presets moved into the bundles";
        EXPECT_EQ(listedByHostProcess(installed(product), withXdg, log), order);

        // Files that do not load as this product's factory presets, each alone in the folder: an
        // empty one, junk, another product's preset under this product's preset name and under
        // its own, and a preset of this product in a sub-folder, which the scan would not list.
        const fs::path presets = installed(product) / "Contents/Resources/Presets";
        const fs::path other = installed(std::string(product.bundle) == kEQ.bundle ? kBusComp : kEQ) / "Contents/Resources/Presets";
        const std::vector<std::pair<const char*, std::function<void()>>> notPresets = {
            {"empty", [&] { std::ofstream(stray / (order[1] + ".ztfx")); }},
            {"junk", [&] { std::ofstream(stray / (order[1] + ".ztfx")) << std::string(300, 'j'); }},
            {"another product's, under a name of this one's",
             [&] { fs::copy_file(fs::directory_iterator(other)->path(), stray / (order[1] + ".ztfx")); }},
            {"another product's",
             [&] {
                 for (const auto& f : fs::directory_iterator(other)) fs::copy_file(f.path(), stray / f.path().filename());
             }},
            {"in a sub-folder",
             [&] {
                 fs::create_directories(stray / "sub");
                 fs::copy_file(presets / (order[1] + ".ztfx"), stray / "sub" / (order[1] + ".ztfx"));
             }},
        };
        for (const auto& [what, put] : notPresets) {
            SCOPED_TRACE(what);
            fs::remove_all(stray);
            fs::create_directories(stray);
            put();
            EXPECT_EQ(listedByHostProcess(installed(product), withXdg, log), order);
        }

        // Presets in a later one: those are read, in the product's order.
        const fs::path system = later / "Velmora Audioworks" / folder;
        fs::create_directories(system);
        const std::vector<std::string> some = {order[1], order.back()};
        for (const std::string& name : some) fs::copy_file(presets / (name + ".ztfx"), system / (name + ".ztfx"));
        EXPECT_EQ(listedByHostProcess(installed(product), withXdg, log), some);
    }
}

// The system install into a prefix given for the test: the bundles where Linux hosts look by
// default, readable by all (their helper programs runnable by all); a host process with nothing
// but an empty HOME of its own lists the factory presets (the prefix's data folder holds only the
// install's record); the uninstall removes the bundles and every folder the install made.
TEST_F(InstalledBundles, TheSystemInstallPlacesTheBundlesWhereHostsLookAndUninstallsThem) {
    const fs::path prefix = m_root / "usr local", log = m_root / "system.log";
    const std::string system = installCommand() + " --system --prefix " + shellQuoted(prefix);
    ::umask(077);  // as a strict root account may have it
    const int status = run(system, log);
    ::umask(022);
    ASSERT_EQ(status, 0) << readFile(log);
    EXPECT_NE(readFile(log).find("installed MirelEQ.vst into " + (prefix / "lib/vst").string()), std::string::npos)
        << readFile(log);
    EXPECT_EQ(entries(prefix / "lib/vst"), (std::vector<std::string>{"MirelBusComp.vst", "MirelEQ.vst"}));
    EXPECT_EQ(entries(prefix / "lib/component"), std::vector<std::string>{"MirelDynamics.component"});
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/Velmora Audioworks/installed-bundles"));
    for (const fs::path& p : {prefix / "lib/vst", prefix / "lib/vst/MirelEQ.vst/Contents/Info.plist",
                              prefix / "lib/vst/MirelEQ.vst/Contents/Resources/Presets"}) {
        const fs::perms perms = fs::status(p).permissions();
        EXPECT_NE(perms & fs::perms::others_read, fs::perms::none) << p;
        EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << p;
    }
    // Each bundle's helper program travels with it, and every user's host may run it.
    for (const fs::path& helper : {prefix / "lib/vst/MirelEQ.vst/Contents/Helpers/ZTOpenGLVersion",
                                   prefix / "lib/vst/MirelBusComp.vst/Contents/Helpers/ZTOpenGLVersion",
                                   prefix / "lib/component/MirelDynamics.component/Contents/Helpers/ZTOpenGLVersion"}) {
        EXPECT_TRUE(fs::is_regular_file(helper)) << helper;
        EXPECT_NE(fs::status(helper).permissions() & fs::perms::others_exec, fs::perms::none) << helper;
    }

    const fs::path other = m_root / "other user";
    fs::create_directories(other);
    const std::string env = "HOME=" + shellQuoted(other);
    for (const Product& p : {kEQ, kBusComp})
        EXPECT_EQ(listedByHostProcess(prefix / "lib/vst" / p.bundle, env, log), tableNames(kSource / p.table))
            << p.bundle;
    // The prefix's data folder holds the install's record, not presets.
    EXPECT_EQ(listedByHostProcess(prefix / "lib/vst" / kEQ.bundle, env + " XDG_DATA_DIRS=" + shellQuoted(prefix / "share"), log),
              tableNames(kSource / kEQ.table));
    ASSERT_EQ(run("env -i " + env + " '" ZT_AUVALIDATE_EXE "' " + shellQuoted(prefix / "lib/component" / kDynamics.bundle), log),
              0)
        << readFile(log);
    EXPECT_NE(readFile(log).find("ok factory presets: 11 listed, 11 named"), std::string::npos) << readFile(log);

    // A user uninstall removes only what the user's record lists: with no record, nothing, even
    // with VST_PATH naming the system folder; over the system bundles, not those the system
    // install's record lists, however VST_PATH spells the way to them.
    const fs::path root = m_root / "root home";
    fs::create_directories(root);
    const auto user = [&](const std::string& vstPath) {
        return "HOME=" + shellQuoted(root) + " VST_PATH=" + shellQuoted(vstPath) +
               " XDG_DATA_DIRS=" + shellQuoted(prefix / "share") + " " + installCommand();
    };
    ASSERT_EQ(run(user((prefix / "lib/vst").string()) + " --uninstall", log), 0) << readFile(log);
    EXPECT_NE(readFile(log).find("nothing to remove"), std::string::npos) << readFile(log);
    EXPECT_EQ(entries(prefix / "lib/vst"), (std::vector<std::string>{"MirelBusComp.vst", "MirelEQ.vst"}));
    const fs::path link = m_root / "link to the system folder";
    fs::create_directory_symlink(prefix / "lib/vst", link);
    for (const std::string& vstPath : {(prefix / "lib/vst").string(), (prefix / "lib/vst/").string(),
                                       (prefix / "lib//vst").string(), (prefix / "lib/../lib/vst").string(),
                                       link.string()}) {
        SCOPED_TRACE(vstPath);
        ASSERT_EQ(run(user(vstPath), log), 0) << readFile(log);
        ASSERT_EQ(run(user(vstPath) + " --uninstall", log), 0) << readFile(log);
        EXPECT_NE(readFile(log).find("kept " + vstPath), std::string::npos) << readFile(log);
        EXPECT_EQ(entries(prefix / "lib/vst"), (std::vector<std::string>{"MirelBusComp.vst", "MirelEQ.vst"}));
        EXPECT_FALSE(fs::exists(root / ".component")) << "the user's own install is removed";
        EXPECT_EQ(entries(root), std::vector<std::string>{}) << readFile(log);
    }
    fs::remove(link);

    // The user install is left alone by the system uninstall, and the other way round.
    ASSERT_EQ(run(system + " --uninstall", log), 0) << readFile(log);
    EXPECT_FALSE(fs::exists(prefix)) << readFile(log);
    EXPECT_TRUE(fs::exists(installed(kEQ)));
}

// A system install over the folders an earlier install made and left closed (mode 700 after a
// strict umask, as the bundles and the record in them): every folder it installs into, the
// folders it made for them, and every folder and file of the bundles and the record end up
// readable (and the folders searchable) by all, none writable by more than before; the prefix,
// which is not the install's, stays as it was. Another user's host processes then load the
// system bundles (run as another user when the test runs as root).
TEST_F(InstalledBundles, ASystemInstallOverFoldersLeftClosedOpensThemToEveryUser) {
    openToOthers(m_root);
    const fs::path prefix = m_root / "prefix", log = m_root / "system.log";
    fs::create_directory(prefix);
    fs::permissions(prefix, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string system = installCommand() + " --system --prefix " + shellQuoted(prefix);
    ASSERT_EQ(run(system, log), 0) << readFile(log);
    const fs::path record = prefix / "share/Velmora Audioworks/installed-bundles";
    const std::vector<fs::path> folders = {prefix / "lib", prefix / "lib/vst", prefix / "lib/component",
                                           prefix / "share", record.parent_path()};
    // As an install of a build that did not yet open them leaves them under umask 077.
    for (const fs::path& p : folders) fs::permissions(p, fs::perms::owner_all);
    fs::permissions(prefix / "lib/vst" / kEQ.bundle, fs::perms::owner_all);
    fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write);
    // A folder the installing account shares with its group keeps its group's write bit.
    fs::permissions(prefix / "lib/component", fs::perms::group_all, fs::perm_options::add);

    ::umask(077);
    const int status = run(system, log);
    ::umask(022);
    ASSERT_EQ(status, 0) << readFile(log);
    EXPECT_EQ(fs::status(prefix).permissions(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    std::vector<fs::path> placed = folders;
    placed.push_back(record);
    for (const fs::path& bundle : {prefix / "lib/vst" / kEQ.bundle, prefix / "lib/vst" / kBusComp.bundle,
                                   prefix / "lib/component" / kDynamics.bundle}) {
        placed.push_back(bundle);
        for (const auto& e : fs::recursive_directory_iterator(bundle)) placed.push_back(e.path());
    }
    for (const fs::path& p : placed) {
        const fs::perms perms = fs::symlink_status(p).permissions();
        EXPECT_NE(perms & fs::perms::others_read, fs::perms::none) << p;
        EXPECT_NE(perms & fs::perms::group_read, fs::perms::none) << p;
        if (fs::is_directory(fs::symlink_status(p))) {
            EXPECT_EQ(perms & (fs::perms::group_exec | fs::perms::others_exec),
                      fs::perms::group_exec | fs::perms::others_exec)
                << p;
        }
        EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none) << p;
        if (p != prefix / "lib/component") {
            EXPECT_EQ(perms & fs::perms::group_write, fs::perms::none) << p;
        }
    }
    EXPECT_NE(fs::status(prefix / "lib/component").permissions() & fs::perms::group_write, fs::perms::none);

    if (::geteuid() != 0) return;  // the modes are all another user would meet
    const fs::path other = homeOfAnotherUser(m_root / "other user");
    const std::string env = "HOME=" + shellQuoted(other);
    for (const Product& p : {kEQ, kBusComp})
        EXPECT_EQ(listedByHostProcess(prefix / "lib/vst" / p.bundle, env, log, asAnotherUser()),
                  tableNames(kSource / p.table))
            << p.bundle;
    ASSERT_EQ(run(asAnotherUser() + "env -i " + env + " '" ZT_AUVALIDATE_EXE "' " +
                      shellQuoted(prefix / "lib/component" / kDynamics.bundle),
                  log),
              0)
        << readFile(log);
    EXPECT_NE(readFile(log).find("ok factory presets: 11 listed, 11 named"), std::string::npos) << readFile(log);
}

// A system install made under a strict umask leaves its record, and the folders it made for it,
// readable by every user. Another user's uninstall of that user's own install does not depend on
// reading that record: one the user cannot read (mode 000, a folder on the way the user cannot
// search, the prefix itself among them, or a folder where the record should be) is reported on stderr and the user's bundles
// go. The user is another user than root when the test runs as root, whom no mode stops.
TEST_F(InstalledBundles, AUserUninstallBesideAStrictUmaskSystemInstallRemovesTheUsersBundles) {
    openToOthers(m_root);
    const fs::path prefix = m_root / "prefix", log = m_root / "system.log", err = m_root / "stderr.log";
    ::umask(077);
    const int status = run(installCommand() + " --system --prefix " + shellQuoted(prefix), log);
    ::umask(022);
    ASSERT_EQ(status, 0) << readFile(log);
    const fs::path record = prefix / "share/Velmora Audioworks/installed-bundles";
    for (const fs::path& p : {prefix / "share", record.parent_path(), record}) {
        const fs::perms perms = fs::status(p).permissions();
        EXPECT_NE(perms & fs::perms::others_read, fs::perms::none) << p;
        EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << p;
        if (!fs::is_directory(p)) continue;
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << p;
    }

    const fs::path home = homeOfAnotherUser(m_root / "user home");
    const std::string user = asAnotherUser() + "env HOME=" + shellQuoted(home) +
                             " XDG_DATA_DIRS=" + shellQuoted(prefix / "share") + " " + installCommand();
    const std::string said = "install: cannot read the system install's record " + record.string();
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    const struct {
        const char* what;
        std::function<void()> spoil, mend;
        bool reported;
    } cases[] = {
        {"a readable record", {}, {}, false},
        {"a record of mode 000", [&] { fs::permissions(record, fs::perms::none); },
         [&] {
             fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
         },
         true},
        {"a record's folder of mode 000", [&] { fs::permissions(record.parent_path(), fs::perms::none); },
         [&] { fs::permissions(record.parent_path(), open); }, true},
        {"a record's folder that is not searchable",
         [&] { fs::permissions(record.parent_path(), fs::perms::owner_read | fs::perms::others_read); },
         [&] { fs::permissions(record.parent_path(), open); }, true},
        {"a data folder that is not searchable",
         [&] { fs::permissions(prefix / "share", fs::perms::owner_read | fs::perms::others_read); },
         [&] { fs::permissions(prefix / "share", open); }, true},
        // Mode 750 shuts out another user; run as that user, the owner is shut out by 640.
        {"a prefix that is not searchable",
         [&] {
             fs::permissions(prefix, ::geteuid() == 0 ? fs::perms::owner_all | fs::perms::group_read |
                                                            fs::perms::group_exec
                                                      : fs::perms::owner_read | fs::perms::owner_write |
                                                            fs::perms::group_read);
         },
         [&] { fs::permissions(prefix, open); }, true},
        {"a folder in the record's place",
         [&] {
             fs::remove(record);
             fs::create_directory(record);
         },
         {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run(user, log), 0) << readFile(log);
        if (c.spoil) c.spoil();
        const int uninstalled = std::system((user + " --uninstall > '" + log.string() + "' 2> '" + err.string() + "'").c_str());
        if (c.mend) c.mend();
        EXPECT_TRUE(WIFEXITED(uninstalled) && WEXITSTATUS(uninstalled) == 0) << readFile(log) << readFile(err);
        EXPECT_EQ(entries(home), std::vector<std::string>{}) << readFile(log) << readFile(err);
        EXPECT_EQ(readFile(err).find(said) != std::string::npos, c.reported) << readFile(err);
        EXPECT_EQ(readFile(log).find(said), std::string::npos) << "said on stderr only";
        EXPECT_EQ(entries(prefix / "lib/vst"), (std::vector<std::string>{"MirelBusComp.vst", "MirelEQ.vst"}));
    }
}

// Killed while it copies the Audio Unit: what it had placed, and the folders it had made, are
// on record, and the uninstall leaves HOME as it was, half copies of killed installs included.
TEST_F(InstalledBundles, AnInstallKilledHalfWayIsUninstalledCompletely) {
    const fs::path home = m_root / "home2", bin = m_root / "bin", log = m_root / "killed.log";
    fs::create_directories(home);
    fs::create_directories(bin);
    std::ofstream(bin / "cp") << "#!/bin/sh\n"
                                 "case \"$*\" in *MirelDynamics.component*) kill -KILL $PPID; exit 1 ;; esac\n"
                                 "exec /bin/cp \"$@\"\n";
    fs::permissions(bin / "cp", fs::perms::owner_all);
    const std::string env = "HOME=" + shellQuoted(home) + " ";
    EXPECT_NE(run(env + "PATH=" + shellQuoted(bin) + ":\"$PATH\" " + installCommand(), log), 0) << readFile(log);
    EXPECT_TRUE(fs::exists(home / ".vst/MirelEQ.vst/Contents/Info.plist"));
    const std::string record = readFile(home / ".local/share/Velmora Audioworks/installed-bundles");
    EXPECT_NE(record.find("bundle\t" + (home / ".vst/MirelBusComp.vst").string()), std::string::npos) << record;
    EXPECT_NE(record.find("folder\t" + (home / ".component").string()), std::string::npos) << record;
    // What an install killed earlier, while copying, leaves beside the bundles.
    ASSERT_EQ(run("sh -c 'echo $$'", m_root / "pid"), 0);
    const std::string ended = readFile(m_root / "pid"), pid = ended.substr(0, ended.find('\n'));
    fs::create_directories(home / ".component" / (".MirelDynamics.component.installing." + pid) / "Contents");
    fs::create_directories(home / ".vst" / (".MirelBusComp.vst.replaced." + pid) / "Contents");

    ASSERT_EQ(run(env + installCommand() + " --uninstall", log), 0) << readFile(log);
    EXPECT_EQ(entries(home), std::vector<std::string>{}) << readFile(log);
}

// Installs that cannot give hosts a loadable bundle stop with a message that says why and what
// to do, before anything is placed.
TEST_F(InstalledBundles, AnInstallThatCannotWorkIsRefusedWithAReasonAndChangesNothing) {
    // A build folder whose modules carry a sanitizer's entry points.
    auto sanitized = [&](const char* marker) {
        const fs::path build = m_root / ("build-" + std::string(marker));
        for (const char* b : {"MirelEQ.vst", "MirelBusComp.vst", "MirelDynamics.component"}) {
            const fs::path contents = build / "bundles" / b / "Contents";
            fs::create_directories(contents / "x86_64-linux");
            std::ofstream(contents / "Info.plist") << "<plist/>";
            std::ofstream(contents / "x86_64-linux" / (fs::path(b).stem().string() + ".so"))
                << "\x7f" "ELF" << std::string(64, '\0') << marker << std::string(8, '\0');
        }
        return build;
    };
    struct Case {
        const char* what;
        std::string command;
        std::function<void(const fs::path& home)> prepare;
        std::string said;
    };
    const std::string installScript = "bash " + shellQuoted(kSource / "scripts/install") + " ";
    std::vector<Case> cases = {
        {"no build", installScript + shellQuoted(m_root / "nothing"), {},
         "is missing; build it first: bash " + (kSource / "scripts/build").string() + " release"},
        {"address sanitizer", installScript + shellQuoted(sanitized("__asan_init")), {}, "is a sanitizer build"},
        {"thread sanitizer", installScript + shellQuoted(sanitized("__tsan_init")), {}, "is a sanitizer build"},
        {"undefined-behaviour sanitizer", installScript + shellQuoted(sanitized("__ubsan_handle_add_overflow")), {},
         "is a sanitizer build"},
        {"~/.vst a link to nothing", installCommand(),
         [&](const fs::path& home) { fs::create_directory_symlink(m_root / "unmounted/vst", home / ".vst"); },
         "/.vst is a symbolic link to " + (m_root / "unmounted/vst").string() + ", which does not exist"},
        {"a prefix without --system", installCommand() + " --prefix /tmp", {}, "--prefix is for the system install"},
        {"a sanitizer build for the system",
         installScript + shellQuoted(sanitized("__asan_init")) + " --system --prefix " + shellQuoted(m_root / "prefix"),
         {}, " release, then sudo bash " + (kSource / "scripts/install").string() + " --system --prefix '"},
    };
    if (ZT_SANITIZED_BUILD)
        cases.push_back({"this very build", installScript + shellQuoted(kBuild), {},
                         "is a sanitizer build (MirelEQ.vst); hosts cannot load it. Install a release build: bash "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = m_root / "refused", log = m_root / "refused.log";
        fs::remove_all(home);
        fs::create_directories(home);
        if (c.prepare) c.prepare(home);
        const auto before = entries(home);
        EXPECT_EQ(run("HOME=" + shellQuoted(home) + " " + c.command, log), 1);
        EXPECT_NE(readFile(log).find("install: "), std::string::npos) << readFile(log);
        EXPECT_NE(readFile(log).find(c.said), std::string::npos) << readFile(log);
        EXPECT_EQ(entries(home), before) << readFile(log);
    }
}

}  // namespace
