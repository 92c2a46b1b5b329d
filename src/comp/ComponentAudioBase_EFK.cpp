/*
 * Implements the component's life cycle, its host automation slots and its chunk and map storage.
 * init starts the DSP object, then registers the parameters, then assigns slots, since each step
 * builds on the one before; deInit takes them down in reverse. A host lookup goes from slot
 * through the automation map to a position in m_parameters, and two atomic flags gate it while
 * those tables change. Both load paths collect values in a staged list first and hand it to
 * applyStaged only when every record has been accepted.
 */
#include "ComponentAudioBase_EFK.h"

#include <locale>
#include <utility>

#include "AutomationHelper_EFK.h"
#include "DLVParameter_DLV.h"
#include "EffectBase_DSP.h"
#include "IStorage_GP.h"
#include "InterfaceBase_AB.h"
#include "Stream_GP.h"

namespace ZT::EFK::COMP {

namespace {

// The reads in load are judged by the storage state afterwards, not by the values they return. A
// stream without storage counts as failed.
bool streamOk(const ZT::GP::Stream& s) {
    const ZT::GP::IStorage* st = s.getStorage();
    return st && st->isOpen() && st->getState() != ZT::GP::IStorage::eError;
}

constexpr const char* kParametersKey = "parameters";

using Staged = std::vector<std::pair<ParameterBase*, double>>;

// Adds a record read from a chunk or map; false when the parameter has one already (a damaged
// id can name another parameter, which then appears twice while its own is missing).
bool stage(Staged& staged, ParameterBase* p, double v) {
    for (const auto& [q, unused] : staged)
        if (q == p) return false;
    staged.emplace_back(p, v);
    return true;
}

// Every stored parameter the chunk does not list takes its default, so that one chunk gives the
// same state in every instance, whatever each held before.
void stageDefaultsOfMissing(Staged& staged, const IComponentAudio::ParameterVector& parameters) {
    // Parameters without eFlagStored are passed over and keep their current value. The search
    // through staged is linear, so the cost grows with the square of the parameter count.
    for (const auto& p : parameters) {
        if (!(p->getFlags() & ParameterBase::eFlagStored)) continue;
        bool listed = false;
        for (const auto& [q, unused] : staged) listed = listed || q == p.get();
        if (listed) continue;
        float v = 0;
        p->getDefaultValue(v);
        staged.emplace_back(p.get(), static_cast<double>(v));
    }
}

}  // namespace

// Every stored parameter takes the loaded value, or its default when the record does not list
// it; host changes queued before the load are superseded by it.
void ComponentAudioCommon::applyStaged(std::vector<std::pair<ParameterBase*, double>>& staged, ChunkType type) {
    stageDefaultsOfMissing(staged, m_parameters);
    if (ZT::AB::InterfaceBase* iface = m_automationHelper.getInterface()) iface->onParametersLoaded();
    for (auto& [p, v] : staged) p->applyStored(v, type);
}

ComponentAudioCommon::ComponentAudioCommon(Component& component, AutomationHelper& helper)
    : m_automationHelper(helper), m_component(component) {}

// Defined here, where EffectBase_DSP.h is included, because destroying m_pDSP needs the complete
// type.
ComponentAudioCommon::~ComponentAudioCommon() = default;

// Returns true at once when already initialised. A missing DSP object or a failed DSP init returns
// false before anything is registered, so a later call can try again.
bool ComponentAudioCommon::init() {
    if (m_bInitialised) return true;
    if (!m_pDSP) return false;
    if (m_pDSP->getInitState() == ZT::DSP::EffectBase::eNotInitialised && !m_pDSP->init()) return false;
    registerParameters();
    // Set only once the list is complete, because getAutomationParameter reads m_parameters as
    // soon as it sees both flags.
    m_bParametersRegistered.store(true);
    registerAutomationParameters();
    m_bAutomationRegistered.store(true);
    // The DSP object starts from the parameters' defaults.
    for (auto& p : m_parameters) p->sendDefaultValueToAudioEngine();
    m_bInitialised = true;
    return true;
}

void ComponentAudioCommon::deInit() {
    m_bInitialised = false;
    // Cleared before the indices are reset, so a lookup that starts from here on gets null.
    m_bAutomationRegistered.store(false);
    resetAutomationIndices();
    // Goes down before the list shrinks. The loop after it destroys the parameters last registered
    // first.
    m_bParametersRegistered.store(false);
    while (!m_parameters.empty()) m_parameters.pop_back();
    if (m_pDSP) m_pDSP->deInit();
}

// The list owns the parameter through a unique_ptr, so the returned pointer stays valid when the
// vector grows, until the parameter is removed, as deInit does.
ParameterBase* ComponentAudioCommon::addParameter(std::unique_ptr<ParameterBase> p) {
    m_parameters.push_back(std::move(p));
    return m_parameters.back().get();
}

void ComponentAudioCommon::resetAutomationIndices() {
    for (auto& p : m_parameters) p->setAutomationIndex(-1);
}

// Hands out slots in list order, skipping parameters that are not automatable. With A automatable,
// B not and C automatable, A gets slot 0 and map[0] = 0, while C gets slot 1 and map[1] = 2. Once
// all n slots are used, further parameters get no index.
void ComponentAudioCommon::registerAutomationParameters() {
    const uint32_t n = getNumAutomationSlots();
    std::atomic<uint32_t>* map = getAutomationMap();
    uint32_t next = 0;
    for (size_t i = 0; i < m_parameters.size(); ++i) {
        ParameterBase& p = *m_parameters[i];
        if (!(p.getFlags() & ParameterBase::eFlagAutomatable) || next >= n) continue;
        p.setAutomationIndex(static_cast<int32_t>(next));
        map[next].store(static_cast<uint32_t>(i));
        ++next;
    }
    ZT::AB::ParameterInfo* infos = getParameterInfos();
    // Only assigned slots get their info written; entries from next upwards are left as they were.
    for (uint32_t s = 0; s < next; ++s) {
        const ParameterBase& p = *m_parameters[map[s].load()];
        ZT::AB::ParameterInfo& info = infos[s];
        info.m_sName = p.getName();
        info.m_sUnitLabel.clear();
        // A placeholder keeps its slot (the host's indices stay) but takes no value: hosts are
        // told it cannot be automated.
        info.m_bAutomatable = !(p.getFlags() & ParameterBase::eFlagFixed);
        info.m_bFlag2 = (p.getFlags() & ParameterBase::eFlagInfo1) != 0;
        info.m_bFlag3 = true;
        info.m_iKind = ZT::AB::ParameterInfo::eContinuous;
        info.m_fMin = 0.0f;
        info.m_fMax = 1.0f;
        // Normalised, to agree with the 0..1 range set above.
        info.m_fDefault = p.getNormedDefaultValue();
        // Tested before isStepped, so a parameter with the switch flag is published with two steps
        // whatever its own step count says.
        if (p.getFlags() & ParameterBase::eFlagSwitch) {
            info.m_iKind = ZT::AB::ParameterInfo::eSwitch;
            info.m_iStepCount = 2;
            info.m_iSwitchMarker = 1;
        } else if (p.isStepped()) {
            info.m_iStepCount = p.getStepCount();
        } else {
            info.m_iStepCount = 0;
            info.m_iSwitchMarker = 0;
        }
    }
}

// Rebuilds the slots after the set of automatable parameters has changed. The flag is down
// meanwhile, so lookups that start during the rebuild return null, and the host is told only when
// the new table is in place.
void ComponentAudioCommon::refreshAutomationParameters() {
    m_bAutomationRegistered.store(false);
    resetAutomationIndices();
    registerAutomationParameters();
    m_bAutomationRegistered.store(true);
    sendParameterInfoChangeAllMessage();
}

// While messages are disabled a request only sets the pending flag, so several requests during one
// load end as a single message.
void ComponentAudioCommon::sendParameterInfoChangeAllMessage() {
    if (!m_bInfoMessagesEnabled.load()) {
        m_bInfoMessagePending.store(true);
        return;
    }
    if (ZT::AB::InterfaceBase* iface = m_automationHelper.getInterface())
        iface->onParameterInfoChange(-1, static_cast<ZT::AB::eParameterInfoChange>(0xFFFFFFFFu));
}

void ComponentAudioCommon::enableInfoMessages() {
    m_bInfoMessagesEnabled.store(true);
    // exchange reads and clears the flag in one step, so one deferred request is not sent twice.
    // Messages must be enabled before this point, or the call would only mark itself pending
    // again.
    if (m_bInfoMessagePending.exchange(false)) sendParameterInfoChangeAllMessage();
}

const ParameterBase* ComponentAudioCommon::getAutomationParameter(uint32_t index) const {
    return const_cast<ComponentAudioCommon*>(this)->getAutomationParameter(index);
}

// Returns null while either registration flag is down, for an index beyond the slots and for a
// slot no parameter holds. It reads the table cached by setAutomationTable.
ParameterBase* ComponentAudioCommon::getAutomationParameter(uint32_t index) {
    if (!m_bParametersRegistered.load(std::memory_order_acquire) ||
        !m_bAutomationRegistered.load(std::memory_order_acquire))
        return nullptr;
    if (index >= m_iAutomationSlots || !m_pAutomationTable) return nullptr;
    const uint32_t pos = m_pAutomationTable[index].load(std::memory_order_acquire);
    if (pos >= m_parameters.size()) return nullptr;
    ParameterBase* p = m_parameters[pos].get();
    // A slot no parameter was given keeps map entry 0; do not hand out parameter 0 for it.
    return p->getAutomationIndex() == static_cast<int32_t>(index) ? p : nullptr;
}

// An index out of range leaves info untouched. A positive hint caps the name's length: a hint of 4
// turns "Gain Left" into "Gain". Zero or a negative hint keeps the full name.
void ComponentAudioCommon::getABParameterInfo(uint32_t index, ZT::AB::ParameterInfo& info) const {
    if (index >= getNumAutomationSlots()) return;
    // The hint is the caller's input inside the output struct, so it is saved before the whole
    // struct is overwritten and then put back.
    const int32_t hint = info.m_iNameLengthHint;
    info = getParameterInfoArray()[index];
    info.m_iNameLengthHint = hint;
    if (hint > 0 && info.m_sName.size() > static_cast<size_t>(hint)) info.m_sName.resize(static_cast<size_t>(hint));
}

void ComponentAudioCommon::suspend(bool soft) {
    if (!m_pDSP) return;
    const int state = m_pDSP->getRunState();
    if (state == ZT::DSP::EffectBase::eSuspending || state == ZT::DSP::EffectBase::eRunning) m_pDSP->suspend(soft);
}

// Acts only when isSuspended is true, so a DSP object that is running or still suspending is not
// reset.
void ComponentAudioCommon::resume(bool soft) {
    if (!m_pDSP) return;
    if (!isSuspended()) return;
    m_pDSP->reset();
    m_pDSP->resume(soft);
}

// eSuspending still counts as active here, as in suspend. Without a DSP object the component
// counts as suspended.
bool ComponentAudioCommon::isSuspended() const {
    if (!m_pDSP) return true;
    const int state = m_pDSP->getRunState();
    return state != ZT::DSP::EffectBase::eSuspending && state != ZT::DSP::EffectBase::eRunning;
}

// The helper's result is dropped in these three forwards, so a gesture on a parameter without a
// slot is silently ignored.
void ComponentAudioCommon::onTouch(ParameterBase& p) { m_automationHelper.touchAutomationParameter(p); }
void ComponentAudioCommon::onUnTouch(ParameterBase& p) { m_automationHelper.releaseAutomationParameter(p); }
void ComponentAudioCommon::sendAutomationEventToHost(ParameterBase& p) {
    m_automationHelper.changeAutomationParameter(p);
}

// Ignores case by the rules of the global locale: "gain1" finds "GAIN1". If two ids differ only in
// case, the one registered first wins.
ParameterBase* ComponentAudioCommon::findParameterByID(const std::string& id) const {
    const auto& ct = std::use_facet<std::ctype<char>>(std::locale());
    for (const auto& p : m_parameters) {
        const std::string& pid = p->getID();
        if (pid.size() != id.size()) continue;
        bool equal = true;
        for (size_t i = 0; i < id.size() && equal; ++i) equal = ct.toupper(pid[i]) == ct.toupper(id[i]);
        if (equal) return p.get();
    }
    return nullptr;
}

void ComponentAudioCommon::sendParameterValuesToAudioEngine() {
    for (auto& p : m_parameters) p->sendValueToAudioEngine();
}

// The values are sent again after the DSP object has its new rate, so that it receives them under
// that rate.
void ComponentAudioCommon::setSampleRate(float rate, int blockSize) {
    if (m_pDSP) m_pDSP->setSampleRate(rate, blockSize, 1);
    sendParameterValuesToAudioEngine();
}

// Writes a 32-bit count, then for each parameter its id followed by what its own save adds.
// Parameters without eFlagStored are listed too, and load must keep reading records in this same
// layout.
void ComponentAudioCommon::save(ZT::GP::Stream& s, ChunkType type) {
    s.writeS32(static_cast<int32_t>(m_parameters.size()));
    for (auto& p : m_parameters) {
        s.writeWString(p->getID());
        p->save(s, type);
    }
}

// Every record is read and checked before any value is applied, so a refused chunk leaves the
// parameters as they were, and an accepted one sets every stored parameter: a record naming a
// parameter a second time refuses the chunk, and a stored parameter it does not name takes its
// default.
bool ComponentAudioCommon::load(ZT::GP::Stream& s, ChunkType type) {
    // Messages stay held until the lambda has returned, so each early return inside it still
    // reaches enableInfoMessages.
    disableInfoMessages();
    const bool ok = [&] {
        const int32_t count = s.readS32();
        // Unlike an empty map in loadParameters, a count of zero is refused.
        if (!streamOk(s) || count <= 0) return false;
        Staged staged;
        // Each record takes at least 4 bytes, so a huge count ends at the end of the data.
        for (int32_t i = 0; i < count; ++i) {
            const std::string id = s.readWString();
            if (!streamOk(s)) return false;
            ParameterBase* p = findParameterByID(id);
            if (!p) {
                if (id == kSkippedID) continue;
                return false;
            }
            double v = 0;
            // Read even when the parameter is not stored, because the stream has to move on to the
            // next record; such a value is then dropped.
            if (!p->readStored(s, v)) return false;
            if ((p->getFlags() & ParameterBase::eFlagStored) && !stage(staged, p, v)) return false;
        }
        applyStaged(staged, type);
        return true;
    }();
    enableInfoMessages();
    return ok;
}

void ComponentAudioCommon::save(msgpackStorage::Map& map, ChunkType type) {
    dlvf::DLVParameterMap parameters;
    for (auto& p : m_parameters) {
        dlvf::DLVParameter record;
        // A parameter whose save returns false gets no record, and on loading it is treated as not
        // listed.
        if (p->save(record, type)) parameters[p->getID()] = record;
    }
    map[msgpackStorage::Value(kParametersKey)] = parameters.toVariant();
}

bool ComponentAudioCommon::load(const msgpackStorage::Map& map, ChunkType type) {
    disableInfoMessages();
    const bool ok = [&] {
        const auto it = map.find(msgpackStorage::Value(kParametersKey));
        if (it == map.end()) return false;
        dlvf::DLVParameterMap parameters;
        if (!parameters.fromVariant(it->second)) return false;
        return loadParameters(parameters, type);
    }();
    enableInfoMessages();
    return ok;
}

// An empty map succeeds and changes nothing, not even to defaults. An unknown id refuses the map,
// with no exception for kSkippedID. Two keys that resolve to one parameter, as ids differing only
// in case can, refuse it as well. Called directly, it does not hold back info messages as load
// does.
bool ComponentAudioCommon::loadParameters(const dlvf::DLVParameterMap& map, ChunkType type) {
    if (map.size() == 0) return true;  // nothing to load
    Staged staged;
    for (const auto& [id, record] : map) {
        ParameterBase* p = findParameterByID(id);
        if (!p) return false;
        double v = 0;
        if (!p->readStored(record, v)) return false;
        if ((p->getFlags() & ParameterBase::eFlagStored) && !stage(staged, p, v)) return false;
    }
    applyStaged(staged, type);
    return true;
}

}  // namespace ZT::EFK::COMP
