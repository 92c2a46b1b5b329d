/*
 * Forwards lifecycle, sample rate and run-state calls to the audio side and the view, whichever
 * exist, and moves the component's state in and out. Repository presets go through delegates to
 * loadPresetChunk and savePresetChunk, while MessagePack state goes straight to the audio side. A
 * parameter change reaches the audio side first and then only sets atomic flags, which the view
 * collects later. Loading needs the audio side that init creates.
 */
#include "Component_EFK.h"

#include <exception>
#include <functional>

#include "AutomationHelper_EFK.h"
#include "ComponentUI_EFK.h"
#include "InterfaceBase_AB.h"
#include "Manager_EFK.h"
#include "ParameterBase_EFK.h"
#include "Registry2Key_GP.h"
#include "Repository_SOUND.h"
#include "SelectorControlEFK_EFK.h"
#include "SoundInfo2_SOUND.h"
#include "Stream_GP.h"
#include "ValueEditControlEFK_EFK.h"
#include "XYControl_EFK.h"

namespace ZT::EFK::COMP {

Component::Component() = default;

Component::~Component() {
    // Reached from the host's close: a failing shut-down of the audio side must not end the
    // host's process. The audio component is deleted all the same.
    try {
        if (m_pAudio && m_pAudio->isInitialized()) m_pAudio->deInit();
    } catch (...) {
    }
}

bool Component::init(Manager& manager) {
    if (m_bInitialised) return true;
    // An audio side kept after deInit or a failed init is destroyed before createAudio runs, so
    // the two never exist together.
    m_pAudio.reset();
    m_pAudio.reset(createAudio(manager.getAutomationHelper()));
    if (!m_pAudio || !m_pAudio->init()) return false;
    m_bInitialised = true;
    return true;
}

void Component::deInit() {
    m_bInitialised = false;
    if (m_pAudio && m_pAudio->isInitialized()) m_pAudio->deInit();
}

void Component::setView(ComponentUI* view) {
    m_pView = view;
    if (!view) return;
    // The rate kept from the last setSampleRate, or 1.0 before the first, reaches the view before
    // create. A view id of 0 skips create.
    view->setSampleRate(m_fSampleRate);
    if (const uint32_t id = getViewId()) view->create(id);
}

void Component::onEditorOpen() {
    // The framework-wide touch-screen preference: with it the controls keep the cursor visible
    // while dragging.
    bool touchScreen = false;
    ZT::GP::Registry2::tKey key;
    key.createData();
    if (key.open(kFrameworkPreferenceDomain, ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eUser))
        key.getValueBool("TouchScreenMode", touchScreen);
    setMouseCursorHiding(!touchScreen);
    if (m_pView) m_pView->onEditorOpen();
}

void Component::onEditorClose() {
    if (m_pView) m_pView->onEditorClose();
}

void Component::setSampleRate(float rate, int blockSize) {
    m_fSampleRate = rate;
    if (m_pAudio) m_pAudio->setSampleRate(rate, blockSize);
    if (m_pView) m_pView->setSampleRate(rate);
}

void Component::suspend(bool soft) {
    if (m_pAudio) m_pAudio->suspend(soft);
}

void Component::resume(bool soft) {
    if (m_pAudio) m_pAudio->resume(soft);
}

bool Component::isSuspended() const {
    return m_pAudio ? m_pAudio->isSuspended() : false;
}

uint32_t Component::getLatency() const {
    return m_pAudio ? m_pAudio->getLatency() : 0;
}

void Component::onParameterChanged(ParameterBase* parameter) {
    if (m_pAudio) m_pAudio->onParameterChanged(parameter);
    const uint32_t flags = parameter->getFlags();
    // A parameter without eFlagStored still reaches the audio side but neither marks the state
    // modified nor requests a label refresh.
    if (!(flags & ParameterBase::eFlagStored)) return;
    // Tested before setModified: with the two swapped, the first edit of a preset parameter would
    // find the state already modified and request no refresh.
    if (!isModified()) m_bPresetNameRefresh.store(true, std::memory_order_release);
    if (flags & ParameterBase::eFlagPresetPart) setModified(true);
}

bool Component::loadPresetChunk(ZT::GP::Stream& s, uint64_t, ChunkType type) {
    if (!m_pAudio) return false;
    if (s.readU32() != kPresetChunkVersion) return false;
    s.readU32();
    const bool suspended = s.readBoolean();
    // The run state and the modified state change only after the parameters were accepted, so a
    // refused chunk skips both.
    if (!m_pAudio->load(s, type)) return false;
    // While the instance's audio runs, its run state belongs to the audio thread, which resumes
    // the DSP before every block anyway; the stored state applies to a stopped instance only.
    const ZT::AB::InterfaceBase* iface = m_pAudio->getAutomationHelper().getInterface();
    if (isSuspended() != suspended && !(iface && iface->isAudioRunning())) {
        if (suspended) suspend(false);
        else resume(false);
    }
    // Kept even when not applied: a chunk with the flag set, loaded while audio runs, leaves the
    // component running but stores 1, and the next save writes true.
    m_iLoadedSuspended.store(suspended ? 1 : 0, std::memory_order_relaxed);
    if (type == eChunkPresetFile) setModified(false);
    return true;
}

bool Component::savePresetChunk(ZT::GP::Stream& s, ChunkType type) {
    s.writeU32(kPresetChunkVersion);
    s.writeU32(0);
    const int8_t loaded = m_iLoadedSuspended.load(std::memory_order_relaxed);
    s.writeBoolean(loaded < 0 ? isSuspended() : loaded != 0);
    if (m_pAudio) m_pAudio->save(s, type);
    return true;
}

// The sound information is checked before the parameters load: a preset without it is refused
// with the instance as it was, not after its values were applied.
bool Component::load(ZT::SOUND::Repository& repository, ZT::SOUND::HPreset& preset, ChunkType type) {
    ZT::SOUND::SoundInfo2* info = repository.getPresetSoundInfo(preset);
    if (!info) return false;
    const bool read = repository.exportPresetChunk(
        preset, [this, type](ZT::GP::Stream& s, uint64_t size) { return loadPresetChunk(s, size, type); },
        true);
    return read && loadSoundInfo(*info);
}

bool Component::save(ZT::SOUND::Repository& repository, ZT::SOUND::HPreset& preset, ChunkType type) {
    // The delegate captures this, so the component must stay alive for as long as the repository
    // may call it.
    if (!repository.setWriteDelegate(
            preset, [this, type](ZT::GP::Stream& s) { return savePresetChunk(s, type); }, false))
        return false;
    ZT::SOUND::SoundInfo2 info;
    if (!saveSoundInfo(info)) return false;
    repository.setPresetSoundInfo(preset, info);
    return true;
}

bool Component::load(const msgpackStorage::Value& state, ChunkType type) {
    // std::get throws when the value holds another alternative, so the map check comes first.
    // Unlike the chunk form, no suspended flag is read here.
    if (state.index() != msgpackStorage::Value::eMap || !m_pAudio) return false;
    if (!m_pAudio->load(std::get<msgpackStorage::Map>(state), type)) return false;
    if (type == eChunkPresetFile) setModified(false);
    return true;
}

bool Component::save(msgpackStorage::Value& state, ChunkType type) {
    // Replaces whatever the caller's value held, so std::get finds a map; without an audio side
    // the result stays an empty map.
    state = msgpackStorage::Map{};
    if (m_pAudio) m_pAudio->save(std::get<msgpackStorage::Map>(state), type);
    return true;
}

void Component::setMouseCursorHiding(bool on) {
    s_bMouseCursorHiding = on;
    GUI::SelectorControlEFK::s_bHideCursorOnDrag = on;
    GUI::SelectorControlEFK::s_bHiddenCursorPosTracking = on;
    GUI::XYControl::s_bHideCursorOnDrag = on;
    GUI::XYControl::s_bHiddenCursorPosTracking = on;
    GUI::ValueEditControlEFK::s_bHideCursorOnDrag = on;
}

}  // namespace ZT::EFK::COMP
