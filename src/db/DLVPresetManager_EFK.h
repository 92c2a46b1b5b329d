#pragma once
// The preset manager of products whose preset format is the exchange format ("vared" files).
// The component's state is a MessagePack value: the host chunk is one map holding the current
// state, the state of the compare slot that is not selected, the selected slot and the
// controller maps; preset files carry the state as their plug-in data. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "ChunkType_EFK.h"
#include "ControllerMaps_DLV.h"
#include "MsgpackStorage_DLV.h"
#include "PresetManager_EFK.h"

namespace ZT::GP {
class Stream;
}
namespace dlvf {
class DLVFile;
}

namespace ZT::EFK::DB {

class DLVPresetManager : public PresetManager {
public:
    static constexpr uint32_t kControllerMapsNotification = 34;

    // One captured state: the component's map (nil for none), the current preset and the
    // component's modified mark at capture time.
    struct PresetState {
        msgpackStorage::Value componentState = msgpackStorage::NilType{};
        Preset preset;
        bool isChanged = false;
    };

    explicit DLVPresetManager(ZT::EFK::COMP::Component& component);
    ~DLVPresetManager() override;

    // A chunk that is not a complete state map, or whose state the component refuses,
    // changes nothing and returns false.
    bool load(ZT::GP::MemoryStream& s) override;
    bool save(ZT::GP::MemoryStream& s) override;
    bool load(const std::string& path) override;
    bool save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) override;
    bool copyCurrentPresetToPresetCache() override;
    bool onPresetCacheChanged() override;
    void sendControllerPagesToHost() override;

    // The bare component state for a controller-integration host: one MessagePack value.
    bool getPresetChunk(ZT::GP::MemoryStream& s);
    bool setPresetChunk(ZT::GP::MemoryStream& s);

    using PresetManager::load;
    using PresetManager::save;

    const PresetState& getCachedState() const { return m_cachedState; }
    const dlvf::ControllerMaps& getControllerMaps() const { return m_controllerMaps; }

    // The preset-state map and its reader; a state read back has its changed flag clear.
    static msgpackStorage::Map savePresetState(const PresetState& state);
    static bool extractPresetState(const msgpackStorage::Value& value, PresetState& out);

private:
    bool getCurrentPresetState(PresetState& out, ZT::EFK::ChunkType type);
    bool setCurrentPresetState(const PresetState& state, ZT::EFK::ChunkType type);
    bool readAndLoadDLVPluginData(const std::vector<uint8_t>& data);
    bool saveAndWriteDLVPluginData(std::vector<uint8_t>& out);
    void setFileSoundInfo(dlvf::DLVFile& file, const std::string& name);

    PresetState m_cachedState;
    dlvf::ControllerMaps m_controllerMaps;
};

namespace stream_helpers {

// The value's MessagePack bytes, appended at the stream's position.
void writeToGPStream(const msgpackStorage::Value& value, ZT::GP::Stream& stream);
void writeToRaw(const msgpackStorage::Value& value, std::vector<uint8_t>& out);
// One value from the bytes between the position and the end of the stream's data; what
// follows the value is ignored. False for no bytes or no value.
bool readFromGPStream(ZT::GP::MemoryStream& stream, msgpackStorage::Value& out);

}  // namespace stream_helpers

}  // namespace ZT::EFK::DB
