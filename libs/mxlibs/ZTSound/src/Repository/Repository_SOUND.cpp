/*
 * Carries one item tree between memory and a file or stream, and reaches the presets in it through
 * handles. The save and load overloads narrow down to the forms taking a stream and a context,
 * which pass the work to the root. A save to a plain file first builds the complete output in
 * memory and then swaps it in, while a load from a file measures it and chooses between parsing
 * from memory and from disk. The preset accessors look up a child by its fixed key and check its
 * class. The constructor asks the current item factory for the root, so a factory has to be set
 * before construction to have any effect on it.
 */
#include "Repository_SOUND.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include <fmt/format.h>

#include "ControllerAssignments_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "FileContainerItemStorage_GP.h"
#include "FileStream_GP.h"
#include "FileStorage_GP.h"
#include "IStorage_GP.h"
#include "ItemFactory_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "MemoryStorage_GP.h"
#include "MemoryStream_GP.h"
#include "Preset_SOUND.h"
#include "ReadContext_SOUND.h"
#include "RepositoryRoot_SOUND.h"
#include "SoundInfoItem_SOUND.h"
#include "Stream_GP.h"
#include "SubtreeItem_SOUND.h"
#include "WriteContext_SOUND.h"

namespace ZT::SOUND {

using ZT::GP::FileName;
using ZT::GP::IStorage;
using ZT::GP::Stream;

namespace {

// The key is only half of a lookup: the accessors also cast the item they find, so a child of
// another class under one of these keys counts as missing.
constexpr uint32_t kKeySoundInfo = 0;
constexpr uint32_t kKeyChunkWrapper = 1;
constexpr uint32_t kKeyControllers = 2;

// Writes the bytes to a new file beside the target and renames it over the target, so that
// the target is either the old file or the complete new one. 9 when the temporary file cannot
// be created, 8 when writing or renaming fails (the temporary file is removed).
ResultType replaceFile(const std::filesystem::path& target, const uint8_t* data, size_t size)
{
    // A path that ends in a separator has a directory but no file name, so there would be nothing
    // to rename over.
    if (target.empty() || !target.has_filename())
        return ResultType::eCannotOpen;
    // The text of a fresh identity is hashed and cut to 32 bits, which print as eight hex digits.
    // Two dots, eight digits and the four bytes of .tmp make the 14 bytes reserved below.
    std::string random;
    ItemUuid().exportString(random);
    // File names hold at most 255 bytes: the temporary name keeps no more of the target's name
    // than leaves room for its own dot, suffix and tag.
    constexpr size_t kMaxNamePart = 255 - 14;
    // With 14 bytes reserved, 241 remain: a target name of 250 bytes loses its last 9, and the
    // temporary name comes to exactly 255.
    const std::string name = target.filename().string().substr(0, kMaxNamePart);
    const std::filesystem::path temp =
        target.parent_path() / fmt::format(".{}.{:08x}.tmp", name, std::hash<std::string>{}(random) & 0xFFFFFFFFu);
    // The e flag closes the descriptor in any program started while the save is running.
    std::FILE* file = std::fopen(temp.c_str(), "wbxe");  // never an existing file
    if (file == nullptr)
        return ResultType::eCannotOpen;
    // A zero size skips the write and still leaves a valid empty file.
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    ok = std::fflush(file) == 0 && ok;
    // On disk before the rename, or a power cut can leave the renamed file empty.
    ok = ::fsync(::fileno(file)) == 0 && ok;
    // The call stands to the left of the && so that the file is closed even when an earlier step
    // failed. It comes before the rename because closing can still report a write error.
    ok = std::fclose(file) == 0 && ok;
    std::error_code ec;
    if (ok) {
        // Keep the old file's permissions for the file that replaces it.
        const auto status = std::filesystem::status(target, ec);
        // A target that does not exist yet has no permissions to carry over, and the new file
        // keeps those it was created with.
        if (!ec && std::filesystem::exists(status))
            std::filesystem::permissions(temp, status.permissions(), ec);
        // Permissions are best effort: an error from reading or setting them is dropped here and
        // does not fail the save.
        ec.clear();
        // Both names are in the same directory, hence normally on one file system, where a rename
        // replaces the target in a single step.
        std::filesystem::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        // The error code is reused only to keep the removal from throwing; the result is a failure
        // whether or not the temporary file goes away.
        std::filesystem::remove(temp, ec);
        return ResultType::eFailed;
    }
    return ResultType::eOk;
}

// The whole tree first, so that nothing on disk changes when writing it fails.
ResultType saveTree(const Repository& repository, const std::filesystem::path& target, WriteContext& ctx)
{
    ZT::GP::MemoryStream buffer;
    try {
        buffer.m_storage.init(IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    } catch (const std::bad_alloc&) {
        return ResultType::eFailed;
    }
    // Codes 0 and 1 both count as success here; from 2 on, the target is not touched.
    const ResultType result = repository.save(buffer, ctx);
    if (!result)
        return result;
    const ResultType written = replaceFile(target, buffer.getData(), size_t(buffer.getDataLength()));
    // After a good write the tree's own code is returned, so a code of 1 reaches the caller
    // instead of being flattened to eOk.
    return written ? result : written;
}

// A file opened for reading, measured before anything is read: files up to the in-memory size
// are read in one piece and parsed from memory, larger ones from the file with the same bounds.
ResultType loadOpened(Repository& repository, Stream& source, ReadContext& ctx)
{
    // The size is the position after a seek to the end. The second seek matters as much, because
    // both ways of loading below start reading at the current position.
    IStorage& storage = *source.getStorage();
    storage.seek64(0, IStorage::eSeekEnd);
    const int64_t size = storage.getPos64();
    storage.seek64(0, IStorage::eSeekStart);
    if (size < 0 || storage.getState() == IStorage::eError)
        return ResultType::eCannotOpen;
    // The limit is 268435456 bytes. A file of exactly that size is still read into memory; one
    // byte more is parsed from the file.
    if (size > Repository::kMaxInMemoryFileSize)
        return repository.load(source, ctx);

    // The extra byte keeps the array from having zero length for an empty file; the memory storage
    // is told the true size. The nothrow form turns a lack of memory into a result code.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(size) + 1]);
    if (!bytes)
        return ResultType::eCannotOpen;
    // A short read, as when the file shrank after it was measured, ends here before the root has
    // been touched.
    if (size != 0 && storage.read(bytes.get(), size_t(size)) != size_t(size))
        return ResultType::eCannotOpen;
    // The buffer is declared before the storage and the stream, so it is destroyed after both.
    ZT::GP::MemoryStorage memory;
    memory.init(IStorage::eRead, bytes.get(), size_t(size));
    Stream stream(&memory);
    return repository.load(stream, ctx);
}

}  // namespace

Repository::Repository() : m_pRoot(nullptr)
{
    ItemFactory* factory = ItemFactory::getInstance();
    std::unique_ptr<Item> item = factory ? factory->createItem(eItemIDRepositoryRoot, kDomainZTSD) : nullptr;
    // The cast decides, not the id that was asked for: a factory may return null or an item of
    // another class, and the latter is destroyed with its unique_ptr. Ownership is given up only
    // once the cast has succeeded.
    if (auto* root = dynamic_cast<RepositoryRoot*>(item.get())) {
        (void)item.release();
        m_pRoot = root;
    } else {
        m_pRoot = new RepositoryRoot();
    }
    // This is the reference that the destructor gives back.
    m_pRoot->addRef();
}

Repository::~Repository()
{
    // If someone else still holds a reference, the count does not reach zero and the root outlives
    // the repository.
    if (m_pRoot->release() == 0)
        delete m_pRoot;
}

HItem Repository::getRootHandle() const
{
    return HItem(m_pRoot);
}

const ItemUuid* Repository::getItemUuid(HItem item) const
{
    // The address is that of the identity the item hands out by reference, so it must not be used
    // after the item is gone.
    return item.isValid() ? &item.getItem()->getUuid() : nullptr;
}

// ---- saving -------------------------------------------------------------------------------

ResultType Repository::save(const FileName& name) const
{
    WriteContext ctx;
    return save(FileName(name), ctx);
}

ResultType Repository::save(Stream& stream) const
{
    WriteContext ctx;
    return save(stream, ctx);
}

ResultType Repository::save(FileName name, WriteContext& ctx) const
{
    // A subpath names an item inside a container, not a file of its own, so the temporary file and
    // rename cannot be used for it.
    if (name.getMode() == FileName::eFile && !name.getSubpath().empty()) {
        // Items of a multi-part container are read-only: this open refuses.
        ZT::GP::FileContainerItemStorage item;
        if (!item.open(name, IStorage::eWrite, IStorage::eNoLock))
            return ResultType::eCannotOpen;
        Stream stream(&item);
        return save(stream, ctx);
    }
    std::filesystem::path target;
    // Turning the name into a path can throw; callers get a result code instead.
    try {
        target = std::filesystem::path(name.getFilesystemPath());
    } catch (const std::exception&) {
        return ResultType::eCannotOpen;
    }
    return saveTree(*this, target, ctx);
}

ResultType Repository::save(const std::filesystem::path& file) const
{
    WriteContext ctx;
    return saveTree(*this, file, ctx);
}

ResultType Repository::save(Stream& stream, WriteContext& ctx) const
{
    return m_pRoot->write(stream, ctx);
}

ResultType Repository::resave(const FileName&)
{
    return ResultType::eFailed;
}

ResultType Repository::resave(const FileName&, WriteContext&)
{
    return ResultType::eFailed;
}

// ---- loading ------------------------------------------------------------------------------

ResultType Repository::load(const FileName& name)
{
    ReadContext ctx;
    return load(name, ctx);
}

ResultType Repository::load(Stream& stream)
{
    ReadContext ctx;
    return load(stream, ctx);
}

ResultType Repository::load(const FileName& name, ReadContext& ctx)
{
    ZT::GP::FileStream source;
    if (!source.open(name, IStorage::eRead, IStorage::eNoLock))
        return ResultType::eCannotOpen;
    return loadOpened(*this, source, ctx);
}

ResultType Repository::load(const std::filesystem::path& file)
{
    ZT::GP::FileStorage storage;
    if (!storage.open(file, IStorage::eRead, IStorage::eNoLock))
        return ResultType::eCannotOpen;
    Stream source(&storage);
    ReadContext ctx;
    return loadOpened(*this, source, ctx);
}

ResultType Repository::load(Stream& stream, ReadContext& ctx)
{
    // One context can serve several loads. Clearing the map keeps entries of an earlier load from
    // mixing with those of this one.
    if (ctx.m_pItemStreamInfoMap != nullptr)
        ctx.m_pItemStreamInfoMap->clear();
    return m_pRoot->read(stream, ctx);
}

bool Repository::applyDeferredRead(const ItemHandle& item, const FileName& name, const ItemStreamInfoMap& map,
                                   uint32_t levels)
{
    ReadContext ctx(map);
    return applyDeferredRead(item, name, ctx, levels);
}

bool Repository::applyDeferredRead(const ItemHandle& item, const FileName& name, ReadContext& ctx, uint32_t levels)
{
    // Tested before the open so that an invalid handle does not touch the disk.
    if (!item.isValid())
        return false;
    ZT::GP::FileStream source;
    if (!source.open(name, IStorage::eRead, IStorage::eNoLock))
        return false;
    return applyDeferredRead(item, source, ctx, levels);
}

bool Repository::applyDeferredRead(const ItemHandle& item, Stream& stream, const ItemStreamInfoMap& map,
                                   uint32_t levels)
{
    ReadContext ctx(map);
    return applyDeferredRead(item, stream, ctx, levels);
}

bool Repository::applyDeferredRead(const ItemHandle& item, Stream& stream, ReadContext& ctx, uint32_t levels)
{
    // The conversion to bool folds the result: codes 0 and 1 become true, the rest false.
    return item.isValid() && bool(item.getItem()->applyDeferredRead(stream, ctx, levels));
}

// ---- presets ------------------------------------------------------------------------------

HPreset Repository::createPreset(HItem parent)
{
    Item* holder = parent.getItem();
    ItemFactory* factory = ItemFactory::getInstance();
    // The parent is checked before anything is created, so a refusal here leaves no item to clean
    // up.
    if (holder == nullptr || !holder->isLoaded() || factory == nullptr)
        return HPreset();
    std::unique_ptr<Item> item = factory->createItem(eItemIDPreset, kDomainZTSD);
    auto* preset = dynamic_cast<Preset*>(item.get());
    // Until the append succeeds the unique_ptr owns the preset. Afterwards the tree does, and
    // without the release below the preset would be deleted while still in the tree.
    if (preset == nullptr || !holder->appendChildItem(preset))
        return HPreset();  // the new preset goes with `item`
    (void)item.release();
    return HPreset(preset);
}

bool Repository::isUsable(const HPreset& preset)
{
    return preset.isValid() && preset.getItem()->isLoaded();
}

bool Repository::setWriteDelegate(HPreset preset, const ChunkWriter& writer, bool deferred) const
{
    // A valid handle is enough here; the preset's load state is not tested, unlike in the
    // accessors that go through isUsable.
    return preset.isValid() && preset.getPreset()->setWriteDelegate(writer, deferred);
}

bool Repository::exportPresetChunk(HPreset preset, const ChunkReader& reader, bool) const
{
    return isUsable(preset) && preset.getPreset()->exportPresetChunk(reader);
}

bool Repository::setUsePresetChunkCompression(HPreset preset, bool use)
{
    if (!isUsable(preset))
        return false;
    // Casting a null pointer gives null, so a missing child and a child of the wrong class end in
    // the same test.
    auto* wrapper = dynamic_cast<SubtreeItem*>(preset.getItem()->getChildren().findItem(kKeyChunkWrapper));
    return wrapper != nullptr && wrapper->setUseCompression(use);
}

void Repository::setPresetSoundInfo(HPreset preset, const SoundInfo2& info)
{
    if (!isUsable(preset))
        return;
    if (auto* item = dynamic_cast<SoundInfoItem*>(preset.getItem()->getChildren().findItem(kKeySoundInfo)))
        item->setSoundInfo(info);
}

SoundInfo2* Repository::getPresetSoundInfo(HPreset preset)
{
    if (!isUsable(preset))
        return nullptr;
    auto* item = dynamic_cast<SoundInfoItem*>(preset.getItem()->getChildren().findItem(kKeySoundInfo));
    // The pointer leads to the record inside the tree, not to a copy: changes made through it are
    // what the next save writes.
    return item != nullptr && item->isLoaded() ? &item->getSoundInfo() : nullptr;
}

bool Repository::setPresetname(HPreset preset, const std::string& name)
{
    if (!preset.isValid())
        return false;
    // The preset itself need not be loaded, but its sound-info child must be.
    auto* item = dynamic_cast<SoundInfoItem*>(preset.getItem()->getChildren().findItem(kKeySoundInfo));
    if (item == nullptr || !item->isLoaded())
        return false;
    item->getSoundInfo().m_strName = name;
    return true;
}

uint32_t Repository::getAuthoringApplication(HPreset preset) const
{
    // An id of 0 is also the answer for a preset that is not usable.
    return isUsable(preset) ? preset.getPreset()->getAuthoringAppID() : 0;
}

bool Repository::patchAuthoringAppDetails(HPreset preset, uint32_t id, ZT::GP::VersionNumber version)
{
    if (!isUsable(preset))
        return false;
    preset.getPreset()->setAuthoringApp(id, version);
    return true;
}

ControllerGroupCollection* Repository::getControllerGroups(HPreset preset) const
{
    if (!isUsable(preset))
        return nullptr;
    auto* item = dynamic_cast<ControllerAssignments*>(preset.getItem()->getChildren().findItem(kKeyControllers));
    return item != nullptr ? &item->getControllerGroups() : nullptr;
}

bool Repository::isPresetZTFactoryContent(HPreset preset) const
{
    return isUsable(preset) && preset.getPreset()->isFactoryContent();
}

}  // namespace ZT::SOUND
