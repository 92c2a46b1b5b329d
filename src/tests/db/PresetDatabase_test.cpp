// The preset database on a temporary folder tree: factory order, user walk and sort, renaming
// on rescan, the next/previous ring, adding and removing entries, the exchange-format reader,
// checked names, the files a preset manager may delete, and what is no preset file under a
// preset's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

#include "Bank_SOUND.h"
#include "DLVFile_DLV.h"
#include "DLVWriter_DLV.h"
#include "ItemIterator_EFK.h"
#include "PresetDatabaseTestSupport.h"
#include "Toolbox_EFK.h"

namespace ZT::EFK::DB::TEST {
namespace {

namespace fs = std::filesystem;

// Keeps the list's order, so a comparison against the result checks the sort as well as the
// contents.
std::vector<std::string> names(const std::vector<Preset>& list) {
    std::vector<std::string> out;
    for (const Preset& p : list) out.push_back(p.name);
    return out;
}

// Holds a list to its numbering rule: an entry's index equals its position, and no entry is the
// placeholder for "no preset". An empty list passes trivially, so callers check the names or the
// size separately.
void expectNumbered(const std::vector<Preset>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].index, i);
        EXPECT_FALSE(list[i].none);
    }
}

// Runs a container-format init with the same application id that writeZTSFile stamps by default,
// so test files count as this product's own unless a test passes another id. The order argument
// holds the factory entries, written without extension and relative to the factory folder.
bool initZTS(PresetDatabase& db, const std::vector<std::string>& order) {
    return db.init(order, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ", kAppId, PresetDatabase::ePresetFormatZTS);
}

// Covers both ways a file gets listed. Factory presets are looked up one by one from the order
// list, so Unlisted.ztfx stays out although it is a good file. User presets come from walking the
// folder tree, so Alpha is found two folders down.
TEST(PresetDatabaseScan, FindsFactoryPresetsInOrderAndUserPresetsSortedAndNumbered) {
    PresetTree t;
    ASSERT_TRUE(t.libOk());
    writeZTSFile(t.factory / "Bass" / "Deep.ztfx", "Deep");
    writeZTSFile(t.factory / "Lead.ztfx", "Lead");
    writeZTSFile(t.factory / "My.ztfx", "My");
    writeZTSFile(t.factory / "Unlisted.ztfx", "Unlisted");
    writeZTSFile(t.user / "Zed.ztfx", "Zed");
    writeZTSFile(t.user / "ax.ztfx", "ax");
    writeZTSFile(t.user / "Bx.ztfx", "Bx");
    writeZTSFile(t.user / "Sub" / "Deeper" / "Alpha.ztfx", "Alpha");
    writeZTSFile(t.user / "Sub" / "Upper.ZTFX", "Upper");  // extensions compare exactly
    writeBytes(t.user / "notes.txt", "not a preset");
    writeBytes(t.user / "Broken.ztfx", "garbage");

    // The flag is static and outlives the database object, so it is cleared first; otherwise a
    // value left by another test could satisfy the check below.
    PresetDatabase::s_bFoundFactoryPresetsInRoot = false;
    // Missing has no file and leaves no gap: the three entries found are numbered 0, 1, 2. My.Deep
    // becomes My.ztfx because what follows the last dot is taken for an extension and replaced.
    ASSERT_TRUE(initZTS(t.db, {"Bass/Deep", "Lead", "Missing", "My.Deep"}));

    const auto& f = t.db.getFactoryPresets();
    EXPECT_EQ(names(f), (std::vector<std::string>{"Deep", "Lead", "My"}));
    expectNumbered(f);
    for (const Preset& p : f) EXPECT_TRUE(p.factory);
    EXPECT_EQ(f[0].path, t.factory / "Bass" / "Deep.ztfx");
    EXPECT_EQ(f[2].path, t.factory / "My.ztfx");  // the last extension is replaced
    EXPECT_TRUE(PresetDatabase::s_bFoundFactoryPresetsInRoot);

    // Sub-folders first, then the path bytes: upper-case before lower-case.
    const auto& u = t.db.getUserPresets();
    // Alpha leads because it lies in a sub-folder. Among the files of the top folder the first
    // bytes decide: B (0x42), Z (0x5A), a (0x61). The text file, the unreadable Broken.ztfx and
    // Upper.ZTFX are left out without making the scan fail.
    EXPECT_EQ(names(u), (std::vector<std::string>{"Alpha", "Bx", "Zed", "ax"}));
    expectNumbered(u);
    for (const Preset& p : u) EXPECT_FALSE(p.factory);
    EXPECT_EQ(t.db.getPresetFormat(), PresetDatabase::ePresetFormatZTS);
}

TEST(PresetDatabaseScan, RootFlagStaysClearWhenEveryFactoryEntryHasAFolder) {
    PresetTree t;
    writeZTSFile(t.factory / "Bass" / "Deep.ztfx", "Deep");
    PresetDatabase::s_bFoundFactoryPresetsInRoot = false;
    ASSERT_TRUE(initZTS(t.db, {"Bass/Deep", "../../user/Mirel EQ/Escape"}));
    EXPECT_FALSE(PresetDatabase::s_bFoundFactoryPresetsInRoot);
    EXPECT_EQ(t.db.getFactoryPresets().size(), 1u);  // an order entry never leaves the factory folder
}

TEST(PresetDatabaseScan, MissingFoldersGiveEmptyListsAndTheUserFolderIsCreated) {
    PresetTree t;
    // The tree's constructor makes the parent of the user folder but not the folder itself, nor
    // the factory folder. Init therefore has to ask for the user location with its create argument
    // set, and a missing factory folder must not make it fail.
    ASSERT_TRUE(initZTS(t.db, {"Lead"}));
    EXPECT_TRUE(t.db.getFactoryPresets().empty());
    EXPECT_TRUE(t.db.getUserPresets().empty());
    EXPECT_TRUE(fs::is_directory(t.user));
}

// The file name wins over the name stored inside the file. For a user file the scan also writes
// the file name back into the file; for a factory file it changes just the listed name.
TEST(PresetDatabaseScan, ListsContainerFilesUnderTheirFileNameAndRenamesOnlyUserFiles) {
    PresetTree t;
    writeZTSFile(t.factory / "Lead.ztfx", "Old Lead");
    writeZTSFile(t.user / "New Name.ztfx", "Old Name");
    // Taken before the scan, so that any rewrite of the factory file shows up, whichever part of
    // it changed.
    const std::string factoryBytes = readBytes(t.factory / "Lead.ztfx");
    ASSERT_TRUE(initZTS(t.db, {"Lead"}));

    ASSERT_EQ(t.db.getFactoryPresets().size(), 1u);
    EXPECT_EQ(t.db.getFactoryPresets()[0].name, "Lead");
    EXPECT_EQ(readBytes(t.factory / "Lead.ztfx"), factoryBytes);  // never written

    ASSERT_EQ(t.db.getUserPresets().size(), 1u);
    EXPECT_EQ(t.db.getUserPresets()[0].name, "New Name");
    // storedName loads the file into a repository of its own, so this checks what is on disk and
    // not what the database remembers.
    EXPECT_EQ(storedName(t.user / "New Name.ztfx"), "New Name");
    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.user), fs::directory_iterator()), 1);
}

// A linked file whose stored name differs from its link name would normally be due for renaming.
// Two outcomes are ruled out: changing the target outside the user folder, and replacing the link
// by a regular file when the temporary file is moved into place. The entry still carries the
// link's name.
TEST(PresetDatabaseScan, RenameDoesNotWriteThroughASymbolicLink) {
    PresetTree t;
    const fs::path outside = t.root / "elsewhere" / "Target.ztfx";
    writeZTSFile(outside, "Stored");
    const std::string before = readBytes(outside);
    fs::create_directories(t.user);
    fs::create_symlink(outside, t.user / "Linked.ztfx");
    ASSERT_TRUE(initZTS(t.db, {}));
    ASSERT_EQ(t.db.getUserPresets().size(), 1u);
    EXPECT_EQ(t.db.getUserPresets()[0].name, "Linked");
    EXPECT_EQ(readBytes(outside), before);
    EXPECT_TRUE(fs::is_symlink(t.user / "Linked.ztfx"));
}

// Links to files are listed, as the test above shows, but links to folders are not entered. That
// keeps the walk inside the user folder and out of cycles.
TEST(PresetDatabaseScan, DoesNotFollowLinkedFolders) {
    PresetTree t;
    writeZTSFile(t.root / "elsewhere" / "Far.ztfx", "Far");
    fs::create_directories(t.user);
    fs::create_directory_symlink(t.root / "elsewhere", t.user / "Linked");
    ASSERT_TRUE(initZTS(t.db, {}));
    EXPECT_TRUE(t.db.getUserPresets().empty());
}

// What users and other programs leave under a preset's name: a named pipe (opening it would block
// the host's thread until a writer came), links to a pipe, to devices and to themselves, a socket,
// a huge sparse file, an empty file, a folder. The scan ends and lists the presets beside them.
TEST(PresetDatabaseScan, ObjectsThatAreNoPresetFilesAreSkippedWithoutBlocking) {
    PresetTree t;
    writeZTSFile(t.factory / "Good.ztfx", "Good");
    writeZTSFile(t.user / "Mine.ztfx", "Mine");
    // One pipe in each folder, since the two are reached by different routes: the factory one
    // through the order list, the user one through the folder walk. Both routes need the check for
    // a regular file before opening.
    ASSERT_EQ(::mkfifo((t.factory / "Pipe.ztfx").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((t.user / "Pipe.ztfx").c_str(), 0644), 0);
    fs::create_symlink(t.user / "Pipe.ztfx", t.user / "Pipe link.ztfx");
    fs::create_symlink("/dev/zero", t.user / "Zero.ztfx");
    fs::create_symlink("/dev/urandom", t.user / "Random.ztfx");
    // The target is relative to the link's own folder, so the link names itself and resolving it
    // ends in an error instead of a file.
    fs::create_symlink("Loop.ztfx", t.user / "Loop.ztfx");
    fs::create_directory(t.user / "Folder.ztfx");
    writeBytes(t.user / "Empty.ztfx", "");
    writeBytes(t.user / "Huge.ztfx", "");
    // Growing the file writes no data, so on a file system with sparse files the 8 GiB take almost
    // no space. The cast comes before the shift because 8 << 30 does not fit a 32-bit int.
    fs::resize_file(t.user / "Huge.ztfx", uint64_t(8) << 30);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (t.user / "Socket.ztfx").string();
    // The copy below has no bound of its own. The strict comparison leaves room for the
    // terminating zero in the fixed-size sun_path, and a long temporary folder path fails here
    // instead of overrunning it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket object in the user folder; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    // The scan runs on a thread of its own so that a blocking open shows up as a timeout rather
    // than hanging the test program.
    auto scanned = std::async(std::launch::async, [&] { return initZTS(t.db, {"Pipe", "Good"}); });
    if (scanned.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A non-fatal failure, because returning here would run the future's destructor, which
        // waits for the scan and would hang. Opening a pipe for writing without blocking succeeds
        // just when a reader is there; closing it again gives that reader end of file. Without a
        // reader the open fails and close merely gets -1. The repeats serve a scan that opens the
        // same pipe more than once, for instance through the link.
        ADD_FAILURE() << "the scan blocks";
        // Writers that come and go end the waits.
        for (const fs::path& pipe : {t.factory / "Pipe.ztfx", t.user / "Pipe.ztfx"})
            for (int i = 0; i < 3; ++i) ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // Getting the result also joins the scan's thread, so the lists below are read after it has
    // finished with them.
    EXPECT_TRUE(scanned.get());
    ::close(sock);
    EXPECT_EQ(names(t.db.getFactoryPresets()), std::vector<std::string>{"Good"});
    EXPECT_EQ(names(t.db.getUserPresets()), std::vector<std::string>{"Mine"});
}

// File names are bytes: a name in decomposed form (as files copied from another system keep it)
// names that file, not its composed twin.
TEST(PresetDatabaseScan, DecomposedFileNamesAreListedAndRenamedInPlace) {
    PresetTree t;
    // The bytes cc 81 are the combining acute accent U+0301 after a plain e. The composed form is
    // the single character U+00E9, bytes c3 a9, so the two spellings look alike but are different
    // file names on a byte-exact file system.
    const fs::path decomposed = t.user / "Cafe\xcc\x81 Bus.ztfx";
    // The file is saved under a plain name and then moved, so the decomposed name reaches the disk
    // byte for byte without passing through the repository's save.
    writeZTSFile(t.user / "Seed.ztfx", "Old Name");
    fs::rename(t.user / "Seed.ztfx", decomposed);
    ASSERT_TRUE(initZTS(t.db, {}));
    ASSERT_EQ(t.db.getUserPresets().size(), 1u);
    EXPECT_EQ(t.db.getUserPresets()[0].name, "Caf\xc3\xa9 Bus");  // listed in form C
    EXPECT_EQ(t.db.getUserPresets()[0].path, decomposed);
    EXPECT_EQ(storedName(decomposed), "Caf\xc3\xa9 Bus");
    // Writing the new stored name through the composed spelling would leave a second file beside
    // the first; the folder must still hold just the one.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(t.user)) files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<fs::path>{decomposed});
}

TEST(PresetDatabaseScan, ForeignPresetsAreSkippedAndEachPresetOfAFileIsListed) {
    PresetTree t;
    // An authoring id one above the product's own is enough to make the file foreign, and it gets
    // no entry.
    writeZTSFile(t.user / "Other.ztfx", "Other", kAppId + 1);
    writeZTSFile(t.user / "Three.ztfx", "Three", kAppId, 3);
    writeZTSFile(t.user / "Marked.ztfx", "Marked", kAppId, 1, true);
    ASSERT_TRUE(initZTS(t.db, {}));
    const auto& u = t.db.getUserPresets();
    // One entry from Marked.ztfx and three from Three.ztfx; Other.ztfx adds none.
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(names(u), (std::vector<std::string>{"Marked", "Three", "Three", "Three"}));
    EXPECT_TRUE(u[0].factory);  // factory content inside the user folder
    EXPECT_FALSE(u[1].factory);
    // Presets of one file share path and name, so the uuid is what tells them apart. Code that
    // identifies an entry by path alone would mix these three up.
    EXPECT_EQ(u[1].path, u[3].path);
    EXPECT_FALSE(u[1].uuid == u[2].uuid);
    EXPECT_FALSE(u[2].uuid == u[3].uuid);
    expectNumbered(u);
}

TEST(PresetDatabaseScan, RescanFollowsAddedRenamedAndRemovedFiles) {
    PresetTree t;
    writeZTSFile(t.user / "A.ztfx", "A");
    writeZTSFile(t.user / "B.ztfx", "B");
    writeZTSFile(t.user / "C.ztfx", "C");
    ASSERT_TRUE(initZTS(t.db, {}));
    ASSERT_EQ(names(t.db.getUserPresets()), (std::vector<std::string>{"A", "B", "C"}));

    writeZTSFile(t.user / "Sub" / "D.ztfx", "D");
    // The moved file still stores the name B, so the rescan has both to list it as E and to write
    // that name into it.
    fs::rename(t.user / "B.ztfx", t.user / "E.ztfx");
    fs::remove(t.user / "A.ztfx");
    EXPECT_TRUE(t.db.scan());
    // D sorts first although its name is later than C, because it lies in a sub-folder. Nothing of
    // the earlier scan may remain: A is gone and the numbers start again at 0.
    EXPECT_EQ(names(t.db.getUserPresets()), (std::vector<std::string>{"D", "C", "E"}));
    expectNumbered(t.db.getUserPresets());
    EXPECT_EQ(storedName(t.user / "E.ztfx"), "E");
}

TEST(PresetDatabaseInit, UnknownFormatFailsWithoutScanAndTheFirstReaderStays) {
    PresetTree t;
    writeZTSFile(t.user / "A.ztfx", "A");
    // A readable preset lies in the user folder, so the empty list shows that the failed init
    // stopped before scanning and did not merely find nothing.
    EXPECT_FALSE(t.db.init({}, {}, "", "", kAppId, PresetDatabase::ePresetFormatNone));
    EXPECT_TRUE(t.db.getUserPresets().empty());
    EXPECT_FALSE(t.db.getReader());

    ASSERT_TRUE(initZTS(t.db, {}));
    EXPECT_EQ(t.db.getUserPresets().size(), 1u);
    // The second init changes the format but keeps reading container files.
    ASSERT_TRUE(t.db.init({}, {"X"}, "T", "S", kAppId, PresetDatabase::ePresetFormatDLV));
    // A.ztfx is a container file, so finding it under the exchange format proves that the reader
    // of the first init is still in use. The format, bank chain and category values do follow the
    // second call.
    EXPECT_EQ(t.db.getUserPresets().size(), 1u);
    EXPECT_EQ(t.db.getPresetFormat(), PresetDatabase::ePresetFormatDLV);
    EXPECT_EQ(t.db.getBankChain(), (std::vector<std::string>{"X"}));
    EXPECT_EQ(t.db.getCategoryType(), "T");
    EXPECT_EQ(t.db.getCategorySubType(), "S");
}

// Entries without files: the ring only looks at the lists.
Preset entry(const std::string& name, bool factory) {
    // Path and name come from the same string, so entries with different names also differ in
    // path. Index and uuid keep what a default Preset gives them.
    Preset p;
    p.factory = factory;
    p.none = false;
    p.name = name;
    p.path = fs::path("/presets") / (name + ".ztfx");
    return p;
}

// The ring is the factory list followed by the user list, here F0, F1, U0, U1 and back to F0. A
// current preset that is not in it has no neighbours, so next starts at the front and previous at
// the back.
TEST(PresetDatabaseRing, StepsThroughFactoryThenUserPresets) {
    PresetDatabase db;
    const Preset F0 = entry("F0", true), F1 = entry("F1", true);
    const Preset U0 = entry("U0", false), U1 = entry("U1", false);
    // One call fills both lists; the factory flag of an entry decides which list it joins.
    db.addPresets({F0, F1, U0, U1});
    const Preset none;
    const Preset stranger = entry("elsewhere", false);
    struct Case {
        const Preset* current;
        const char* next;
        const char* prev;
    };
    const Case cases[] = {
        {&F0, "F1", "U1"}, {&F1, "U0", "F0"}, {&U0, "U1", "F1"}, {&U1, "F0", "U0"},
        {&none, "F0", "U1"}, {&stranger, "F0", "U1"},
    };
    // The current presets are local copies and not elements of the lists, so the look-up has to
    // compare entries and cannot rely on addresses.
    for (const Case& c : cases) {
        Preset out;
        ASSERT_TRUE(db.getNextPreset(*c.current, out)) << c.current->name;
        EXPECT_EQ(out.name, c.next) << "next of " << c.current->name;
        EXPECT_FALSE(out.none);
        ASSERT_TRUE(db.getPrevPreset(*c.current, out)) << c.current->name;
        EXPECT_EQ(out.name, c.prev) << "previous of " << c.current->name;
    }
}

TEST(PresetDatabaseRing, OneListWrapsOntoItselfAndNoListGivesFalse) {
    {
        // With no factory presets the user list forms the whole ring: the step after its last
        // entry skips the empty list and comes back to U0. The next block does the same with the
        // lists swapped.
        PresetDatabase db;
        db.addPresets({entry("U0", false), entry("U1", false)});
        Preset out;
        ASSERT_TRUE(db.getNextPreset(db.getUserPresets()[1], out));
        EXPECT_EQ(out.name, "U0");
        ASSERT_TRUE(db.getPrevPreset(db.getUserPresets()[0], out));
        EXPECT_EQ(out.name, "U1");
    }
    {
        PresetDatabase db;
        db.addPresets({entry("F0", true), entry("F1", true)});
        Preset out;
        ASSERT_TRUE(db.getNextPreset(db.getFactoryPresets()[1], out));
        EXPECT_EQ(out.name, "F0");
        ASSERT_TRUE(db.getPrevPreset(db.getFactoryPresets()[0], out));
        EXPECT_EQ(out.name, "F1");
    }
    PresetDatabase db;
    // Filled beforehand to show that a failed step leaves the caller's preset untouched.
    Preset out = entry("kept", false);
    EXPECT_FALSE(db.getNextPreset(Preset(), out));
    EXPECT_FALSE(db.getPrevPreset(entry("x", true), out));
    EXPECT_EQ(out.name, "kept");
}

TEST(PresetDatabaseEdit, AddReplacesInPlaceOrInsertsSortedAndRemoveRenumbers) {
    PresetDatabase db;
    db.addPresets({entry("b", false), entry("d", false)});
    // A copy of the entry d that keeps its path and uuid. Name and index take no part in
    // recognising an entry, so adding the copy replaces d instead of making a third entry.
    Preset renamed = db.getUserPresets()[1];
    renamed.name = "d again";
    renamed.index = 7;
    db.addPresets({renamed});
    EXPECT_EQ(names(db.getUserPresets()), (std::vector<std::string>{"b", "d again"}));
    EXPECT_EQ(db.getUserPresets()[1].index, 7u);  // replaced in place, not renumbered

    // A new entry goes to its sorted place, and inserting renumbers the whole list: "d again"
    // loses the odd index 7 and gets 2.
    db.addPresets({entry("a", false)});
    EXPECT_EQ(names(db.getUserPresets()), (std::vector<std::string>{"a", "b", "d again"}));
    expectNumbered(db.getUserPresets());

    db.addPresets({entry("F0", true), entry("F1", true), entry("F2", true)});
    // The argument is an element of the very list that shrinks, so the entry has to be found
    // before the others shift down over it. F1 then moves from index 1 to 0.
    db.removePreset(db.getFactoryPresets()[0]);
    EXPECT_EQ(names(db.getFactoryPresets()), (std::vector<std::string>{"F1", "F2"}));
    expectNumbered(db.getFactoryPresets());
    db.removePreset(db.getUserPresets()[1]);
    EXPECT_EQ(names(db.getUserPresets()), (std::vector<std::string>{"a", "d again"}));
    expectNumbered(db.getUserPresets());
}

TEST(PresetDatabaseEdit, NameLookUpIsByteExact) {
    // The sense is inverted: true means that the name is free. Differences in case or a trailing
    // space make a different name.
    const std::vector<Preset> list{entry("Vocal", false)};
    EXPECT_FALSE(PresetDatabase::isNotInList("Vocal", list));
    EXPECT_TRUE(PresetDatabase::isNotInList("vocal", list));
    EXPECT_TRUE(PresetDatabase::isNotInList("Vocal ", list));
}

TEST(PresetDatabaseNames, RefusesNamesThatAreNoPlainFileName) {
    // The groups are: empty and dot names, separators and the colon, a double dot even inside a
    // name, control characters, and bytes that are not valid UTF-8. The last are a lead byte with
    // nothing after it, an overlong form of the slash, an encoded surrogate, and two bytes that
    // UTF-8 does not use. The overlong slash matters because a lax decoder would turn it into a
    // separator.
    const char* bad[] = {"", ".", "..", "a/b", "../up", "a\\b", "a:b", "x..y", "tab\there", "new\nline",
                         "bell\x07", "del\x7f", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xff\xfe"};
    for (const char* name : bad) {
        std::string message;
        EXPECT_FALSE(PresetDatabase::isValidPresetFileName(name, &message)) << name;
        EXPECT_FALSE(message.empty()) << name;
    }
    // Every byte is a plain letter, so length alone is the reason for refusal. The null message
    // pointer shows that callers may leave the explanation out.
    EXPECT_FALSE(PresetDatabase::isValidPresetFileName(std::string(241, 'a'), nullptr));
    // A single dot inside a name is fine, and so are valid multi-byte characters; the rules do not
    // limit names to ASCII.
    for (const char* name : {"Vocal", "Take 1.5", "Caf\xc3\xa9 Bus", "Kick (hard)", "\xe2\x9c\x93 ok"})
        EXPECT_TRUE(PresetDatabase::isValidPresetFileName(name, nullptr)) << name;
}

TEST(PresetDatabaseNames, UserPresetPathLiesInTheUserFolderWithTheExtension) {
    PresetTree t;
    fs::path out;
    // The extension is appended here, not substituted, so the .5 survives. Factory order entries
    // work the other way: there My.Deep turns into My.ztfx.
    ASSERT_TRUE(t.db.makeUserPresetPath("Take 1.5", out, nullptr));
    EXPECT_EQ(out, t.user / "Take 1.5.ztfx");
    std::string message;
    EXPECT_FALSE(t.db.makeUserPresetPath("../../evil", out, &message));
    EXPECT_NE(message.find(".."), std::string::npos);
}

// A file may be deleted when it exists, has the preset extension and really lies in the user
// folder, at whatever depth. Each refusal below breaks one of these conditions, or is a link or
// the folder itself.
TEST(PresetDatabaseDelete, OnlyPresetFilesInsideTheUserFolderMayBeDeleted) {
    PresetTree t;
    writeZTSFile(t.user / "Mine.ztfx", "Mine");
    writeZTSFile(t.user / "Sub" / "Deep.ztfx", "Deep");
    writeBytes(t.user / "notes.txt", "x");
    writeZTSFile(t.root / "elsewhere" / "Far.ztfx", "Far");
    writeZTSFile(t.factory / "Lead.ztfx", "Lead");
    fs::create_symlink(t.root / "elsewhere" / "Far.ztfx", t.user / "Link.ztfx");
    // The link has the preset extension and its target lies inside the user folder, but the target
    // is a text file, so neither the link's name nor the location is enough.
    fs::create_symlink(t.user / "notes.txt", t.user / "Text.ztfx");

    EXPECT_TRUE(t.db.isDeletableUserPresetFile(t.user / "Mine.ztfx"));
    EXPECT_TRUE(t.db.isDeletableUserPresetFile(t.user / "Sub" / "Deep.ztfx"));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.user / "notes.txt"));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.root / "elsewhere" / "Far.ztfx"));
    // The path begins with the user folder, yet its two parent steps lead from user/Mirel EQ back
    // to the root and on to elsewhere/Far.ztfx. That file exists, so a plain comparison of path
    // prefixes would wrongly accept it.
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.user / ".." / ".." / "elsewhere" / "Far.ztfx"));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.factory / "Lead.ztfx"));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.user / "Link.ztfx"));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.user / "Text.ztfx"));
    // A file that is gone counts as not deletable. Code that wants to drop the leftover entry of
    // such a file has to treat that case apart from a refusal.
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.user / "Gone.ztfx"));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(t.user));
    EXPECT_FALSE(t.db.isDeletableUserPresetFile(fs::path()));
}

// Builds an exchange file in memory. A null name leaves the key out altogether, which is a
// different case from storing an empty name.
dlvf::DLVFile exchangeFile(uint32_t magic, const char* name) {
    dlvf::DLVFile file;
    file.setVSTMagic(magic);
    file.setPluginName(L"Mirel EQ");
    file.setExtension(L"vared");
    dlvf::SoundInfo info;
    if (name) info.setKey("name", std::string(name));
    file.setSoundInfo(info);
    return file;
}

TEST(PresetDatabaseExchange, ListsOnlyThisPlugInsFilesWithAName) {
    // The format chosen here decides which file type the library registers, so in this test .vared
    // is the preset extension and Container.ztfx below is just another file.
    PresetTree t(Lib::kPresetFormatVARED);
    ASSERT_TRUE(t.libOk());
    fs::create_directories(t.user / "Sub");
    ASSERT_TRUE(dlvf::DLVWriter::v1::write(exchangeFile(kSignature, "Cafe\xcc\x81"), t.user / "Mine.vared"));
    ASSERT_TRUE(dlvf::DLVWriter::v1::write(exchangeFile(kSignature, "Nested"), t.user / "Sub" / "N.vared"));
    // The signature is one off from the configured one, which marks the file as another plug-in's
    // although its plug-in name is the same.
    ASSERT_TRUE(dlvf::DLVWriter::v1::write(exchangeFile(kSignature + 1, "Foreign"), t.user / "Other.vared"));
    ASSERT_TRUE(dlvf::DLVWriter::v1::write(exchangeFile(kSignature, nullptr), t.user / "Nameless.vared"));
    // The result is not checked: whether or not a file without a signature gets written, the list
    // must not show one.
    dlvf::DLVWriter::v1::write(dlvf::DLVFile(), t.user / "NoMagic.vared");
    writeBytes(t.user / "Garbage.vared", "RIFF");
    writeZTSFile(t.user / "Container.ztfx", "Container");

    ASSERT_TRUE(t.db.init({}, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ", kAppId, PresetDatabase::ePresetFormatDLV));
    const auto& u = t.db.getUserPresets();
    ASSERT_EQ(u.size(), 2u);
    // Nested comes first because it lies in a sub-folder. Unlike container files, exchange files
    // are listed under their stored name: Mine.vared appears as Café.
    EXPECT_EQ(u[0].name, "Nested");
    EXPECT_EQ(u[1].name, "Caf\xc3\xa9");  // the stored name, in form C
    EXPECT_EQ(u[1].path, t.user / "Mine.vared");
    // Exchange files carry no uuid, so their entries get the zero one and can be told apart by
    // path alone.
    EXPECT_TRUE(u[1].uuid == ZT::SOUND::ItemUuid(0));
    expectNumbered(u);
}

TEST(PresetDatabaseWalk, FindsPresetsBreadthFirstIncludingNestedOnes) {
    PresetTree t;
    ZT::SOUND::Repository repo;
    ZT::SOUND::Item* root = repo.getRootHandle().getItem();
    ZT::SOUND::HPreset a = repo.createPreset(repo.getRootHandle());
    auto bank = std::make_unique<ZT::SOUND::Bank>();
    ZT::SOUND::Preset* inner = bank->createPreset();
    ASSERT_TRUE(root->appendChildItem(bank.get()));
    // The smart pointer lets go only after the append has succeeded. Until then it still owns the
    // bank, so a failed assertion above frees it; afterwards the tree owns it, and keeping both
    // owners would free it twice.
    ZT::SOUND::Bank* bankItem = bank.release();
    // Created after the bank on purpose of the order check: a depth-first walk would meet the
    // bank's inner preset before this one, while a breadth-first walk yields a, b and then inner.
    ZT::SOUND::HPreset b = repo.createPreset(repo.getRootHandle());
    ASSERT_TRUE(a.isValid() && b.isValid() && inner != nullptr);
    std::vector<ZT::SOUND::Item*> seen;
    for (ZT::SOUND::ItemIterator<ZT::SOUND::HPreset> it(repo.getRootHandle()); it.isValid(); it.moveNext())
        seen.push_back(it.get().getItem());
    // Root's presets first, then the one in the bank's container two levels further down.
    EXPECT_EQ(seen, (std::vector<ZT::SOUND::Item*>{a.getItem(), b.getItem(), inner}));
    // A depth limit of 1 stops at the root's children.
    int count = 0;
    for (ZT::SOUND::ItemIterator<ZT::SOUND::HPreset> it(repo.getRootHandle(), 1); it.isValid(); it.moveNext()) ++count;
    EXPECT_EQ(count, 2);
    // The search returns the first match of the same walk, hence a and not b.
    EXPECT_EQ(ZT::SOUND::findItem<ZT::SOUND::HPreset>(repo.getRootHandle()).getItem(), a.getItem());
    EXPECT_FALSE(ZT::SOUND::findItem<ZT::SOUND::HPreset>(b).isValid());  // the start is never yielded
    // Started at the bank, the search sees just what lies below it and finds the inner preset,
    // which from the root comes last.
    EXPECT_EQ(ZT::SOUND::findItem<ZT::SOUND::HPreset>(ZT::SOUND::HItem(bankItem)).getItem(), inner);
}

TEST(Toolbox, ExtensionIsTheLastOneComparedExactly) {
    // The tree starts the library, which supplies the file type used below. It has to stay alive
    // as long as that pointer is used, since its destructor shuts the library down.
    PresetTree t;
    const ZT::GP::FileTypeDescr* type = Lib::getPresetFileType();
    EXPECT_TRUE(Toolbox::hasValidExtension(type, "preset.ztfx"));
    EXPECT_TRUE(Toolbox::hasValidExtension(type, "archive.tar.ztfx"));
    EXPECT_FALSE(Toolbox::hasValidExtension(type, "preset.ZTFX"));
    EXPECT_FALSE(Toolbox::hasValidExtension(type, "preset"));
    // A trailing dot gives an empty extension, which does not match, and in the next case .bak is
    // the last extension, so the .ztfx before it does not count.
    EXPECT_FALSE(Toolbox::hasValidExtension(type, "preset."));
    EXPECT_FALSE(Toolbox::hasValidExtension(type, "preset.ztfx.bak"));
    // Without a registered file type nothing matches; the null pointer gives false instead of
    // being followed.
    EXPECT_FALSE(Toolbox::hasValidExtension(nullptr, "preset.ztfx"));
}

}  // namespace
}  // namespace ZT::EFK::DB::TEST
