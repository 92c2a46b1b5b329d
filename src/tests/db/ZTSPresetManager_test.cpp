// The sound-container preset manager: the host payload's bytes and its round trip, older
// payload versions, refused chunks that change nothing, the A/B compare slots, preset files,
// damaged ones and saves onto a full disk, and when the controller pages go to the host.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AuthoringApplicationInfo_SOUND.h"
#include "ItemIterator_EFK.h"
#include "LocationManager_EFK.h"
#include "Message_GP.h"
#include "PresetDatabaseTestSupport.h"
#include "PresetManagerTestSupport.h"
#include "ReadContext_SOUND.h"
#include "RepositoryFactory_SOUND.h"
#include "Repository_SOUND.h"
#include "SoundInfo2_SOUND.h"
#include "ZTSPresetManager_EFK.h"

using ZT::EFK::DB::Preset;
using ZT::EFK::DB::ZTSPresetManager;
using ZT::EFK::DB::TEST::Bytes;
using ZT::EFK::DB::TEST::ReadStream;
using ZT::EFK::DB::TEST::WriteStream;

namespace {

// Records what the manager hands to the host.
class PagesInterface : public ZT::EFK::TEST::RecordingInterface {
public:
    // Keeps just the id and answers true. The data pointer and the size are dropped, so a test can
    // count notifications and see their order but not what they carried.
    bool notifyMicroHVXHost(uint32_t id, void*, uint64_t) override {
        notifications.push_back(id);
        return true;
    }
    std::vector<uint32_t> notifications;
};

struct Instance : ZT::EFK::DB::TEST::PresetManagerInstance<PagesInterface, ZTSPresetManager> {
    // Adds 0 or 1 per recorded id, so notifications with other ids may arrive in between without
    // disturbing the count. The total runs since construction or the last clear() of the list.
    size_t pages() const {
        size_t n = 0;
        for (uint32_t id : iface.notifications) n += id == ZTSPresetManager::kControllerPagesNotification;
        return n;
    }
};

// A payload cut into its parts: the version, the repository's bytes and what follows them.
struct Parts {
    uint32_t version = 0;
    // Held without the four version bytes in front, so a test can put the same repository behind
    // any version number.
    Bytes repository;
    // In order: cache version, selected slot, cache length, cache bytes, preset record (from
    // payload version 2 on) and name.
    Bytes rest;
};

// The payload stores no length for the repository, so the cut is found by loading it: wherever the
// stream stands after the load is where the rest begins. This works just for payloads whose
// repository is intact; the damaged ones in the tests are put together from parts that were split
// earlier.
Parts split(const Bytes& payload) {
    Parts p;
    ReadStream s(payload);
    p.version = s.readU32();
    ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
    ZT::SOUND::Repository repo;
    ZT::SOUND::ReadContext ctx;
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and does not compile
    // in a function that returns Parts.
    EXPECT_TRUE(repo.load(s, ctx).isSuccess());
    const auto end = size_t(s.m_storage.getPos64());
    // The stream position counts from the start of the payload and so includes the version; the +
    // 4 takes those bytes off the front of the repository.
    p.repository.assign(payload.begin() + 4, payload.begin() + long(end));
    p.rest.assign(payload.begin() + long(end), payload.end());
    return p;
}

// Least significant byte first, as the stream's integers are stored: 4000 is 0x0FA0 and gives A0
// 0F 00 00.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Joins the parts in the order given. An empty part adds nothing, so a length of zero needs no
// bytes after it.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes presetRecord(const Preset& p) {
    WriteStream s;
    p.write(s);
    return s.bytes();
}

// A 32-bit count of units followed by two bytes per unit: "Warm" gives a count of 4 and 8 bytes,
// 12 in all. An empty text is the count alone.
Bytes wstring(const std::string& text) {
    WriteStream s;
    s.writeWString(text);
    return s.bytes();
}

// A default entry is a factory entry marked none with a uuid of its own, so these fields are all
// set by hand. The fixed uuid makes two calls with the same arguments compare equal, and index 4
// differs from the default 0 so that a lost index shows up.
Preset userPreset(const std::string& path, uint32_t uuid) {
    Preset p;
    p.factory = false;
    p.none = false;
    p.index = 4;
    p.name = "Warm";
    p.path = path;
    p.uuid = ZT::SOUND::ItemUuid(uuid);
    return p;
}

// A temporary folder for preset files, and message boxes caught instead of shown.
class ZTSFiles : public ZT::EFK::DB::TEST::PresetFilesTest {
protected:
    ZTSFiles() : PresetFilesTest("zts_preset_manager_") {}
};

}  // namespace

// ---- host payload ----

TEST(ZTSPresetManagerChunk, PayloadHasVersionRepositoryCacheSlotRecordPresetAndName) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.3f);
    a.pm.selectB();  // slot A now holds the state just left
    const Bytes slotA = a.pm.getSlotRecord(0);
    ASSERT_FALSE(slotA.empty());

    // The chunk carries the state of the selected slot, B, in its repository and the record of the
    // other slot, A, as the cache. Slot A's record was read before the chunk was taken, so the
    // comparison also shows that writing a chunk leaves it alone.
    const Parts p = split(a.chunk());
    EXPECT_EQ(p.version, 2u);
    // Cache version 3, selected slot 1 (B), then the length and bytes of A's record.
    const Bytes expected = cat({u32(3), u32(1), u32(uint32_t(slotA.size())), slotA,
                                presetRecord(a.pm.getCurrentPreset()), wstring(a.pm.getPresetName())});
    EXPECT_EQ(p.rest, expected);
}

TEST(ZTSPresetManagerChunk, EmptyOtherSlotIsWrittenAsZeroLength) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const Parts p = split(a.chunk());
    // Slot 0 is selected and B was never visited, so the length is 0 and the preset record follows
    // at once. That record comes from the manager's own preset, since a new default Preset would
    // draw another uuid and differ.
    const Bytes expected = cat({u32(3), u32(0), u32(0), presetRecord(a.pm.getCurrentPreset()), wstring("")});
    EXPECT_EQ(p.rest, expected);
}

TEST(ZTSPresetManagerChunk, RoundTripRestoresStateSlotPresetNameAndOtherSlot) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.2f);
    // Give the instance a current preset and a name the way a restored chunk does.
    const Preset warm = userPreset("/presets/Mirel EQ/Warm.ztfx", 7);
    // The repository is reused as it is, so the load below brings in the preset and the name while
    // the gain stays at 0.2.
    const Parts base = split(a.chunk());
    ASSERT_TRUE(a.load(cat({u32(2), base.repository, u32(3), u32(0), u32(0), presetRecord(warm), wstring("Warm")})));
    // Leaving A stores its gain of 0.2 together with the preset and name; the 0.8 set afterwards
    // belongs to B alone.
    a.pm.selectB();
    a.setGain(0.8f);  // B's state; A holds 0.2
    const Bytes slotA = a.pm.getSlotRecord(0);

    Instance b;
    ASSERT_TRUE(b.ok);
    // Set beforehand so that the check for false further down proves the load cleared the mark.
    b.comp.setModified(true);
    ASSERT_TRUE(b.load(a.chunk()));
    EXPECT_FLOAT_EQ(b.gain(), 0.8f);
    EXPECT_EQ(b.pm.getSelectedSlot(), 1u);
    // Equality looks at path and uuid only, which is why name and index are checked on their own
    // below.
    EXPECT_EQ(b.pm.getCurrentPreset(), warm);
    EXPECT_EQ(b.pm.getCurrentPreset().name, "Warm");
    EXPECT_EQ(b.pm.getCurrentPreset().index, 4u);
    EXPECT_EQ(b.pm.getPresetName(), "Warm");
    EXPECT_EQ(b.pm.getSlotRecord(0), slotA);
    // The restored preset has a path, yet a chunk does not make that path the current file.
    EXPECT_TRUE(b.pm.getCurrentFile().empty());
    EXPECT_FALSE(b.comp.isModified());
    EXPECT_TRUE(b.pm.isNameChanged());
    // Back to A in the restored instance gives A's sound.
    EXPECT_TRUE(b.pm.selectA());
    EXPECT_FLOAT_EQ(b.gain(), 0.2f);
}

TEST(ZTSPresetManagerChunk, OlderAndOddPayloadsReadAsStored) {
    Instance src;
    ASSERT_TRUE(src.ok);
    src.setGain(0.7f);
    const Bytes repo = split(src.chunk()).repository;
    const Preset warm = userPreset("/p/Warm.ztfx", 3);
    // Not a valid slot record, and it need not be: a load takes the cache bytes unread, and no
    // case here switches to the slot that holds them.
    const Bytes oldRecord = {9, 9, 9, 9, 9};

    struct Case {
        const char* what;
        Bytes payload;
        bool loads;
        bool keepsPreset;    // the instance's current preset stays
        bool keepsOtherSlot; // the other slot keeps what it held
        Bytes otherSlot;     // else its new content (a load never keeps the instance's own)
    };
    // Each payload runs version, repository, cache version, selected slot, cache length, cache,
    // preset record, name, and most rows bend one of these. A skipped cache still has to be
    // stepped over by its length: with cache version 2 and length 3, the preset record is found
    // only after the bytes 1, 2, 3. The last member counts just for rows where the other slot is
    // not kept.
    const Case cases[] = {
        {"version 1 has no preset record: none is current", cat({u32(1), repo, u32(3), u32(0), u32(0), wstring("N")}), true,
         false, false, {}},
        {"version 2 carries the preset", cat({u32(2), repo, u32(3), u32(0), u32(0), presetRecord(warm), wstring("N")}),
         true, false, false, {}},
        {"cache version 2 is skipped", cat({u32(2), repo, u32(2), u32(0), u32(3), Bytes{1, 2, 3}, presetRecord(warm),
                                            wstring("N")}), true, false, false, {}},
        {"cache version 1 is skipped", cat({u32(2), repo, u32(1), u32(0), u32(0), presetRecord(warm), wstring("N")}),
         true, false, false, {}},
        {"zero-length cache empties the other slot", cat({u32(2), repo, u32(3), u32(0), u32(0), presetRecord(warm),
                                                          wstring("N")}), true, false, false, {}},
        {"no-storage marker is an empty cache", cat({u32(2), repo, u32(3), u32(0), u32(0xFFFFFFFF), presetRecord(warm),
                                                     wstring("N")}), true, false, false, {}},
        {"cache bytes fill the other slot", cat({u32(2), repo, u32(3), u32(0), u32(2), Bytes{5, 6}, presetRecord(warm),
                                                 wstring("N")}), true, false, false, Bytes{5, 6}},
        {"version 0 is refused", cat({u32(0), repo, u32(3), u32(0), u32(0), presetRecord(warm), wstring("N")}), false,
         true, true, {}},
        {"cache version 0 is refused", cat({u32(2), repo, u32(0), u32(1), u32(0), presetRecord(warm), wstring("N")}),
         false, true, true, {}},
        {"selected slot 2 is refused", cat({u32(2), repo, u32(3), u32(2), u32(0), presetRecord(warm), wstring("N")}),
         false, true, true, {}},
        {"cache longer than the chunk is refused", cat({u32(2), repo, u32(3), u32(0), u32(4000), Bytes{1, 2}}), false,
         true, true, {}},
        {"skipped cache longer than the chunk is refused", cat({u32(2), repo, u32(2), u32(0), u32(4000)}), false, true,
         true, {}},
        {"truncated name is refused", cat({u32(2), repo, u32(3), u32(0), u32(0), presetRecord(warm), u32(50), Bytes{65, 0}}),
         false, true, true, {}},
        {"damaged repository is refused", cat({u32(2), Bytes(repo.begin(), repo.begin() + long(repo.size() / 2))}), false,
         true, true, {}},
        {"nothing after the header is refused", Bytes{}, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new instance per row, so that what one payload left behind cannot decide the next.
        Instance t;
        ASSERT_TRUE(t.ok);
        // Current preset "Mine", slot B holding oldRecord's place: a real record left there.
        const Preset mine = userPreset("/p/Mine.ztfx", 11);
        // Slot 0 is selected in this chunk, so the five bytes of oldRecord land in slot B, index
        // 1.
        const Bytes own = split(t.chunk()).repository;
        ASSERT_TRUE(t.load(cat({u32(2), own, u32(3), u32(0), u32(uint32_t(oldRecord.size())), oldRecord,
                                presetRecord(mine), wstring("Mine")})));
        // 0.1 differs from the 0.7 in the payloads and the modified mark is on, so both an
        // accepted and a refused load leave a visible result.
        t.setGain(0.1f);
        t.comp.setModified(true);
        const bool loaded = t.load(c.payload);
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(t.pm.getCurrentPreset() == mine, c.keepsPreset);
        // Index 1 is the other slot in each outcome: the accepted payloads select slot 0, and a
        // refused one leaves slot 0 selected.
        EXPECT_EQ(t.pm.getSlotRecord(1), c.keepsOtherSlot ? oldRecord : c.otherSlot);
        if (loaded) {
            EXPECT_FLOAT_EQ(t.gain(), 0.7f);
            EXPECT_EQ(t.pm.getPresetName(), "N");
            EXPECT_FALSE(t.comp.isModified());
        } else {
            // A refused chunk changes nothing.
            EXPECT_FLOAT_EQ(t.gain(), 0.1f);
            EXPECT_EQ(t.pm.getSelectedSlot(), 0u);
            EXPECT_EQ(t.pm.getPresetName(), "Mine");
            EXPECT_TRUE(t.comp.isModified());
        }
    }
}

// Here the payload itself is well formed and the refusal comes from the component, so slot, preset
// and name must not be taken over before the component has accepted its state.
TEST(ZTSPresetManagerChunk, StateTheComponentRefusesChangesNothing) {
    Instance a;
    ASSERT_TRUE(a.ok);
    // A repository with one preset and no component chunk in it.
    ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
    ZT::SOUND::Repository empty;
    ASSERT_TRUE(empty.createPreset(empty.getRootHandle()).isValid());
    WriteStream repo;
    ASSERT_TRUE(empty.save(repo).isSuccess());
    a.setGain(0.4f);
    a.comp.setModified(true);
    // The payload selects slot 1 and carries a preset and a modified-free state, so taking any of
    // it too early would show in the checks below.
    EXPECT_FALSE(a.load(cat({u32(2), repo.bytes(), u32(3), u32(1), u32(0), presetRecord(userPreset("/x.ztfx", 1)),
                             wstring("X")})));
    EXPECT_FLOAT_EQ(a.gain(), 0.4f);
    EXPECT_EQ(a.pm.getSelectedSlot(), 0u);
    EXPECT_TRUE(a.pm.getCurrentPreset().none);
    EXPECT_TRUE(a.comp.isModified());
    EXPECT_EQ(a.pages(), 0u);
}

// ---- compare slots ----

TEST(ZTSPresetManagerSlots, SwitchingSlotsKeepsEachSlotsState) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.3f);
    // In these tests true means that a stored state was brought back. False covers a new slot, one
    // already selected and a damaged record, so the result alone does not tell whether the
    // selection moved.
    EXPECT_FALSE(a.pm.selectB());  // B is new: it starts as a copy of A
    EXPECT_EQ(a.pm.getSelectedSlot(), 1u);
    EXPECT_FLOAT_EQ(a.gain(), 0.3f);
    EXPECT_FALSE(a.pm.selectB());  // already selected
    a.setGain(0.7f);
    EXPECT_TRUE(a.pm.selectA());
    EXPECT_FLOAT_EQ(a.gain(), 0.3f);
    EXPECT_TRUE(a.pm.selectB());
    EXPECT_FLOAT_EQ(a.gain(), 0.7f);
}

TEST(ZTSPresetManagerSlots, SlotCarriesPresetNameAndModifiedMark) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const Preset warm = userPreset("/p/Warm.ztfx", 3);
    const Bytes repo = split(a.chunk()).repository;
    ASSERT_TRUE(a.load(cat({u32(2), repo, u32(3), u32(0), u32(0), presetRecord(warm), wstring("Warm")})));
    a.pm.selectB();
    // Changes B after A's record was stored, so the switches below must bring back two different
    // sets of preset, name and modified mark.
    a.pm.clearPresetInfo();  // B: no preset, modified
    EXPECT_TRUE(a.pm.selectA());
    EXPECT_EQ(a.pm.getCurrentPreset(), warm);
    EXPECT_EQ(a.pm.getPresetName(), "Warm");
    EXPECT_FALSE(a.comp.isModified());
    EXPECT_TRUE(a.pm.selectB());
    EXPECT_TRUE(a.pm.getCurrentPreset().none);
    EXPECT_EQ(a.pm.getPresetName(), "");
    EXPECT_TRUE(a.comp.isModified());
}

TEST(ZTSPresetManagerSlots, CopyToCacheMakesSwitchingInaudible) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.3f);
    a.pm.selectB();
    a.setGain(0.9f);
    // Slot A held 0.3 until here; the copy replaces it with B's state, and both switches below
    // then give 0.9.
    EXPECT_TRUE(a.pm.copyCurrentPresetToPresetCache());
    EXPECT_EQ(a.pm.getSlotRecord(0), a.pm.getSlotRecord(1));
    EXPECT_TRUE(a.pm.selectA());
    EXPECT_FLOAT_EQ(a.gain(), 0.9f);
    EXPECT_TRUE(a.pm.selectB());
    EXPECT_FLOAT_EQ(a.gain(), 0.9f);
}

TEST(ZTSPresetManagerSlots, DamagedSlotFromAChunkKeepsTheCurrentState) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.6f);
    const Bytes repo = split(a.chunk()).repository;
    // Slot B gets bytes that are no slot record.
    ASSERT_TRUE(a.load(cat({u32(2), repo, u32(3), u32(0), u32(3), Bytes{1, 0, 0}, presetRecord(Preset()),
                            wstring("")})));
    // Moved away from the loaded 0.6, so the check below shows that the live state stays and not
    // the one from the chunk.
    a.setGain(0.25f);
    EXPECT_FALSE(a.pm.selectB());
    EXPECT_FLOAT_EQ(a.gain(), 0.25f);
}

// ---- preset files and controller pages ----

TEST_F(ZTSFiles, SavedFileLoadsBackEqualAndNamesThePresetAfterTheFile) {
    Instance a;
    ASSERT_TRUE(a.ok);
    // Set before the save, because the id is written into the file and read back from it below.
    ZT::SOUND::AuthoringApplicationInfo::getInstance().set(19, ZT::GP::VersionNumber{1, 4, 1, 0, true});
    a.setGain(0.35f);
    std::vector<Preset> out;
    const std::string path = file("Bright Air.ztfx");
    ASSERT_TRUE(a.pm.save(path, out, false));
    EXPECT_TRUE(out.empty());
    EXPECT_FLOAT_EQ(a.gainParam().getNormedLastLoadedValue(), 0.35f);  // the saved value is the preset's

    // The file's preset carries the file's stem, an effect device type and this product's id.
    ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
    // Reads the file without a preset manager, so a mistake made alike in saving and loading could
    // not hide.
    ZT::SOUND::Repository repo;
    ZT::SOUND::ReadContext ctx;
    ASSERT_TRUE(repo.load(ZT::GP::FileName(std::filesystem::path(path)), ctx).isSuccess());
    const auto preset = ZT::SOUND::findItem<ZT::SOUND::HPreset>(repo.getRootHandle());
    ASSERT_TRUE(preset.isValid());
    // ASSERT, since the next line dereferences the pointer.
    ASSERT_NE(repo.getPresetSoundInfo(preset), nullptr);
    EXPECT_EQ(repo.getPresetSoundInfo(preset)->m_strName, "Bright Air");
    EXPECT_EQ(repo.getAuthoringApplication(preset), 19u);

    Instance b;
    ASSERT_TRUE(b.ok);
    b.comp.setModified(true);
    ASSERT_TRUE(b.pm.load(path));
    EXPECT_FLOAT_EQ(b.gain(), 0.35f);
    EXPECT_EQ(b.pm.getCurrentFile(), path);
    EXPECT_EQ(b.pm.getPresetName(), "Bright Air");
    EXPECT_FALSE(b.comp.isModified());
    EXPECT_TRUE(m_messages.empty());

    // Re-saving the current file rewrites it with the new state.
    b.setGain(0.55f);
    EXPECT_TRUE(b.comp.isModified());
    // Without a path the save goes to the current file, which the load above set.
    EXPECT_TRUE(b.pm.save());
    EXPECT_FALSE(b.comp.isModified());
    Instance c;
    ASSERT_TRUE(c.pm.load(path));
    EXPECT_FLOAT_EQ(c.gain(), 0.55f);
}

TEST_F(ZTSFiles, MissingFileShowsTheMessageAndChangesNothing) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.45f);
    EXPECT_FALSE(a.pm.load(file("gone.ztfx")));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Preset file missing! Performing preset rescan now.");
    EXPECT_FLOAT_EQ(a.gain(), 0.45f);
    EXPECT_TRUE(a.pm.getCurrentFile().empty());
}

TEST_F(ZTSFiles, FileTheComponentRefusesIsNotTakenAsCurrentFile) {
    Instance a;
    ASSERT_TRUE(a.ok);
    ZT::SOUND::ItemFactory::setInstance(ZT::SOUND::RepositoryFactory::getInstance());
    ZT::SOUND::Repository empty;
    ASSERT_TRUE(empty.createPreset(empty.getRootHandle()).isValid());
    const std::string path = file("Other.ztfx");
    ASSERT_TRUE(empty.save(ZT::GP::FileName(std::filesystem::path(path))).isSuccess());
    const auto before = std::filesystem::file_size(path);
    a.setGain(0.45f);
    EXPECT_FALSE(a.pm.load(path));
    // Unlike a missing file, a file the component refuses brings up no message.
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FLOAT_EQ(a.gain(), 0.45f);
    EXPECT_TRUE(a.pm.getCurrentFile().empty());
    EXPECT_FALSE(a.pm.save());  // so the refused file is never overwritten
    EXPECT_EQ(std::filesystem::file_size(path), before);
}

TEST_F(ZTSFiles, ControllerPagesGoAtOnceForChunksAtTheNextTimerForFilesAndNeverForHostFiles) {
    Instance a;
    ASSERT_TRUE(a.ok);
    const std::string path = file("Pages.ztfx");
    std::vector<Preset> out;
    ASSERT_TRUE(a.pm.save(path, out, false));
    // Drops whatever construction and saving reported, so the counts below start at 0.
    a.iface.notifications.clear();

    // The timer runs straight after the load to show that no request was left waiting, not merely
    // that none was sent at once.
    ASSERT_TRUE(a.pm.loadZTSFileFromHost(path));
    a.pm.onTimer();
    EXPECT_EQ(a.pages(), 0u);

    ASSERT_TRUE(a.pm.load(path));
    EXPECT_EQ(a.pages(), 0u);
    a.pm.onTimer();
    EXPECT_EQ(a.pages(), 1u);
    a.pm.onTimer();
    EXPECT_EQ(a.pages(), 1u);  // once per request

    // No timer call follows: the second notification must come from within the load itself.
    ASSERT_TRUE(a.load(a.chunk()));
    EXPECT_EQ(a.pages(), 2u);
}

// A file system that takes no more bytes (a full disk; the file-size limit stops the super-user
// too): saving over a preset and saving a new one fail and leave the old file whole and nothing
// else behind.
TEST_F(ZTSFiles, SavesOntoAFullDiskFailAndKeepTheOldFile) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.35f);
    const std::string path = file("Kept.ztfx");
    std::vector<Preset> out;
    ASSERT_TRUE(a.pm.save(path, out, false));
    // Makes the file the current one, so that save() without a path in the child aims at it.
    ASSERT_TRUE(a.pm.load(path));
    const std::string before = ZT::EFK::DB::TEST::readBytes(path);
    a.setGain(0.75f);
    // The limit is set in a child process because it holds for a whole process, and with the hard
    // limit at 0 an ordinary user could not raise it again for the tests that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 0, so any write that would put bytes into a file fails.
        // With SIGXFSZ ignored the write returns an error; by default the signal would end the
        // child before save() could report failure.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        std::vector<Preset> added;
        // Exit code 0 stands for both saves having failed. _exit skips the exit handlers and
        // stream flushing that the child inherited from the test program.
        const bool failed = !a.pm.save() && !a.pm.save(file("New.ztfx"), added, false);
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a child
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ZT::EFK::DB::TEST::readBytes(path), before);
    std::vector<std::filesystem::path> left;
    // Lists the whole folder, so a half-written temporary file would be found as well as a
    // New.ztfx.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::filesystem::path>{"Kept.ztfx"});
}

// Every truncation and every byte inverted of a saved user preset, loaded as the preset menu and
// program changes load it: refused with the instance as it was, or read whole with values in
// range; a truncated file is never taken.
TEST_F(ZTSFiles, DamagedPresetFilesChangeNothingWhenRefused) {
    ZT::EFK::DB::TEST::PresetTree tree;  // the rescans after each refusal walk a temporary tree
    ASSERT_TRUE(tree.libOk());
    // Puts the database's usual locations back however the test ends, including an ASSERT that
    // returns early. It is declared after tree and so destroyed before it: the lambdas below hold
    // a reference to tree and must be out of the database before tree goes.
    struct Locations {
        ~Locations() {
            ZT::EFK::DB::PresetDatabase::getDatabase().setLocations(
                &ZT::EFK::DB::LocationManager::getFactoryPresetLocation,
                &ZT::EFK::DB::LocationManager::getUserPresetLocation);
        }
    } restored;
    ZT::EFK::DB::PresetDatabase::getDatabase().setLocations(
        [&tree](std::filesystem::path& out) {
            out = tree.factory;
            return false;
        },
        [&tree](std::filesystem::path& out, bool) {
            out = tree.user;
            return std::filesystem::is_directory(out);
        });
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.35f);
    std::vector<Preset> out;
    const std::string good = file("Good.ztfx");
    ASSERT_TRUE(a.pm.save(good, out, false));
    const std::string bytes = ZT::EFK::DB::TEST::readBytes(good);
    Instance b;
    ASSERT_TRUE(b.ok);
    ASSERT_TRUE(b.pm.load(good));
    // Differs from the 0.35 in the file, so a refused load that had already applied part of its
    // state would be noticed.
    b.setGain(0.45f);
    const std::string damaged = file("Damaged.ztfx");
    // Each call starts with b on Good.ztfx at gain 0.45 and must leave it so. A refusal is checked
    // for exactly that; an accepted file changes the instance, so that branch loads the good file
    // again and resets the gain. An ASSERT in here leaves the lambda, not the test.
    auto tryLoad = [&](const std::string& content, bool truncated, size_t at) {
        ZT::EFK::DB::TEST::writeBytes(damaged, content);
        if (b.pm.load(damaged)) {
            EXPECT_FALSE(truncated) << "a file of " << at << " bytes was taken";
            // Written as two comparisons that must hold, so a NaN fails too.
            EXPECT_TRUE(b.gain() >= 0.f && b.gain() <= 1.f) << at;
            EXPECT_EQ(b.pm.getCurrentFile(), damaged);
            ASSERT_TRUE(b.pm.load(good));
            b.setGain(0.45f);
            return;
        }
        EXPECT_FLOAT_EQ(b.gain(), 0.45f) << at;
        EXPECT_EQ(b.pm.getCurrentFile(), good) << at;
        EXPECT_EQ(b.pm.getPresetName(), "Good") << at;
    };
    // From the empty file up to one byte short; the full length is left out because it is the good
    // file.
    for (size_t n = 0; n < bytes.size(); ++n) tryLoad(bytes.substr(0, n), true, n);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A fresh copy each round keeps the damage to a single byte. Inverting all eight bits,
        // 0x0F to 0xF0 for instance, guarantees that the byte changes.
        std::string flipped = bytes;
        flipped[i] = char(~flipped[i]);
        tryLoad(flipped, false, i);
    }
    EXPECT_EQ(ZT::EFK::DB::TEST::readBytes(good), bytes);
}

// A preset file named in decomposed form loads, and saving it again writes that file, not a
// composed twin beside it.
TEST_F(ZTSFiles, ADecomposedFileNameNamesThatFile) {
    Instance a;
    ASSERT_TRUE(a.ok);
    a.setGain(0.35f);
    // An e followed by the combining acute, CC 81. The preset name below is expected composed, as
    // C3 A9, so the file must be reached through the path as given and not through one rebuilt
    // from the name.
    const std::string path = file("Cafe\xcc\x81.ztfx");
    std::vector<Preset> out;
    ASSERT_TRUE(a.pm.save(path, out, false));
    Instance b;
    ASSERT_TRUE(b.ok);
    ASSERT_TRUE(b.pm.load(path));
    EXPECT_FLOAT_EQ(b.gain(), 0.35f);
    EXPECT_EQ(b.pm.getPresetName(), "Caf\xc3\xa9");
    b.setGain(0.55f);
    ASSERT_TRUE(b.pm.save());
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) left.push_back(entry.path());
    // Compares the full path in its decomposed spelling; a composed twin would add a second entry.
    EXPECT_EQ(left, std::vector<std::filesystem::path>{path});
    // A third instance reads the file again, proving that the 0.55 reached this file and not just
    // b's memory.
    Instance c;
    ASSERT_TRUE(c.pm.load(path));
    EXPECT_FLOAT_EQ(c.gain(), 0.55f);
    EXPECT_TRUE(m_messages.empty());
}
