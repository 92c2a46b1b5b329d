/*
 * Moves the component's state between the live component, the host's chunk, preset files and the
 * compare slot. Each path asks the component for a value or hands it one, and the chunk type tells
 * it which use is meant. The host chunk and the compare slot wrap that value in a PresetState
 * together with the preset's identity, while preset files and bare preset chunks carry the value
 * alone. Loading paths let the component accept the state first and change the preset name, file
 * and controller maps only afterwards, so a refusal leaves those alone.
 */
#include "DLVPresetManager_EFK.h"

#include <filesystem>
#include <sstream>

#include "AutomationHelper_EFK.h"
#include "Component_EFK.h"
#include "DLVFile_DLV.h"
#include "DLVKeys_DLV.h"
#include "DLVReader_DLV.h"
#include "DLVWriter_DLV.h"
#include "IComponentAudio_EFK.h"
#include "Init_EFK.h"
#include "InterfaceBase_AB.h"
#include "MemoryStream_GP.h"
#include "Message_GP.h"
#include "MsgpackSerializationKeys_EFK.h"
#include "NormalizedString_EFK.h"
#include "PresetDatabase_EFK.h"

namespace ZT::EFK::DB {

namespace keys = msgpack_serialization_keys;
namespace info_keys = msgpack_serialization_keys::preset_state::preset_info;
using msgpackStorage::Map;
using msgpackStorage::Value;

namespace {

constexpr const char* kFileMissingMessage = "Preset file missing! Performing preset rescan now.";
constexpr const char* kDefaultExtension = "vared";

// The file name without folder and last extension: "Bank/Lead.vared" gives "Lead".
std::string stemName(const std::string& path) {
    return ZT::EFK::to_normalized_utf8_string(std::filesystem::path(path).stem().string());
}

// Product names and the extension are ASCII.
std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The key is wrapped as a string value because the map is keyed by values, not by text. The
// returned pointer is into the map and lasts only as long as the entry does.
const Value* find(const Map& map, const char* key) {
    const auto it = map.find(Value(std::string(key)));
    return it == map.end() ? nullptr : &it->second;
}

// A missing key and a value of another type both give null, so callers need one test.
const Map* findMap(const Map& map, const char* key) {
    const Value* v = find(map, key);
    return v && v->index() == Value::eMap ? &std::get<Map>(*v) : nullptr;
}

}  // namespace

// ---- stream helpers ----

namespace stream_helpers {

// Replaces what out held; nothing is appended.
void writeToRaw(const Value& value, std::vector<uint8_t>& out) {
    std::ostringstream os;
    msgpackStorage::write(os, value);
    const std::string bytes = os.str();
    out.assign(bytes.begin(), bytes.end());
}

void writeToGPStream(const Value& value, ZT::GP::Stream& stream) {
    std::vector<uint8_t> bytes;
    writeToRaw(value, bytes);
    if (!bytes.empty()) stream.writeRaw(bytes.data(), bytes.size());
}

// Reads straight from the storage's memory and does not move the stream's position, so a second
// call would read the same value again.
bool readFromGPStream(ZT::GP::MemoryStream& stream, Value& out) {
    const ZT::GP::MemoryStorage& st = stream.m_storage;
    if (!st.isOpen() || st.getState() == ZT::GP::IStorage::eError || !st.getData()) return false;
    const int64_t pos = st.getPos64();
    // A position at or past the end is refused here, which also keeps the unsigned subtraction
    // below from wrapping round.
    if (pos < 0 || uint64_t(pos) >= st.getSize()) return false;
    const auto* data = reinterpret_cast<const char*>(st.getData() + pos);
    return msgpackStorage::read(data, size_t(st.getSize() - uint64_t(pos)), out);
}

}  // namespace stream_helpers

// ---- preset states ----

DLVPresetManager::DLVPresetManager(ZT::EFK::COMP::Component& component) : PresetManager(component) {}

DLVPresetManager::~DLVPresetManager() = default;

// Stores only the factory flag, name and path of the preset; its index and uuid are not written. A
// state never captured is written with a nil component, so the key is present even then.
Map DLVPresetManager::savePresetState(const PresetState& state) {
    Map info;
    info[Value(info_keys::k_is_factory)] = Value(state.preset.factory);
    info[Value(info_keys::k_name)] = Value(state.preset.name);
    info[Value(info_keys::k_filename)] = Value(state.preset.path.string());
    Map map;
    map[Value(keys::preset_state::k_component)] = state.componentState;
    map[Value(keys::preset_state::k_preset_info)] = Value(std::move(info));
    map[Value(keys::preset_state::k_is_changed)] = Value(state.isChanged);
    return map;
}

// Every field is read into a local first, so out is untouched when this returns false.
bool DLVPresetManager::extractPresetState(const Value& value, PresetState& out) {
    if (value.index() != Value::eMap) return false;
    const Map& map = std::get<Map>(value);
    const Value* component = find(map, keys::preset_state::k_component);
    const Map* info = findMap(map, keys::preset_state::k_preset_info);
    bool changed = false;
    // Only the presence of the component's entry is tested, so the nil of an empty compare slot
    // passes. The changed flag must be there too, although its value is dropped below.
    if (!component || !info || !msgpackStorage::getKeyValue(map, keys::preset_state::k_is_changed, changed))
        return false;
    bool factory = false;
    std::string name, filename;
    if (!msgpackStorage::getKeyValue(*info, info_keys::k_is_factory, factory) ||
        !msgpackStorage::getKeyValue(*info, info_keys::k_name, name) ||
        !msgpackStorage::getKeyValue(*info, info_keys::k_filename, filename))
        return false;
    out.componentState = *component;
    out.preset.factory = factory;
    // The fields the map does not carry get neutral values, so nothing left in out from before
    // survives.
    out.preset.none = false;
    out.preset.index = 0;
    out.preset.name = ZT::EFK::to_normalized_utf8_string(name);
    out.preset.path = filename;
    out.preset.uuid = ZT::SOUND::ItemUuid(0u);
    // A restored state starts unmodified, whatever was stored.
    out.isChanged = false;
    return true;
}

// The preset and the modified mark are added only once the component has delivered its state; on
// failure out stays as it was.
bool DLVPresetManager::getCurrentPresetState(PresetState& out, ZT::EFK::ChunkType type) {
    Value state;
    if (!m_component.save(state, type)) return false;
    out.componentState = std::move(state);
    out.preset = m_currentPreset;
    out.isChanged = m_component.isModified();
    return true;
}

// Makes a captured state the live one. The component goes first because it alone can refuse; after
// that nothing here fails.
bool DLVPresetManager::setCurrentPresetState(const PresetState& state, ZT::EFK::ChunkType type) {
    if (!m_component.load(state.componentState, type)) return false;
    m_currentPreset = state.preset;
    std::error_code ec;
    // The error_code form reports a bad path as false instead of throwing. If the file is gone,
    // for example in a project opened on another machine, the state still loads but the displayed
    // name is empty.
    const bool exists = !state.preset.path.empty() && std::filesystem::is_regular_file(state.preset.path, ec);
    m_sPresetName = exists ? stemName(state.preset.path.string()) : std::string();
    m_bNameChanged = true;
    m_component.setModified(state.isChanged);
    return true;
}

// ---- host chunk ----

bool DLVPresetManager::save(ZT::GP::MemoryStream& s) {
    PresetState current;
    if (!getCurrentPresetState(current, ZT::EFK::eChunkHost)) return false;
    Map map;
    map[Value(keys::k_preset_state)] = Value(savePresetState(current));
    // The slot that is not selected travels along, so both sides of a comparison survive a saved
    // project.
    map[Value(keys::k_cached_preset_state)] = Value(savePresetState(m_cachedState));
    map[Value(keys::k_selected_preset_cache)] = Value(static_cast<long long>(m_iSelectedSlot));
    map[Value(keys::k_controller_maps)] = m_controllerMaps.toVariant();
    stream_helpers::writeToGPStream(Value(std::move(map)), s);
    // Writing to the stream returns nothing, so a failed write shows only in the storage's state.
    const ZT::GP::IStorage* st = s.getStorage();
    return st && st->getState() != ZT::GP::IStorage::eError;
}

// Everything is read and checked before anything is applied: a chunk that fails leaves the
// instance as it was.
bool DLVPresetManager::load(ZT::GP::MemoryStream& s) {
    Value value;
    if (!stream_helpers::readFromGPStream(s, value) || value.index() != Value::eMap) return false;
    const Map& map = std::get<Map>(value);

    PresetState current, cached;
    const Value* v = find(map, keys::k_preset_state);
    if (!v || !extractPresetState(*v, current)) return false;
    v = find(map, keys::k_cached_preset_state);
    if (!v || !extractPresetState(*v, cached)) return false;
    long long selected = 0;
    // There are two compare slots, so only 0 and 1 are accepted; the check comes before the cast
    // to unsigned below.
    if (!msgpackStorage::getKeyValue(map, keys::k_selected_preset_cache, selected) || selected < 0 || selected > 1)
        return false;
    // Works on a copy, so a map entry that fails to convert cannot leave the member half changed.
    dlvf::ControllerMaps maps = m_controllerMaps;  // kept when the chunk has none
    v = find(map, keys::k_controller_maps);
    if (v && !maps.fromVariant(*v)) return false;

    // The last step that can fail. The members below change only after it, which keeps the slot
    // number, the cached state and the live state in step.
    if (!setCurrentPresetState(current, ZT::EFK::eChunkHost)) return false;
    m_cachedState = std::move(cached);
    m_iSelectedSlot = uint32_t(selected);
    m_controllerMaps = std::move(maps);
    m_bControllerPagesPending = false;
    // The state now comes from the host, so no file counts as the current one.
    m_sCurrentFile.clear();
    return true;
}

bool DLVPresetManager::getPresetChunk(ZT::GP::MemoryStream& s) {
    Value state;
    if (!m_component.save(state, ZT::EFK::eChunkPresetFile)) return false;
    stream_helpers::writeToGPStream(state, s);
    return true;
}

// The chunk holds no preset identity, so the preset info is cleared once the state is in; a
// refused chunk leaves it alone.
bool DLVPresetManager::setPresetChunk(ZT::GP::MemoryStream& s) {
    Value state;
    if (!stream_helpers::readFromGPStream(s, state)) return false;
    if (!m_component.load(state, ZT::EFK::eChunkPresetFile)) return false;
    clearPresetInfo();
    return true;
}

// ---- preset files ----

bool DLVPresetManager::readAndLoadDLVPluginData(const std::vector<uint8_t>& data) {
    Value state;
    if (data.empty() || !msgpackStorage::read(reinterpret_cast<const char*>(data.data()), data.size(), state))
        return false;
    return m_component.load(state, ZT::EFK::eChunkPresetFile);
}

// The counterpart of readAndLoadDLVPluginData: both use the preset-file chunk type, so what one
// writes the other hands back to the component in the same form.
bool DLVPresetManager::saveAndWriteDLVPluginData(std::vector<uint8_t>& out) {
    Value state;
    if (!m_component.save(state, ZT::EFK::eChunkPresetFile)) return false;
    stream_helpers::writeToRaw(state, out);
    return true;
}

void DLVPresetManager::setFileSoundInfo(dlvf::DLVFile& file, const std::string& name) {
    namespace sk = dlvf::SoundInfoKeys::v1;
    const PresetDatabase& db = PresetDatabase::getDatabase();
    dlvf::SoundInfo info;
    info.setKey(sk::k_vendor, ZT::EFK::Lib::getProductVendor());
    info.setKey(sk::k_name, name);
    info.setKey(sk::k_bankchain, db.getBankChain());
    // A list of type paths; this one holds a single path made of the category and its subtype.
    info.setKey(sk::k_types, std::vector<std::vector<std::string>>{{db.getCategoryType(), db.getCategorySubType()}});
    info.setKey(sk::k_devicetype, dlvf::SoundInfoDeviceTypes::v1::v_devicetype_effect);
    file.setSoundInfo(info);
}

bool DLVPresetManager::save(const std::string& path, std::vector<Preset>& out, bool addToDatabase) {
    dlvf::DLVFile file;
    // load compares this signature with the product's own and refuses the file if they differ.
    file.setVSTMagic(ZT::EFK::Lib::getAppSignature());
    file.setPluginName(widen(ZT::EFK::Lib::getProductName()));
    const char* ext = ZT::GP::FileTypeManager::getDefaultExtension(ZT::EFK::Lib::getPresetFileType());
    file.setExtension(widen(ext && *ext ? ext : kDefaultExtension));
    setFileSoundInfo(file, stemName(path));
    std::vector<uint8_t> data;
    // The state is captured before the file is written, so a component that cannot save leaves an
    // existing file at this path as it was.
    if (!saveAndWriteDLVPluginData(data)) return false;
    file.setPluginData(data);
    if (!m_controllerMaps.empty()) file.getControllerMaps() = m_controllerMaps;
    const bool written = dlvf::DLVWriter::v1::write(file, std::filesystem::path(path));
    if (!written || !addToDatabase) return written;
    PresetDatabase& db = PresetDatabase::getDatabase();
    // The new file is read back and its entries replace those the database held for the path. If
    // reading back fails, the save still counts as done, since the file was written.
    if (db.readPresetFile(path, out, false)) db.replaceFilePresets(path, out);
    return true;
}

bool DLVPresetManager::load(const std::string& path) {
    dlvf::DLVFile file;
    // The two calls report differently: read gives 0 for success, while validate gives 1 for a
    // file that must be refused.
    if (dlvf::DLVReader::v1::read(std::filesystem::path(path), file) != 0 ||
        dlvf::DLVReader::v1::validate(file) == 1) {
        // The menus list a file that is gone or damaged: tell the user and refresh them.
        ZT::GP::Message::show(kFileMissingMessage, ZT::GP::Message::eOk, ZT::GP::Message::eButtonNone,
                              ZT::GP::Message::eIconInformation, nullptr);
        PresetDatabase::getDatabase().scan();
        return false;
    }
    // Another plug-in's preset is not ours to load.
    if (file.getVSTMagic() != ZT::EFK::Lib::getAppSignature()) return false;
    // No member of this manager has changed up to here, so a foreign, damaged or refused file
    // leaves the current preset in place.
    if (!readAndLoadDLVPluginData(file.getPluginData())) return false;
    // A preset without controller maps keeps the ones in use. New maps are only marked as pending
    // here; sendControllerPagesToHost does the sending.
    if (!file.getControllerMaps().empty()) {
        m_controllerMaps = file.getControllerMaps();
        m_bControllerPagesPending = true;
    }
    setCurrentPresetWithFileName(path);
    m_sCurrentFile = path;
    m_sPresetName = stemName(path);
    m_bNameChanged = true;
    return true;
}

// ---- compare slots and controller maps ----

bool DLVPresetManager::copyCurrentPresetToPresetCache() {
    PresetState captured;
    // A failed capture stores an empty state rather than keeping the old one, and the call still
    // returns true.
    if (!getCurrentPresetState(captured, ZT::EFK::eChunkPresetCache)) captured = PresetState();
    m_cachedState = std::move(captured);
    return true;
}

// Swaps the live state with the cached one: with A live and B cached, B becomes live and A cached.
// The live state must be captured first, because loading B overwrites both the component and the
// current preset.
bool DLVPresetManager::onPresetCacheChanged() {
    PresetState left;
    if (!getCurrentPresetState(left, ZT::EFK::eChunkPresetCache)) left = PresetState();
    // An empty cached state is refused by the component: a slot selected for the first time
    // starts as a copy of the other.
    const bool switched = setCurrentPresetState(m_cachedState, ZT::EFK::eChunkPresetCache);
    // Done even when the cached state was refused: the component then still holds the state just
    // captured, so both slots end up equal.
    m_cachedState = std::move(left);
    return switched;
}

void DLVPresetManager::sendControllerPagesToHost() {
    if (m_controllerMaps.empty()) return;
    std::ostringstream os;
    m_controllerMaps.write(os);
    std::string bytes = os.str();
    const ZT::EFK::COMP::IComponentAudio* audio = m_component.getAudio();
    // Without an audio component there is no interface to send through, so the maps stay here and
    // nothing is reported.
    if (!audio || bytes.empty()) return;
    ZT::AB::InterfaceBase* iface = audio->getAutomationHelper().getInterface();
    if (iface) iface->notifyMicroHVXHost(kControllerMapsNotification, bytes.data(), bytes.size());
}

}  // namespace ZT::EFK::DB
