/*
 * Gives DLVFile value semantics although two of its parts sit behind unique_ptr: copying
 * duplicates the objects, not the pointers, so two files never share state.
 */
#include "DLVFile_DLV.h"

namespace dlvf {

DLVFile::DLVFile()
    : m_pSoundInfo(std::make_unique<SoundInfo>()), m_pControllerMaps(std::make_unique<ControllerMaps>()) {}

// With the copy operations declared there is no implicit move, so rvalues are copied too and both
// pointers stay non-null for the getters.
DLVFile::DLVFile(const DLVFile& other)
    : m_pluginName(other.m_pluginName),
      m_extension(other.m_extension),
      m_pSoundInfo(std::make_unique<SoundInfo>(*other.m_pSoundInfo)),
      m_pControllerMaps(std::make_unique<ControllerMaps>(*other.m_pControllerMaps)),
      m_vstMagic(other.m_vstMagic),
      m_pluginData(other.m_pluginData) {}

DLVFile& DLVFile::operator=(const DLVFile& other) {
    if (this != &other) {
        m_pluginName = other.m_pluginName;
        m_extension = other.m_extension;
        *m_pSoundInfo = *other.m_pSoundInfo;
        *m_pControllerMaps = *other.m_pControllerMaps;
        m_vstMagic = other.m_vstMagic;
        m_pluginData = other.m_pluginData;
    }
    return *this;
}

DLVFile::~DLVFile() = default;

}  // namespace dlvf
