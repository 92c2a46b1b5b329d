#pragma once
// One sound-container document: a tree under one repository root, saved to and loaded from a
// file or a stream, with the preset accessors the preset managers and components use. The
// repository holds one reference on its root and destroys the tree with the last one. Used by
// one thread at a time; nothing is locked.
#include <cstdint>
#include <filesystem>
#include <string>

#include "BinaryChunk_SOUND.h"
#include "FileName_GP.h"
#include "HPreset_SOUND.h"
#include "ItemAccessor_SOUND.h"
#include "ItemStreamInfoMap_SOUND.h"
#include "ResultType_SOUND.h"
#include "VersionNumber_GP.h"

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class ControllerGroupCollection;
class ItemUuid;
class ReadContext;
class RepositoryRoot;
class SoundInfo2;
class WriteContext;

class Repository : public ItemAccessor {
public:
    // Reads a preset's component chunk: the stream stands at the chunk, size is its length.
    using ChunkReader = ChunkExportCallback;
    // Writes a preset's component chunk when the repository is written.
    using ChunkWriter = ChunkWriteDelegate;

    // Files up to this size are read in one piece and parsed from memory; larger ones are
    // parsed from the file.
    static constexpr int64_t kMaxInMemoryFileSize = 0x10000000;

    // A fresh root from the current factory (a plain root when there is none).
    Repository();
    Repository(const Repository&) = delete;
    Repository& operator=(const Repository&) = delete;
    ~Repository() override;

    HItem getRootHandle() const;
    // Null for an invalid handle.
    const ItemUuid* getItemUuid(HItem item) const;

    // Saving a file writes a temporary file beside it and renames it over the old one only
    // when everything was written: a failed save leaves the old file as it was. 9 when the
    // file cannot be created, 8 when it cannot be written, else the tree's result.
    virtual ResultType save(const ZT::GP::FileName& name) const;
    virtual ResultType save(ZT::GP::Stream& stream) const;
    virtual ResultType save(ZT::GP::FileName name, WriteContext& ctx) const;
    // Exactly one item, the root with its tree, at the stream position.
    virtual ResultType save(ZT::GP::Stream& stream, WriteContext& ctx) const;
    // Not supported: 8, nothing written.
    virtual ResultType resave(const ZT::GP::FileName& name);
    virtual ResultType resave(const ZT::GP::FileName& name, WriteContext& ctx);
    virtual ResultType load(const ZT::GP::FileName& name);
    virtual ResultType load(ZT::GP::Stream& stream);
    // The file at exactly this path, as by name above. A file name is text and takes its
    // composed form; a path's bytes name the file (one named in decomposed form, say).
    ResultType load(const std::filesystem::path& file);
    ResultType save(const std::filesystem::path& file) const;
    // 9 when the file cannot be opened or read in full (the root unchanged), else the tree's
    // result. The size is measured before anything is read.
    virtual ResultType load(const ZT::GP::FileName& name, ReadContext& ctx);
    // Empties the context's deferred-read map, then reads the root (identity, frames and
    // children replaced; the root object stays, handles below it become invalid).
    virtual ResultType load(ZT::GP::Stream& stream, ReadContext& ctx);
    // Deferred frames of the item and `levels` levels below it; false for an invalid handle,
    // a file that does not open, or a result of 2 or more.
    virtual bool applyDeferredRead(const ItemHandle& item, const ZT::GP::FileName& name, const ItemStreamInfoMap& map,
                                   uint32_t levels);
    virtual bool applyDeferredRead(const ItemHandle& item, const ZT::GP::FileName& name, ReadContext& ctx,
                                   uint32_t levels);
    virtual bool applyDeferredRead(const ItemHandle& item, ZT::GP::Stream& stream, const ItemStreamInfoMap& map,
                                   uint32_t levels);
    virtual bool applyDeferredRead(const ItemHandle& item, ZT::GP::Stream& stream, ReadContext& ctx, uint32_t levels);

    // A new preset appended to a valid, loaded parent; invalid when that fails.
    HPreset createPreset(HItem parent);

    // Preset accessors. A preset is usable when its handle is valid and it is loaded; the
    // fixed children are key 0 sound info, key 1 chunk wrapper, key 2 controller pages. None
    // creates a missing child.
    // False for an invalid handle; otherwise the preset's answer.
    bool setWriteDelegate(HPreset preset, const ChunkWriter& writer, bool deferred) const;
    // True only when the reader ran and returned true.
    bool exportPresetChunk(HPreset preset, const ChunkReader& reader, bool flag) const;
    bool setUsePresetChunkCompression(HPreset preset, bool use);
    void setPresetSoundInfo(HPreset preset, const SoundInfo2& info);
    // Null when the preset is not usable or its sound-info child is missing or not loaded.
    SoundInfo2* getPresetSoundInfo(HPreset preset);
    bool setPresetname(HPreset preset, const std::string& name);
    uint32_t getAuthoringApplication(HPreset preset) const;
    bool patchAuthoringAppDetails(HPreset preset, uint32_t id, ZT::GP::VersionNumber version);
    ControllerGroupCollection* getControllerGroups(HPreset preset) const;
    bool isPresetZTFactoryContent(HPreset preset) const;

    RepositoryRoot& getRoot() const { return *m_pRoot; }

private:
    static bool isUsable(const HPreset& preset);

    RepositoryRoot* m_pRoot;
};

}  // namespace ZT::SOUND
