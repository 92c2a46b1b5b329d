// The file dialog: the panel it describes for each action (filters from file-type groups,
// start path, name field, prompt), scripted answers, and the desktop chooser started with an
// argument vector (a stub chooser script first on PATH stands in for it).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "DebugTrace_GP.h"
#include "FileDialog_UIA.h"
#include "FileTestSupport.h"
#include "FileTypeManager_GP.h"
#include "UiaTestSupport.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using GP::FileTypeManager;
using WINSYS::FilePanelDesc;

namespace {

// Gives each test a fresh type registry with one preset type of two extensions (ztfx, vared) in
// one group, and a scripted panel in place of a real one. A test pushes answers into m_panel, and
// each panel that doModal shows uses up one of them. The description the panel was given can be
// read back through shown().
class FileDialogTest : public HeadlessLoopTest {
protected:
    void SetUp() override {
        // The registry is static, so types left by an earlier test are dropped before init;
        // otherwise they could turn up in the filters compared here.
        FileTypeManager::deInit();
        ASSERT_TRUE(FileTypeManager::init());
        // The handle from beginRegister brackets the registrations and has to be given back to
        // endRegister once the last one is done.
        auto h = FileTypeManager::beginRegister();
        m_pPresetType = FileTypeManager::registerType("EFK Preset", "EFK Presets", "ztfx", GP::makeMacMagic('Z', 'T', 'F', 'X'));
        FileTypeManager::registerExtensionForType(m_pPresetType, "vared");
        m_pPresetGroup = FileTypeManager::registerGroup("Presets", "Presets");
        FileTypeManager::registerTypeInGroup(m_pPresetType, m_pPresetGroup);
        FileTypeManager::endRegister(h);
        // The runner that was active before is kept, because TearDown has to put it back.
        m_pPrevious = WINSYS::installFilePanelRunner(&m_panel);
    }
    void TearDown() override {
        // The installed runner points at a member of this fixture, so it has to be replaced before
        // the fixture is destroyed.
        WINSYS::installFilePanelRunner(m_pPrevious);
        FileTypeManager::deInit();
    }
    const GP::FileTypeGroupDescr* allFiles() { return FileTypeManager::getStdGroup(FileTypeManager::eGroupAllFiles); }

    WINSYS::ScriptedFilePanel m_panel;
    WINSYS::IFilePanelRunner* m_pPrevious = nullptr;
    GP::FileTypeDescr* m_pPresetType = nullptr;
    GP::FileTypeGroupDescr* m_pPresetGroup = nullptr;
    TempFolder m_temp;
};

}  // namespace

// The all-files group adds no extension but sets allowsOtherFileTypes. So {1, 0} gives ztfx and
// vared with others allowed, while {0} alone gives no type list at all. The has... flags tell "not
// set" apart from "set to false": without filters, or for a folder, neither property is set.
TEST_F(FileDialogTest, FiltersComeFromTheGroups) {
    struct Case {
        const char* what;
        std::vector<int> groups;  // 0 all files, 1 presets, 2 wave
        FileDialog::eFileAction action;
        bool hasTypes;
        std::vector<std::string> types;
        bool hasOthers;
        bool others;
    } cases[] = {
        {"all files only", {0}, FileDialog::kOpenFile, false, {}, true, true},
        {"presets", {1}, FileDialog::kOpenFile, true, {"ztfx", "vared"}, true, false},
        {"presets and all", {1, 0}, FileDialog::kSaveFile, true, {"ztfx", "vared"}, true, true},
        {"two groups in order", {2, 1}, FileDialog::kOpenFile, true, {"wav", "ztfx", "vared"}, true, false},
        {"no filters", {}, FileDialog::kOpenFile, false, {}, false, false},
        {"folder ignores filters", {1, 0}, FileDialog::kChooseFolder, false, {}, false, false},
    };
    for (const auto& c : cases) {
        FileDialog d;
        for (int g : c.groups) {
            // The wave group has no getter of its own here, so it is reached through the standard
            // wave type.
            const GP::FileTypeGroupDescr* group =
                g == 0 ? allFiles() : g == 1 ? m_pPresetGroup : FileTypeManager::getStdType(FileTypeManager::eWav)->getGroup();
            // The order of the calls is the order of the extensions: {2, 1} must give wav before
            // ztfx and vared.
            d.addTypeFilter(group);
        }
        // describe builds the description without showing a panel, so no answer has to be pushed.
        const FilePanelDesc p = d.describe(c.action);
        EXPECT_EQ(p.hasAllowedFileTypes, c.hasTypes) << c.what;
        EXPECT_EQ(p.allowedFileTypes, c.types) << c.what;
        EXPECT_EQ(p.hasAllowsOtherFileTypes, c.hasOthers) << c.what;
        EXPECT_EQ(p.allowsOtherFileTypes, c.others) << c.what;
    }
}

TEST_F(FileDialogTest, PanelKindsFollowTheAction) {
    FileDialog d;
    d.setCaption("EFK Preset");
    FilePanelDesc open = d.describe(FileDialog::kOpenFile);
    EXPECT_EQ(open.kind, FilePanelDesc::eKind::Open);
    EXPECT_FALSE(open.canCreateDirectories);
    EXPECT_TRUE(open.canChooseFiles);
    EXPECT_EQ(open.title, "EFK Preset");
    // Without a call to setShowExtension the property stays unset, which leaves the choice to the
    // panel.
    EXPECT_FALSE(open.hasExtensionHidden);
    FilePanelDesc folder = d.describe(FileDialog::kChooseFolder);
    EXPECT_EQ(folder.kind, FilePanelDesc::eKind::ChooseFolder);
    EXPECT_EQ(folder.prompt, "Choose");
    EXPECT_TRUE(folder.canChooseDirectories);
    EXPECT_FALSE(folder.canChooseFiles);
    EXPECT_FALSE(folder.allowsMultipleSelection);
    EXPECT_TRUE(folder.canCreateDirectories);
    // The same dialog is described again after the setters, so describe has to work from the
    // current settings and not from an earlier result.
    d.setCanCreateFolders(false);
    d.setShowExtension(true);
    d.setCaption(nullptr);
    folder = d.describe(FileDialog::kChooseFolder);
    EXPECT_FALSE(folder.canCreateDirectories);
    EXPECT_TRUE(folder.hasExtensionHidden);
    // The panel property is the reverse of the setter: showing the extension means extensionHidden
    // is false.
    EXPECT_FALSE(folder.extensionHidden);
    EXPECT_TRUE(folder.title.empty());
}

TEST_F(FileDialogTest, SaveOnAnExistingFileFillsTheNameAndOnAFolderLeavesItEmpty) {
    // The file has to exist on disk, since the start path is split into folder and name for a file
    // but taken whole as the folder for a directory.
    writeFile(m_temp / "Warm Bass.ztfx", {1});
    FileDialog d;
    d.setInitialFileOrDirectory((m_temp / "Warm Bass.ztfx").string());
    FilePanelDesc p = d.describe(FileDialog::kSaveFile);
    EXPECT_EQ(p.nameField, "Warm Bass.ztfx");
    EXPECT_EQ(p.directory, m_temp.path().string());
    d.setInitialFileOrDirectory(m_temp.path().string());
    p = d.describe(FileDialog::kSaveFile);
    EXPECT_TRUE(p.nameField.empty());
    EXPECT_EQ(p.directory, m_temp.path().string());
    // Opening never fills a name.
    d.setInitialFileOrDirectory((m_temp / "Warm Bass.ztfx").string());
    EXPECT_TRUE(d.describe(FileDialog::kOpenFile).nameField.empty());
}

TEST_F(FileDialogTest, AnswersAndCancelClearsAnEarlierName) {
    FileDialog d;
    m_panel.pushOK("/home/u/Presets/A.ztfx");
    EXPECT_TRUE(d.doModal(FileDialog::kOpenFile, nullptr));
    EXPECT_EQ(d.getFileName(), "/home/u/Presets/A.ztfx");
    // The first call left a name in the dialog. A cancel has to clear it, or the caller could take
    // the old file for the new choice.
    m_panel.pushCancel();
    EXPECT_FALSE(d.doModal(FileDialog::kSaveFile, nullptr));
    EXPECT_TRUE(d.getFileName().empty());
    EXPECT_EQ(d.getAction(), FileDialog::kSaveFile);
    // This answer stays in the queue: 3 is no known action, so doModal returns before a panel is
    // shown and the count of shown panels stays at 2.
    m_panel.pushOK("/x");
    EXPECT_FALSE(d.doModal(FileDialog::eFileAction(3), nullptr));
    EXPECT_EQ(m_panel.shown().size(), 2u);  // no panel for an unknown action
}

TEST_F(FileDialogTest, OnlyAbsolutePathsOfAtMost4096BytesAreTaken) {
    struct Case {
        std::string path;
        // The limit counts the leading slash: 1 + 4095 = 4096 bytes is taken, 1 + 4096 = 4097 is
        // refused. A refused reply acts like a cancel, with a false result and an empty name.
        bool taken;
    } cases[] = {{"relative/path", false}, {"", false}, {"/" + std::string(4095, 'a'), true},
                 {"/" + std::string(4096, 'a'), false}};
    for (const auto& c : cases) {
        FileDialog d;
        m_panel.pushOK(c.path);
        EXPECT_EQ(d.doModal(FileDialog::kOpenFile, nullptr), c.taken) << c.path.size();
        EXPECT_EQ(d.getFileName(), c.taken ? c.path : "");
    }
}

TEST_F(FileDialogTest, CustomiserSeesOnlyTheSavePanel) {
    FileDialog d;
    int calls = 0;
    d.setPanelCustomiser([&](FilePanelDesc& p) {
        ++calls;
        p.nameField = "Custom.ztfx";
    });
    // Two answers, one for each doModal below; cancelling is enough because the customiser runs
    // before the panel is shown.
    m_panel.pushCancel();
    m_panel.pushCancel();
    d.doModal(FileDialog::kOpenFile, nullptr);
    d.doModal(FileDialog::kSaveFile, nullptr);
    EXPECT_EQ(calls, 1);
    // The last panel shown is the save panel, and it carries the name the customiser wrote, so the
    // change is made on the description that is really used.
    EXPECT_EQ(m_panel.shown().back().nameField, "Custom.ztfx");
}

namespace {

// A stub chooser first on PATH: it stores its arguments (NUL-separated) and prints a reply.
class ChooserTest : public FileDialogTest {
protected:
    // The base class installs m_panel first and remembers the runner before it. Installing
    // m_chooser on top leaves m_pPrevious alone, so the base TearDown still restores the right
    // one.
    void SetUp() override {
        FileDialogTest::SetUp();
        WINSYS::installFilePanelRunner(&m_chooser);
        // The value is copied into a string because the pointer from getenv may become invalid
        // with the next setenv.
        m_oldPath = getenv("PATH") ? getenv("PATH") : "";
        std::filesystem::create_directories(m_temp / "bin");
        // The stub is a separate process, so it learns through the environment where to store its
        // arguments and what to answer.
        setenv("ZT_STUB_ARGS", (m_temp / "args").c_str(), 1);
        unsetenv("ZT_STUB_FAIL");
    }
    void TearDown() override {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("ZT_STUB_ARGS");
        unsetenv("ZT_STUB_REPLY");
        unsetenv("ZT_STUB_FAIL");
        // The base class comes last; it puts back the runner while m_chooser still exists.
        FileDialogTest::TearDown();
    }
    // The script writes its arguments before it looks at ZT_STUB_FAIL, so they are recorded for a
    // failing run too. Each run overwrites the argument file, which means args() shows the latest
    // call.
    void installStub(const std::string& name) {
        const auto path = m_temp / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$ZT_STUB_ARGS\"\n"
                               "[ -n \"$ZT_STUB_FAIL\" ] && exit 1\n"
                               "printf '%s\\n' \"$ZT_STUB_REPLY\"\n";
        // The stream above is a temporary that closes at the end of its statement. The script is
        // therefore complete, and no longer open for writing, when it is run.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        setenv("PATH", (m_temp / "bin").c_str(), 1);  // nothing else: a real chooser must not run
    }
    // Splits the stored bytes at each NUL: "a\0bc\0" gives "a" from bytes 0 to 1 and "bc" from
    // bytes 2 to 4. Blanks, quotes and line breaks in an argument survive, and so do empty
    // arguments. If the stub never ran there is no file and the result is empty.
    std::vector<std::string> args() {
        std::ifstream in(m_temp / "args", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string all = ss.str();
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == '\0') {
                out.push_back(all.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }

    WINSYS::ChooserFilePanel m_chooser;
    std::string m_oldPath;
};

}  // namespace

TEST_F(ChooserTest, ZenityGetsAnArgumentVectorForEachAction) {
    installStub("zenity");
    // Creates the folder p as well, so that both start paths in the table exist.
    writeFile(m_temp / "p" / "Old.ztfx", {1});
    const std::string dir = (m_temp / "p").string();
    struct Case {
        FileDialog::eFileAction action;
        std::string initial;
        std::vector<std::string> expect;
    } cases[] = {
        {FileDialog::kOpenFile, dir,
         {"--file-selection", "--title=Load", "--filename=" + dir + "/", "--file-filter=Supported files | *.ztfx *.vared",
          "--file-filter=All files | *"}},
        {FileDialog::kSaveFile, dir + "/Old.ztfx",
         {"--file-selection", "--title=Load", "--save", "--filename=" + dir + "/Old.ztfx",
          "--file-filter=Supported files | *.ztfx *.vared", "--file-filter=All files | *"}},
        {FileDialog::kChooseFolder, dir, {"--file-selection", "--title=Load", "--directory", "--filename=" + dir + "/"}},
    };
    // A folder as start path gets a slash at its end, while an existing file is passed whole. The
    // folder action drops both filters although they are added in each round. Whole vectors are
    // compared, so the order of the options counts.
    for (const auto& c : cases) {
        FileDialog d;
        d.setCaption("Load");
        d.setInitialFileOrDirectory(c.initial);
        d.addTypeFilter(m_pPresetGroup);
        d.addTypeFilter(allFiles());
        setenv("ZT_STUB_REPLY", (dir + "/New.ztfx").c_str(), 1);
        EXPECT_TRUE(d.doModal(c.action, nullptr));
        // The stub ends its reply with a line break, which must not become part of the file name.
        EXPECT_EQ(d.getFileName(), dir + "/New.ztfx");
        EXPECT_EQ(args(), c.expect);
    }
}

TEST_F(ChooserTest, KdialogIsTheFallback) {
    installStub("kdialog");
    FileDialog d;
    d.setCaption("Save Preset");
    // This path does not exist and still reaches the chooser as it is, with no slash added.
    d.setInitialFileOrDirectory("/nowhere/Dir");
    d.addTypeFilter(m_pPresetGroup);
    setenv("ZT_STUB_REPLY", "/tmp/x.ztfx", 1);
    EXPECT_TRUE(d.doModal(FileDialog::kSaveFile, nullptr));
    EXPECT_EQ(args(), (std::vector<std::string>{"--title", "Save Preset", "--getsavefilename", "/nowhere/Dir",
                                                "*.ztfx *.vared|Supported files"}));
    // A second run of the same dialog: the caption and start path still apply, while the filter is
    // left out for a folder.
    EXPECT_TRUE(d.doModal(FileDialog::kChooseFolder, nullptr));
    EXPECT_EQ(args(), (std::vector<std::string>{"--title", "Save Preset", "--getexistingdirectory", "/nowhere/Dir"}));
}

TEST_F(ChooserTest, QuotesAndShellCharactersReachTheChooserUnchanged) {
    installStub("zenity");
    const std::string marker = (m_temp / "pwned").string();
    const std::string title = "It's \"mine\" $(touch " + marker + "); touch " + marker + " `id`";
    const std::string folder = (m_temp / "a'b \"c\" $(x);y").string();
    std::filesystem::create_directories(folder);
    FileDialog d;
    d.setCaption(title.c_str());
    d.setInitialFileOrDirectory(folder);
    setenv("ZT_STUB_REPLY", (folder + "/$(rm -rf x);.ztfx").c_str(), 1);
    EXPECT_TRUE(d.doModal(FileDialog::kOpenFile, nullptr));
    EXPECT_EQ(d.getFileName(), folder + "/$(rm -rf x);.ztfx");
    // The title holds quotes, blanks and semicolons and still has to arrive as one element; a
    // command line put together as text would split or change it.
    EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--title=" + title, "--filename=" + folder + "/"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ChooserTest, CancelAndBadRepliesCountAsCancelled) {
    installStub("zenity");
    FileDialog d;
    // This answer would make doModal succeed if the scripted panel were asked by mistake.
    m_panel.pushOK("/unused");
    setenv("ZT_STUB_FAIL", "1", 1);
    EXPECT_FALSE(d.doModal(FileDialog::kOpenFile, nullptr));
    unsetenv("ZT_STUB_FAIL");
    // Here the chooser itself succeeds, but a relative path is refused just like one from the
    // scripted panel.
    setenv("ZT_STUB_REPLY", "relative.ztfx", 1);
    EXPECT_FALSE(d.doModal(FileDialog::kOpenFile, nullptr));
    EXPECT_TRUE(d.getFileName().empty());
}

TEST_F(ChooserTest, WithoutAChooserDoModalIsFalse) {
    setenv("PATH", (m_temp / "bin").c_str(), 1);  // empty folder
    FileDialog d;
    // A successful run comes first so that the dialog holds a name; the last check can then show
    // that the failed run cleared it.
    m_panel.pushOK("/left/over");
    WINSYS::installFilePanelRunner(&m_panel);
    EXPECT_TRUE(d.doModal(FileDialog::kOpenFile, nullptr));
    WINSYS::installFilePanelRunner(&m_chooser);
    // Listed mode with this group lets the trace of the dialog through. Both settings are global
    // and are reset below so that later tests stay quiet.
    GP::s_setDebugTraceGroups = {"ZT.UIA"};
    GP::DebugTrace::s_theMode = GP::DebugTrace::eModeListed;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(d.doModal(FileDialog::kOpenFile, nullptr));
    const std::string trace = testing::internal::GetCapturedStderr();
    GP::DebugTrace::clearGroupFilter();
    GP::DebugTrace::s_theMode = GP::DebugTrace::eModeNone;
    // One line break means one message for the failed call.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;
    EXPECT_NE(trace.find("ZT.UIA.FileDialog: "), std::string::npos) << trace;
    EXPECT_TRUE(d.getFileName().empty());
}

TEST_F(ChooserTest, TheLoopKeepsRunningWhileTheChooserIsOpen) {
    const auto path = m_temp / "bin" / "zenity";
    // A stub of its own, because it has to stay open for 0.3 seconds. PATH holds nothing but the
    // stub folder, so sleep needs its full path.
    std::ofstream(path) << "#!/bin/sh\n/bin/sleep 0.3\necho /done\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    setenv("PATH", (m_temp / "bin").c_str(), 1);  // nothing else: a real chooser must not run
    int ran = 0;
    // Starts as true so that the false checked below can come only from the nested call.
    bool nested = true;
    // Queued before the dialog opens, so it can run only if doModal keeps handling the loop while
    // it waits for the chooser.
    m_ws.post([&] {
        ++ran;
        // A second request while the chooser is open is refused at once.
        FileDialog other;
        nested = other.doModal(FileDialog::kOpenFile, nullptr);
    });
    FileDialog d;
    EXPECT_TRUE(d.doModal(FileDialog::kOpenFile, nullptr));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(nested);
    // The refused second request must not disturb the first one, which still gets its own reply.
    EXPECT_EQ(d.getFileName(), "/done");
}
