// Repositories: whole files and streams, handles, the preset accessors, deferred reads, the
// library start-up and references to presets in other files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "AbsolutePresetReference_SOUND.h"
#include "Assertion_GP.h"
#include "Bank_SOUND.h"
#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "Message_GP.h"
#include "Lib_SOUND.h"
#include "Preset_SOUND.h"
#include "Repository_SOUND.h"
#include "RepositoryRoot_SOUND.h"
#include "RepositoryTestSupport.h"
#include "SoundInfoItem_SOUND.h"
#include "SoundInfoTestSupport.h"

namespace ZT::SOUND::TEST {
namespace {

using ZT::GP::FileName;

// A file that cannot be opened reads as an empty vector, the same as an empty file.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held before. The stream is closed on return, so the data can be read
// back at once.
void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The bytes are returned even when the save fails. Callers that care pass `result`; without it the
// outcome is dropped.
Bytes saveToBytes(const Repository& repo, ResultType* result = nullptr)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(4096), size_t(4096));
    const ResultType r = repo.save(ms);
    if (result)
        *result = r;
    return Bytes(ms.getData(), ms.getData() + ms.getDataLength());
}

// The reader lives only for this call. A load that defers items therefore needs a new stream over
// the same bytes when they are applied later.
ResultType loadFromBytes(Repository& repo, const Bytes& bytes, ReadContext* ctx = nullptr)
{
    ByteReader in(bytes);
    if (ctx)
        return repo.load(in.stream(), *ctx);
    return repo.load(in.stream());
}

// The handle is valid only if the root's first child is a preset; the root must have a child at
// position 0.
HPreset firstPreset(const Repository& repo)
{
    return HPreset(HItem(repo.getRootHandle().getItem()->getChildItemAtPos(0)));
}

// The payload is copied into the delegate. The last argument, false, stores the chunk at once;
// with true the delegate is kept and runs during the save.
bool writeState(Repository& repo, HPreset preset, const Bytes& payload)
{
    return repo.setWriteDelegate(
        preset,
        [payload](ZT::GP::Stream& s) {
            s.writeRaw(payload.data(), payload.size());
            return true;
        },
        false);
}

// Counterpart of writeState. The export delegate takes the size it is told, reads that many bytes
// and fails on a short read.
Bytes readState(const Repository& repo, HPreset preset, bool* ok = nullptr)
{
    Bytes out;
    const bool r = repo.exportPresetChunk(
        preset,
        [&out](ZT::GP::Stream& s, unsigned long long size) {
            out.resize(size_t(size));
            return s.getStorage()->read(out.data(), out.size()) == out.size();
        },
        true);
    if (ok)
        *ok = r;
    return out;
}

SoundInfo2 sampleInfo()
{
    SoundInfo2 info;
    info.m_strName = "Warm Bus";
    info.m_strAuthor = "Someone";
    info.m_strComment = "glue";
    info.setBankPath({"Mirel", "Mixing"});
    info.addCategorySubTypeForType("Dynamics", "Compressor");
    info.setDeviceTypeFlags(SoundInfo2::eDeviceTypeEffect);
    return info;
}

// Adds one page with one assignment. Both are moved into vectors of unique_ptr, so the collection
// owns them afterwards.
void addPage(ControllerGroupCollection& groups)
{
    auto group = std::make_unique<ControllerGroupAssignments>();
    group->m_strName = "Page 1";
    auto assignment = std::make_unique<ControllerAssignment>();
    assignment->m_strName = "Threshold";
    assignment->m_fMin = 0.25f;
    assignment->m_uClientIndex = 3;
    assignment->m_uHostIndex = 7;
    group->m_aAssignments.push_back(std::move(assignment));
    groups.m_aGroups.push_back(std::move(group));
}

// The folder belongs to the fixture object, so each test starts with an empty one and it is
// removed when the test ends.
class RepositoryFileTest : public RepositoryTest {
protected:
    TempDir m_dir;
};

// Sends one preset through a real file and checks the parts a preset consists of: chunk, sound
// info, controller pages and application id. The first repository is destroyed before the load, so
// nothing can be shared in memory.
TEST_F(RepositoryFileTest, PresetWithSoundInfoChunkAndControllerPagesSurvivesAFile)
{
    const Bytes state{0x10, 0x20, 0x30, 0x40, 0x50};
    const FileName file(m_dir.path() / "Warm Bus.ztfx");
    Bytes firstFile;
    {
        Repository repo;
        HPreset preset = repo.createPreset(repo.getRootHandle());
        ASSERT_TRUE(preset.isValid());
        ASSERT_TRUE(writeState(repo, preset, state));
        repo.setPresetSoundInfo(preset, sampleInfo());
        // The collection is changed in place through the returned pointer; there is no separate
        // call to store it.
        addPage(*repo.getControllerGroups(preset));
        ASSERT_TRUE(repo.setUsePresetChunkCompression(preset, true));
        ASSERT_EQ(repo.save(file), ResultType::eOk);
        firstFile = readFile(m_dir.path() / "Warm Bus.ztfx");
        // Saving to a file and saving to a stream must give the same bytes, and saving twice must
        // not change anything.
        EXPECT_EQ(firstFile, saveToBytes(repo));
    }
    Repository loaded;
    ASSERT_EQ(loaded.load(file), ResultType::eOk);
    ASSERT_EQ(loaded.getRootHandle().getItem()->getNumChildItems(), 1u);
    HPreset preset = firstPreset(loaded);
    ASSERT_TRUE(preset.isValid());
    bool ok = false;
    EXPECT_EQ(readState(loaded, preset, &ok), state);
    EXPECT_TRUE(ok);
    const SoundInfo2* info = loaded.getPresetSoundInfo(preset);
    ASSERT_NE(info, nullptr);
    // The expected value goes through roundTrip too, so both sides have been written and read
    // before they are compared.
    EXPECT_EQ(*info, roundTrip(sampleInfo()));
    EXPECT_EQ(info->m_strName, "Warm Bus");
    ControllerGroupCollection* groups = loaded.getControllerGroups(preset);
    ASSERT_NE(groups, nullptr);
    ASSERT_EQ(groups->m_aGroups.size(), 1u);
    EXPECT_EQ(groups->m_aGroups[0]->m_strName, "Page 1");
    ASSERT_EQ(groups->m_aGroups[0]->m_aAssignments.size(), 1u);
    EXPECT_EQ(groups->m_aGroups[0]->m_aAssignments[0]->m_uHostIndex, 7u);
    EXPECT_EQ(groups->m_aGroups[0]->m_aAssignments[0]->m_fMin, 0.25f);
    EXPECT_EQ(loaded.getAuthoringApplication(preset), kAppId);

    // Written back, the file is the same.
    const FileName second(m_dir.path() / "again.ztfx");
    ASSERT_EQ(loaded.save(second), ResultType::eOk);
    EXPECT_EQ(readFile(m_dir.path() / "again.ztfx"), firstFile);
}

// Opening and parsing fail differently: a missing file or folder is eCannotOpen, while an empty
// file opens and then fails as eBadMagic. Both forms of resave return eFailed and leave the file
// as it was.
TEST_F(RepositoryFileTest, MissingFilesEmptyFilesAndResaveFailAsDocumented)
{
    Repository repo;
    EXPECT_EQ(repo.load(FileName(m_dir.path() / "missing.ztfx")), ResultType::eCannotOpen);
    EXPECT_EQ(repo.save(FileName(m_dir.path() / "no" / "such" / "x.ztfx")), ResultType::eCannotOpen);

    writeFile(m_dir.path() / "empty.ztfx", {});
    EXPECT_EQ(repo.load(FileName(m_dir.path() / "empty.ztfx")), ResultType::eBadMagic);

    writeFile(m_dir.path() / "kept.ztfx", {1, 2, 3});
    EXPECT_EQ(repo.resave(FileName(m_dir.path() / "kept.ztfx")), ResultType::eFailed);
    WriteContext ctx;
    EXPECT_EQ(repo.resave(FileName(m_dir.path() / "kept.ztfx"), ctx), ResultType::eFailed);
    EXPECT_EQ(readFile(m_dir.path() / "kept.ztfx"), (Bytes{1, 2, 3}));
}

TEST_F(RepositoryFileTest, FailedSaveLeavesThePreviousFileAndNoTemporaryFile)
{
    const auto path = m_dir.path() / "song.ztfx";
    writeFile(path, {9, 9, 9});
    Repository repo;
    HPreset preset = repo.createPreset(repo.getRootHandle());
    // Setting the delegate succeeds because it is not run yet; its false return is met during the
    // save and makes that fail.
    ASSERT_TRUE(repo.setWriteDelegate(preset, [](ZT::GP::Stream&) { return false; }, true));
    EXPECT_FALSE(repo.save(FileName(path)));
    EXPECT_EQ(readFile(path), (Bytes{9, 9, 9}));
    // Counts what is left in the folder: the old song.ztfx alone, so the failed save has cleaned
    // up after itself.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        ++files;
    EXPECT_EQ(files, 1);

    // A new delegate replaces the failing one, and the same repository can then be saved over the
    // old file.
    ASSERT_TRUE(writeState(repo, preset, Bytes{1}));
    EXPECT_EQ(repo.save(FileName(path)), ResultType::eOk);
    EXPECT_EQ(readFile(path), saveToBytes(repo));
}

// Files above 256 MiB are parsed from the file, those up to it from memory; both read the
// repository at their start (sparse files: nothing is really written).
TEST_F(RepositoryFileTest, FilesAroundTheInMemoryLimitLoad)
{
    Repository source;
    HPreset preset = source.createPreset(source.getRootHandle());
    ASSERT_TRUE(writeState(source, preset, Bytes{4, 5, 6}));
    const Bytes bytes = saveToBytes(source);
    // The first size is the largest that still counts as in memory, the second is one byte above
    // it and takes the other path.
    for (const int64_t size : {Repository::kMaxInMemoryFileSize, Repository::kMaxInMemoryFileSize + 1}) {
        SCOPED_TRACE(size);
        const auto path = m_dir.path() / "big.ztfx";
        writeFile(path, bytes);
        // Grows the file behind the repository's bytes. The load has to stop at the end of the
        // repository and ignore the zeros that follow.
        std::filesystem::resize_file(path, uintmax_t(size));
        Repository repo;
        ASSERT_EQ(repo.load(FileName(path)), ResultType::eOk);
        EXPECT_EQ(readState(repo, firstPreset(repo)), (Bytes{4, 5, 6}));
        std::filesystem::remove(path);
    }
}

// A deferred load creates the presets as items but leaves their content in the file. Where to find
// it is recorded in the context's map, and applyDeferredRead fetches it later, so the file must
// still be there with the same content.
TEST_F(RepositoryFileTest, DeferredPresetsAreAppliedFromTheFile)
{
    const auto path = m_dir.path() / "bank.ztfx";
    {
        Repository repo;
        for (uint8_t i = 0; i < 3; ++i)
            ASSERT_TRUE(writeState(repo, repo.createPreset(repo.getRootHandle()), Bytes{i}));
        ASSERT_EQ(repo.save(FileName(path)), ResultType::eOk);
    }
    Repository repo;
    ReadContext ctx;
    // Listing the preset class in this mode leaves presets out of the load, while the root and its
    // list of children are read normally.
    ctx.m_uFilterMode = ReadContext::eDeferListed;
    ctx.m_collClasses = {{eItemIDPreset, kDomainZTSD}};
    ASSERT_EQ(repo.load(FileName(path), ctx), ResultType::eOk);
    EXPECT_EQ(ctx.m_pItemStreamInfoMap->size(), 3u);
    HPreset second(HItem(repo.getRootHandle().getItem()->getChildItemAtPos(1)));
    ASSERT_TRUE(second.isValid());
    EXPECT_FALSE(second.getItem()->isLoaded());
    // A save with unloaded items is refused with eNotLoaded, since their content would otherwise
    // be missing from the output.
    ResultType r;
    saveToBytes(repo, &r);
    EXPECT_EQ(r, ResultType::eNotLoaded);

    // An invalid handle or a file that has gone makes the call fail, and the presets can still be
    // applied afterwards with the same map.
    EXPECT_FALSE(repo.applyDeferredRead(HItem(), FileName(path), *ctx.m_pItemStreamInfoMap, 0));
    EXPECT_FALSE(repo.applyDeferredRead(second, FileName(m_dir.path() / "gone.ztfx"), *ctx.m_pItemStreamInfoMap, 0));
    // Applied to the root, the read reaches the presets below it. The second preset then has its
    // state {1}, and the save that was refused before succeeds, which shows that the other two are
    // loaded as well.
    ASSERT_TRUE(repo.applyDeferredRead(repo.getRootHandle(), FileName(path), *ctx.m_pItemStreamInfoMap, 1));
    EXPECT_EQ(readState(repo, second), Bytes{1});
    saveToBytes(repo, &r);
    EXPECT_EQ(r, ResultType::eOk);
}

class RepositoryAccessTest : public RepositoryTest {};

// Without a valid preset the accessors answer with false, null, 0 or an invalid handle.
// setPresetSoundInfo returns nothing, so for it the test just requires that the call is harmless.
TEST_F(RepositoryAccessTest, AccessorsTreatInvalidHandlesAsAbsent)
{
    Repository repo;
    const HPreset none;
    SoundInfo2 info = sampleInfo();
    EXPECT_FALSE(writeState(repo, none, Bytes{1}));
    // Starts as true so that a call which never reports a result would be noticed.
    bool ok = true;
    readState(repo, none, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(repo.setUsePresetChunkCompression(none, true));
    repo.setPresetSoundInfo(none, info);
    EXPECT_EQ(repo.getPresetSoundInfo(none), nullptr);
    EXPECT_FALSE(repo.setPresetname(none, "x"));
    EXPECT_EQ(repo.getAuthoringApplication(none), 0u);
    EXPECT_FALSE(repo.patchAuthoringAppDetails(none, 1, kAppVersion));
    EXPECT_EQ(repo.getControllerGroups(none), nullptr);
    EXPECT_FALSE(repo.isPresetZTFactoryContent(none));
    EXPECT_EQ(repo.getItemUuid(HItem()), nullptr);
    EXPECT_FALSE(repo.createPreset(HItem()).isValid());
}

// For a preset whose content is still deferred the accessors answer as if it had none. The name is
// the exception: it can be changed now, and the later read must not overwrite it.
TEST_F(RepositoryAccessTest, AccessorsOnANotLoadedPresetAnswerAbsentButTheNameStillChanges)
{
    Repository source;
    HPreset made = source.createPreset(source.getRootHandle());
    ASSERT_TRUE(writeState(source, made, Bytes{3}));
    source.setPresetSoundInfo(made, sampleInfo());
    // Uses 18 and not the fixture's 19, so the id seen after the deferred read is known to come
    // from the stored bytes.
    source.patchAuthoringAppDetails(made, 18, kAppVersion);
    const Bytes bytes = saveToBytes(source);

    Repository repo;
    ReadContext ctx;
    ctx.m_uFilterMode = ReadContext::eDeferListed;
    ctx.m_collClasses = {{eItemIDPreset, kDomainZTSD}};
    ASSERT_EQ(loadFromBytes(repo, bytes, &ctx), ResultType::eOk);
    HPreset preset = firstPreset(repo);
    ASSERT_TRUE(preset.isValid());
    ASSERT_FALSE(preset.getItem()->isLoaded());

    bool ok = true;
    readState(repo, preset, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(repo.getPresetSoundInfo(preset), nullptr);
    EXPECT_EQ(repo.getAuthoringApplication(preset), 0u);
    EXPECT_FALSE(repo.patchAuthoringAppDetails(preset, 1, kAppVersion));
    EXPECT_EQ(repo.getControllerGroups(preset), nullptr);
    EXPECT_FALSE(repo.setUsePresetChunkCompression(preset, true));
    EXPECT_FALSE(repo.createPreset(HItem(preset.getItem())).isValid());
    EXPECT_TRUE(repo.setPresetname(preset, "Renamed"));

    // A new reader over the same bytes, because the recorded positions refer to that data and the
    // reader used for the load is gone.
    ByteReader in(bytes);
    ASSERT_TRUE(repo.applyDeferredRead(preset, in.stream(), *ctx.m_pItemStreamInfoMap, 0));
    EXPECT_EQ(repo.getAuthoringApplication(preset), 18u);
    ASSERT_NE(repo.getPresetSoundInfo(preset), nullptr);
    // The stored name was "Warm Bus". The rename made before the read wins, while the author,
    // which was not touched, comes from the data.
    EXPECT_EQ(repo.getPresetSoundInfo(preset)->m_strName, "Renamed");
    EXPECT_EQ(repo.getPresetSoundInfo(preset)->m_strAuthor, "Someone");
    EXPECT_EQ(readState(repo, preset), Bytes{3});
}

// With sound info, chunk wrapper and controllers removed, the accessors must report absence and
// must not create the missing child on the way.
TEST_F(RepositoryAccessTest, AccessorsOnAPresetMissingAFixedChildAnswerAbsent)
{
    Repository repo;
    HPreset preset = repo.createPreset(repo.getRootHandle());
    ItemUuid uuid = *repo.getItemUuid(preset);
    EXPECT_TRUE(uuid == preset.getItem()->getUuid());
    Container& children = preset.getItem()->getChildren();
    // Removal hands the child over, and it is destroyed at the end of its round. Nothing obtained
    // from these children earlier may be used after this.
    for (uint32_t key : {0u, 1u, 2u})
        std::unique_ptr<Item> gone = children.remove(children.findItem(key));

    EXPECT_FALSE(writeState(repo, preset, Bytes{1}));
    bool ok = true;
    readState(repo, preset, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(repo.setUsePresetChunkCompression(preset, true));
    repo.setPresetSoundInfo(preset, sampleInfo());
    EXPECT_EQ(repo.getPresetSoundInfo(preset), nullptr);
    EXPECT_FALSE(repo.setPresetname(preset, "x"));
    EXPECT_EQ(repo.getControllerGroups(preset), nullptr);
    // Fields of the preset itself stay reachable.
    EXPECT_EQ(repo.getAuthoringApplication(preset), kAppId);
    // The application id and version are fields of the preset, not of a child, so they can still
    // be read and changed.
    EXPECT_TRUE(repo.patchAuthoringAppDetails(preset, 17, kAppVersion));
    EXPECT_EQ(repo.getAuthoringApplication(preset), 17u);
    EXPECT_EQ(preset.getItem()->getNumChildItems(), 0u);  // nothing was created
}

// A handle can be made from any item, but a preset handle is valid only if that item really is a
// preset. Neither a bank nor the root passes.
TEST_F(RepositoryAccessTest, PresetHandlesAreValidOnlyOnPresets)
{
    Repository repo;
    auto bank = std::make_unique<Bank>();
    Bank* b = bank.get();
    ASSERT_TRUE(repo.getRootHandle().getItem()->appendChildItem(bank.release()));
    EXPECT_FALSE(HPreset(HItem(b)).isValid());
    EXPECT_FALSE(HPreset(repo.getRootHandle()).isValid());

    HPreset inBank = repo.createPreset(HItem(b));
    ASSERT_TRUE(inBank.isValid());
    // The preset made through the bank ends up in the bank's container under key 0, which is its
    // parent.
    EXPECT_EQ(inBank.getItem()->getParent(), b->getChildren().findItem(0));
    EXPECT_TRUE(HPreset(HItem(inBank.getItem())).isValid());
    EXPECT_FALSE(repo.createPreset(HItem(inBank.getItem())).isValid());  // presets take no children
}

// Loading fills the existing root object instead of replacing it, so pointers to the root stay
// good. It takes the uuid and fields of the stored root, and its old children go: one preset
// before, the two stored ones after.
TEST_F(RepositoryAccessTest, LoadKeepsTheRootObjectAndReplacesItsTree)
{
    Repository source;
    source.getRoot().setRepositoryMagic(0xC0FFEE);
    source.createPreset(source.getRootHandle());
    source.createPreset(source.getRootHandle());
    const Bytes bytes = saveToBytes(source);

    Repository repo;
    repo.createPreset(repo.getRootHandle());
    Item* root = repo.getRootHandle().getItem();
    ASSERT_EQ(loadFromBytes(repo, bytes), ResultType::eOk);
    EXPECT_EQ(repo.getRootHandle().getItem(), root);
    EXPECT_TRUE(root->getUuid() == source.getRootHandle().getItem()->getUuid());
    EXPECT_EQ(root->getNumChildItems(), 2u);
    EXPECT_EQ(repo.getRoot().getRepositoryMagic(), 0xC0FFEEu);
    EXPECT_EQ(saveToBytes(repo), bytes);
}

// Finds the flag of a preset inside a whole repository and sets it by hand, because a save writes
// it as 0.
TEST_F(RepositoryAccessTest, FactoryContentFlagComesFromTheStoredByte)
{
    Repository source;
    source.createPreset(source.getRootHandle());
    Bytes bytes = saveToBytes(source);
    // Root header and frame, children block head and entry head, preset header, preset head,
    // carried frame, data version: the flag byte.
    const size_t rootFrame = size_t(readU64At(bytes, 40));
    const size_t flagAt = 40 + rootFrame + 8 + 12 + 40 + 20 + 48 + 4;
    bytes[flagAt] = 1;
    Repository repo;
    ASSERT_EQ(loadFromBytes(repo, bytes), ResultType::eOk);
    EXPECT_TRUE(repo.isPresetZTFactoryContent(firstPreset(repo)));
}

// A stored reference is version 1, a file name and an item uuid, in that order. Another version is
// refused after its own 4 bytes, and the same object can then be used for a good read.
TEST(AbsolutePresetReferenceTest, ReadsVersionOneAndRefusesOthersAfterFourBytes)
{
    ByteBuilder other;
    other.u32(2).u32(0).u32(0);
    ByteReader in(other.get());
    AbsolutePresetReference ref;
    EXPECT_FALSE(ref.read(in.stream()));
    EXPECT_EQ(in.pos(), 4);

    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(256));
    ms.writeU32(1);
    const ZT::GP::FileName name(std::filesystem::path("/tmp/presets/Bank.ztfx"));
    name.write(ms);
    makeUuid(5, 6, 7, 8).write(ms);
    ByteReader good(Bytes(ms.getData(), ms.getData() + ms.getDataLength()));
    ASSERT_TRUE(ref.read(good.stream()));
    // The name is compared through getName on both sides, not with the literal path given above.
    EXPECT_EQ(ref.getRepositoryFn().getName(), name.getName());
    EXPECT_TRUE(ref.getItemUuid() == makeUuid(5, 6, 7, 8));
}

// A second init still returns true, but it raises one report and takes over the new application;
// the null factory leaves the current one in place. The test changes global state without a
// fixture, so it has to save and restore it by itself.
TEST(SoundLibTest, SecondInitReportsAndTakesTheNewApplication)
{
    ItemFactory* savedFactory = ItemFactory::getInstance();
    const auto savedFunctor = ZT::GP::Message::s_showMessageFunctor;
    // Static because the handler below has no captures and can reach only variables of static
    // storage.
    static int s_iReports;
    static int s_iLine;
    // Reset by hand, since a static keeps its value if the test is run again in the same process.
    s_iReports = 0;
    ZT::GP::Assertion::s_PreAssertionHandler = [](const char*, int line) {
        ++s_iReports;
        s_iLine = line;
    };
    ZT::GP::Message::s_showMessageFunctor = [](ZT::GP::CharSequence<char>, ZT::GP::Message::eType,
                                               ZT::GP::Message::eButton b, ZT::GP::Message::eIcon, const char*) {
        // Answers with the value that was passed in, so no dialog waits for a user.
        return b;  // no box in a test
    };
    // Another test may already have started the library. If not, it is started here, so that the
    // init below is the second one in either case.
    if (!Lib::isInitialized())
        Lib::init(19, kAppVersion, RepositoryFactory::getInstance());
    // Clears anything reported so far, so the count below belongs to the second init alone.
    s_iReports = 0;
    EXPECT_TRUE(Lib::init(17, ZT::GP::VersionNumber{2, 0, 0, 0, true}, nullptr));
    EXPECT_EQ(s_iReports, 1);
    // The handler receives the source line of the report, so this number has to follow when that
    // line moves.
    EXPECT_EQ(s_iLine, 48);
    EXPECT_EQ(AuthoringApplicationInfo::getInstance().getAuthoringAppID(), 17u);
    EXPECT_EQ(Lib::getAuthoringAppVersion().major, 2u);
    EXPECT_EQ(ItemFactory::getInstance(), RepositoryFactory::getInstance());
    Lib::deInit();
    EXPECT_FALSE(Lib::isInitialized());
    // Shutting down resets the application id to 0 but leaves the factory installed, which is why
    // the earlier factory is put back below.
    EXPECT_EQ(AuthoringApplicationInfo::getInstance().getAuthoringAppID(), 0u);
    EXPECT_EQ(ItemFactory::getInstance(), RepositoryFactory::getInstance());  // the factory stays
    // Both hooks are global, and the handler would otherwise go on counting reports from later
    // tests.
    ZT::GP::Assertion::s_PreAssertionHandler = nullptr;
    ZT::GP::Message::s_showMessageFunctor = savedFunctor;
    ItemFactory::setInstance(savedFactory);
}

}  // namespace
}  // namespace ZT::SOUND::TEST
