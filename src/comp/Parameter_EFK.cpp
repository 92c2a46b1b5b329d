/*
 * Keeps a value in real units beside an adaptor that maps it to 0..1 and passes it to the DSP
 * object. A set converts to T, compares with both the held value and the adaptor's, stores,
 * delivers the round-tripped value and then notifies. When delivery has to wait for the audio
 * thread, the adaptor takes the value at once and sendPendingValueToDSP finishes the job later.
 * Stream and map loads share one path: readStored checks a record without touching the parameter,
 * and applyStored sets the value with loading on.
 */
#include "Parameter_EFK.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "DLVKeys_DLV.h"
#include "DLVParameter_DLV.h"
#include "IStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::EFK::COMP {

namespace {

// Called after a read, because the read calls return only the value and a failure has to be looked
// up in the storage.
bool streamOk(const ZT::GP::Stream& s) {
    const ZT::GP::IStorage* st = s.getStorage();
    return st && st->isOpen() && st->getState() != ZT::GP::IStorage::eError;
}

// Nearest int, saturating; NaN gives 0.
int doubleToInt(double v) {
    if (std::isnan(v)) return 0;
    // The limits come before the cast, since converting an out-of-range double to int is
    // undefined; 3e9 gives 2147483647.
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    // In the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// Delivers nothing to the adaptor. m_bHasLastLoaded stays false, so last-loaded queries follow
// m_default until a value is recorded.
template <class T>
Parameter<T>::Parameter(const std::string& name, const std::string& id, Component& component,
                        ValueAdaptor<T>* adaptor, const T& defaultValue, uint32_t flags,
                        DisplayConverter converter)
    : ParameterBase(name, id, component),
      m_value(defaultValue),
      m_default(defaultValue),
      m_lastLoaded(defaultValue),
      m_pAdaptor(adaptor) {
    m_iFlags = flags;
    m_pDisplayConverter = converter;
}

template <class T>
Parameter<T>::~Parameter() = default;

template <class T>
T Parameter<T>::convert(float v) {
    // Rounding puts the switch point at 0.5: 0.4 gives false, 0.5 gives true.
    if constexpr (std::is_same_v<T, bool>) return std::round(v) != 0.0f;
    else if constexpr (std::is_same_v<T, int>) return roundToNearestInt(v);
    else return static_cast<T>(v);
}

template <class T>
T Parameter<T>::convert(bool v) {
    return static_cast<T>(v);
}

template <class T>
T Parameter<T>::convert(int v) {
    if constexpr (std::is_same_v<T, bool>) return v != 0;
    else return static_cast<T>(v);
}

template <class T>
bool Parameter<T>::same(const T& a, const T& b) {
    // At ordinary magnitudes only equal floats pass, as 0.5 and the next float above it already
    // differ by about 6e-8. The threshold matters near zero, where 0 and 1e-30 count as the same.
    if constexpr (std::is_same_v<T, float>) return std::fabs(a - b) < T(1e-20);
    else return a == b;
}

template <class T>
T Parameter<T>::dspSideValue() const {
    return dspSideValue(getDSPCore());
}

template <class T>
T Parameter<T>::dspSideValue(const ZT::DSP::EffectBase* dsp) const {
    // Clamping in normalised form brings an out-of-range adaptor value to the nearest end: a
    // normalised 1.2 is converted back as 1.0.
    const float n = m_pAdaptor->real2Normed(m_pAdaptor->getRealValue(dsp));
    return m_pAdaptor->normed2Real(std::clamp(n, 0.0f, 1.0f));
}

template <class T>
T Parameter<T>::roundTrip(const T& v) const {
    return m_pAdaptor->normed2Real(m_pAdaptor->real2Normed(v));
}

// Expects v already round-tripped. It neither stores m_value nor notifies; both are left to the
// callers.
template <class T>
void Parameter<T>::deliver(const T& v, ZT::DSP::EffectBase* dsp) {
    const bool send = !(getFlags() & eFlagNotSentToDSP);
    if (send && mustQueueToAudioThread()) {
        // The adaptor keeps the value now (the host reads it back at once); the DSP gets it from
        // the audio thread at the top of the next block.
        m_pAdaptor->onValueChanged(dsp, v, false);
        if (queueToAudioThread(m_pAdaptor->real2Normed(v))) return;
        // No host index to wait under: deliver now rather than lose the value.
    }
    // With send false the adaptor still records the value, so a parameter the DSP never receives
    // reads back correctly.
    m_pAdaptor->onValueChanged(dsp, v, send);
}

template <class T>
void Parameter<T>::applyChange(const T& v, bool echo) {
    applyChange(v, getDSPCore(), echo);
}

// Delivery comes first because getNormedValue reads the adaptor: anything that reacts to the
// notification must find the new value there.
template <class T>
void Parameter<T>::applyChange(const T& v, ZT::DSP::EffectBase* dsp, bool echo) {
    deliver(roundTrip(v), dsp);
    notifyValueChanged(echo);
}

template <class T>
void Parameter<T>::setValueIfChanged(const T& v, bool echo) {
    // setDefaultValue does not pass through here, so it can still change a fixed parameter.
    if (getFlags() & eFlagFixed) return;
    // The held value first: it is one load, the DSP-side value is two conversions.
    // The DSP object is looked up once for the comparison and the delivery.
    ZT::DSP::EffectBase* dsp = getDSPCore();
    const T held = m_value.load(std::memory_order_relaxed);
    // Both comparisons are needed: if the adaptor holds something other than the held value,
    // setting the held value again must still be delivered.
    if (same(v, held) && same(v, dspSideValue(dsp))) {
        // Nothing to tell the DSP or the host, but the value held is the one given, bit for bit
        // (a -0 or a value within the threshold of the one held): a state saved after a load
        // gives back the value loaded, whatever the instance held before.
        if (std::memcmp(&v, &held, sizeof v) != 0) m_value.store(v, std::memory_order_relaxed);
        return;
    }
    // Holds v itself, not its round trip, so a later save writes exactly what was set.
    m_value.store(v, std::memory_order_relaxed);
    applyChange(v, dsp, echo);
}

// Second half of a queued delivery. deliver already left the value in the adaptor, so the DSP gets
// the latest one set, even if several changes came in between.
template <class T>
void Parameter<T>::sendPendingValueToDSP() {
    if (getFlags() & eFlagNotSentToDSP) return;
    m_pAdaptor->sendStoredValue(getDSPCore());
}

// The three overloads take real units, not 0..1, and differ only in the conversion to T.
template <class T>
void Parameter<T>::setValue(float v) { setValueIfChanged(convert(v)); }
template <class T>
void Parameter<T>::setValue(bool v) { setValueIfChanged(convert(v)); }
template <class T>
void Parameter<T>::setValue(int v) { setValueIfChanged(convert(v)); }

template <class T>
void Parameter<T>::getValue(float& v) const { v = static_cast<float>(get()); }

// A float is compared in real units, not normalised: 0.5 and above is on. For an int, any non-zero
// value is on.
template <class T>
void Parameter<T>::getValue(bool& v) const {
    const T value = get();
    if constexpr (std::is_same_v<T, bool>) v = value;
    else if constexpr (std::is_same_v<T, int>) v = value != 0;
    else v = value >= T(0.5);
}

// The cast drops a float's fraction: 2.9 reads as 2, -2.9 as -2.
template <class T>
void Parameter<T>::getValue(int& v) const { v = static_cast<int>(get()); }

// Reads the adaptor, not m_value, so the result is clamped to the range and is current even while
// the DSP delivery is still queued.
template <class T>
float Parameter<T>::getNormedValue() const { return m_pAdaptor->real2Normed(dspSideValue()); }

template <class T>
float Parameter<T>::getNormedDefaultValue() const { return m_pAdaptor->real2Normed(m_default); }

template <class T>
float Parameter<T>::getNormedLastLoadedValue() const {
    return m_pAdaptor->real2Normed(lastLoadedOrDefault());
}

template <class T>
void Parameter<T>::setNormedValue(float n) {
    if (std::isnan(n)) return;
    setValueIfChanged(m_pAdaptor->normed2Real(n));
}

template <class T>
void Parameter<T>::setHostNormedValue(float n) {
    if (!std::isfinite(n)) return;
    // False suppresses only the automation echo; the changed flag, the component's notification
    // and the refresh bits still follow.
    setValueIfChanged(m_pAdaptor->normed2Real(n), false);
}

// The read and write overloads are chosen by the type of v, so the stream form follows T without a
// branch in the caller.
template <class T>
void Parameter<T>::readValueFromStream(ZT::GP::Stream& s, bool& v) const { v = s.readBoolean(); }
template <class T>
void Parameter<T>::readValueFromStream(ZT::GP::Stream& s, int& v) const { v = s.readS32(); }
template <class T>
void Parameter<T>::readValueFromStream(ZT::GP::Stream& s, float& v) const { v = s.readF32(); }
template <class T>
void Parameter<T>::writeValueToStream(ZT::GP::Stream& s, bool v) const { s.writeBoolean(v); }
template <class T>
void Parameter<T>::writeValueToStream(ZT::GP::Stream& s, int v) const { s.writeS32(v); }
template <class T>
void Parameter<T>::writeValueToStream(ZT::GP::Stream& s, float v) const { s.writeF32(v); }

template <class T>
void Parameter<T>::save(ZT::GP::Stream& s, ChunkType type) {
    // readStored consumes nothing under the same condition, so the flag must match at save and
    // load for the stream position to stay in step.
    if (!(getFlags() & eFlagStored)) return;
    const T value = get();
    writeValueToStream(s, value);
    // A saved preset becomes the new last-loaded reference. The call also goes through
    // setValueIfChanged, so it delivers again if the adaptor's value differs from the saved one.
    if (type == eChunkPresetFile) setLastLoadedValue(value);
}

template <class T>
bool Parameter<T>::readStored(ZT::GP::Stream& s, double& v) const {
    // True means no error here, with v left as the caller set it; applyStored tests the same flag
    // and then does nothing.
    if (!(getFlags() & eFlagStored)) return true;
    T read = m_default;
    readValueFromStream(s, read);
    // Tested before v is assigned, so a failed read leaves the caller's v alone.
    if (!streamOk(s)) return false;
    if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(read)) return false;
    }
    // A double holds each of the three types exactly, so one type can carry the value to
    // applyStored.
    v = static_cast<double>(read);
    return true;
}

template <class T>
bool Parameter<T>::readStored(const dlvf::DLVParameter& p, double& v) const {
    if (!(getFlags() & eFlagStored)) return true;
    msgpackStorage::Value value;
    if (!p.getKey(dlvf::ParameterKeys::v1::k_value, value)) return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (value.index() != msgpackStorage::Value::eBool) return false;
        v = std::get<bool>(value) ? 1.0 : 0.0;
    } else if constexpr (std::is_same_v<T, int>) {
        // A 64-bit integer whose low 32 bits are the step; a double or any other kind is refused.
        if (value.index() != msgpackStorage::Value::eInt) return false;
        // Narrowing through unsigned keeps the low 32 bits: 4294967298 gives 2, and both -1 and
        // 4294967295 give -1.
        v = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(std::get<long long>(value))));
    } else {
        if (value.index() != msgpackStorage::Value::eDouble) return false;
        v = std::get<double>(value);
        if (!std::isfinite(v)) return false;
    }
    return true;
}

template <class T>
void Parameter<T>::applyStored(double v, ChunkType type) {
    if (!(getFlags() & eFlagStored)) return;
    // Only preset files respect this flag; other chunk types restore the parameter regardless.
    if (type == eChunkPresetFile && !(getFlags() & eFlagPresetPart)) return;
    T value;
    if constexpr (std::is_same_v<T, bool>) value = v != 0.0;
    else if constexpr (std::is_same_v<T, int>) value = doubleToInt(v);
    else value = static_cast<T>(v);
    // Loading spans both setters below, so neither reports the restored value to the host as
    // automation.
    setLoading(true);
    setValueIfChanged(value);
    // Records the value even for a fixed parameter, whose current value the call above left
    // unchanged.
    setLastLoadedValue(value);
    setLoading(false);
}

// A bad record returns false before anything is applied. True does not prove a change: applyStored
// may skip the value because of the flags.
template <class T>
bool Parameter<T>::load(ZT::GP::Stream& s, ChunkType type) {
    double v = 0;
    if (!readStored(s, v)) return false;
    applyStored(v, type);
    return true;
}

template <class T>
bool Parameter<T>::save(dlvf::DLVParameter& p, ChunkType type) {
    // False tells the caller that no key was written.
    if (!(getFlags() & eFlagStored)) return false;
    // Widening a float to double loses nothing, so a load narrows it back to the same float.
    const T value = get();
    if constexpr (std::is_same_v<T, bool>) p.setKey(dlvf::ParameterKeys::v1::k_value, msgpackStorage::Value(value));
    else if constexpr (std::is_same_v<T, int>)
        p.setKey(dlvf::ParameterKeys::v1::k_value, msgpackStorage::Value(static_cast<long long>(value)));
    else p.setKey(dlvf::ParameterKeys::v1::k_value, msgpackStorage::Value(static_cast<double>(value)));
    if (type == eChunkPresetFile) setLastLoadedValue(value);
    return true;
}

template <class T>
bool Parameter<T>::load(const dlvf::DLVParameter& p, ChunkType type) {
    double v = 0;
    if (!readStored(p, v)) return false;
    applyStored(v, type);
    return true;
}

// Also makes the default the current value, then delivers and notifies without checking whether
// anything changed.
template <class T>
void Parameter<T>::setDefaultValue(float v) {
    m_default = convert(v);
    m_value.store(m_default, std::memory_order_relaxed);
    applyChange(m_default);
}
template <class T>
void Parameter<T>::setDefaultValue(bool v) {
    m_default = convert(v);
    m_value.store(m_default, std::memory_order_relaxed);
    applyChange(m_default);
}
template <class T>
void Parameter<T>::setDefaultValue(int v) {
    m_default = convert(v);
    m_value.store(m_default, std::memory_order_relaxed);
    applyChange(m_default);
}

template <class T>
void Parameter<T>::getDefaultValue(float& v) const { v = static_cast<float>(m_default); }
template <class T>
void Parameter<T>::getDefaultValue(bool& v) const {
    if constexpr (std::is_same_v<T, bool>) v = m_default;
    else if constexpr (std::is_same_v<T, int>) v = m_default > 0;
    else v = m_default >= T(0.5);
}
template <class T>
void Parameter<T>::getDefaultValue(int& v) const { v = static_cast<int>(m_default); }

// More than a recorder: v also becomes the current value unless the parameter is fixed. Once
// m_bHasLastLoaded is set, nothing in this class clears it.
template <class T>
void Parameter<T>::setLastLoadedValue(float v) {
    m_lastLoaded = convert(v);
    m_bHasLastLoaded = true;
    setValueIfChanged(m_lastLoaded);
}
template <class T>
void Parameter<T>::setLastLoadedValue(bool v) {
    m_lastLoaded = convert(v);
    m_bHasLastLoaded = true;
    setValueIfChanged(m_lastLoaded);
}
template <class T>
void Parameter<T>::setLastLoadedValue(int v) {
    m_lastLoaded = convert(v);
    m_bHasLastLoaded = true;
    setValueIfChanged(m_lastLoaded);
}

template <class T>
void Parameter<T>::getLastLoadedValue(float& v) const { v = static_cast<float>(lastLoadedOrDefault()); }
template <class T>
void Parameter<T>::getLastLoadedValue(bool& v) const {
    if constexpr (std::is_same_v<T, bool>) v = lastLoadedOrDefault();
    else if constexpr (std::is_same_v<T, int>) v = lastLoadedOrDefault() > 0;
    else v = lastLoadedOrDefault() >= T(0.5);
}
template <class T>
void Parameter<T>::getLastLoadedValue(int& v) const { v = static_cast<int>(lastLoadedOrDefault()); }

// Resends what the adaptor holds, not m_value, and notifies nobody. Like any delivery, it may be
// queued.
template <class T>
void Parameter<T>::sendValueToAudioEngine() {
    ZT::DSP::EffectBase* dsp = getDSPCore();
    deliver(roundTrip(dspSideValue(dsp)), dsp);
}

// These two hand the DSP a value the parameter does not hold, so they cannot travel as host
// events (which set the parameter); they are used while the DSP is stopped.
template <class T>
void Parameter<T>::sendDefaultValueToAudioEngine() {
    // Calls the adaptor directly instead of deliver, so it is never queued; m_value keeps its own
    // value.
    m_pAdaptor->onValueChanged(getDSPCore(), roundTrip(m_default), !(getFlags() & eFlagNotSentToDSP));
}

template <class T>
void Parameter<T>::sendLastLoadedValueToAudioEngine() {
    // Sends the default as long as no last-loaded value has been recorded.
    m_pAdaptor->onValueChanged(getDSPCore(), roundTrip(lastLoadedOrDefault()),
                               !(getFlags() & eFlagNotSentToDSP));
}

template <class T>
bool Parameter<T>::isFloat() const { return std::is_same_v<T, float>; }
template <class T>
bool Parameter<T>::isInt() const { return std::is_same_v<T, int>; }
template <class T>
bool Parameter<T>::isBool() const { return std::is_same_v<T, bool>; }

// When the two sides differ the adaptor wins: its clamped value replaces m_value, and is then
// delivered and notified like any other change.
template <class T>
void Parameter<T>::updateParameterValue() {
    const T d = dspSideValue();
    if (same(get(), d)) return;
    m_value.store(d, std::memory_order_relaxed);
    applyChange(d);
}

// The member templates are defined in this .cpp, so each T in use needs an instantiation here to
// match the header's extern declarations; another T would fail to link.
template class Parameter<float>;
template class Parameter<bool>;
template class Parameter<int>;

}  // namespace ZT::EFK::COMP
