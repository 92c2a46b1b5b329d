#pragma once
// One preset of one plug-in in the preset-exchange format: sound metadata ("ZTSI"), controller
// maps ("ZTCA"), the plug-in's VST 2 unique id ("PLID") and its opaque state ("PCHK"). The
// plug-in name and the extension are not stored in the file.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControllerMaps_DLV.h"
#include "SoundInfo_DLV.h"

namespace dlvf {

class DLVFile {
public:
    DLVFile();
    DLVFile(const DLVFile& other);
    DLVFile& operator=(const DLVFile& other);
    ~DLVFile();

    void setPluginName(const std::wstring& name) { m_pluginName = name; }
    const std::wstring& getPluginName() const { return m_pluginName; }
    void setExtension(const std::wstring& extension) { m_extension = extension; }
    const std::wstring& getExtension() const { return m_extension; }

    void setSoundInfo(const SoundInfo& info) { *m_pSoundInfo = info; }
    SoundInfo& getSoundInfo() { return *m_pSoundInfo; }
    const SoundInfo& getSoundInfo() const { return *m_pSoundInfo; }
    ControllerMaps& getControllerMaps() { return *m_pControllerMaps; }
    const ControllerMaps& getControllerMaps() const { return *m_pControllerMaps; }

    void setVSTMagic(uint32_t magic) { m_vstMagic = magic; }
    const std::optional<uint32_t>& getVSTMagic() const { return m_vstMagic; }

    void setPluginData(const std::vector<uint8_t>& data) { m_pluginData = data; }
    const std::vector<uint8_t>& getPluginData() const { return m_pluginData; }

private:
    std::wstring m_pluginName;
    std::wstring m_extension = L"dlvf";
    std::unique_ptr<SoundInfo> m_pSoundInfo;
    std::unique_ptr<ControllerMaps> m_pControllerMaps;
    std::optional<uint32_t> m_vstMagic;
    std::vector<uint8_t> m_pluginData;
};

}  // namespace dlvf
