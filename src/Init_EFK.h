#pragma once
// Start-up of the effects framework for one product, run by the module before the
// application exists.
#include <cstdint>
#include <string>

#include "FileTypeManager_GP.h"

namespace ZT::EFK {

class Lib {
public:
    enum PresetFormat : uint32_t { kPresetFormatZTFX = 0, kPresetFormatVARED = 1 };

    struct Config {
        std::string productName;
        std::string systemProductName;  // also the preference domain name
        std::string vendor;
        uint32_t appSignature = 0;      // four-character code
        uint32_t presetFormat = kPresetFormatZTFX;
        bool userPresetsInSharedFolder = false;
    };

    // Main thread, module start-up. False for an unknown preset format or an empty product
    // name. A second init without deInit is a failed assertion.
    static bool init(const Config& config);
    // Main thread, module shut-down: unregisters the preset file types.
    static void deInit();
    // Registers the preset file type and its group of the format; false for an unknown format.
    static bool initFileTypes(uint32_t presetFormat);

    static bool isInitialized() { return s_bInitialized; }
    static const std::string& getProductName() { return s_aProductName; }
    static const std::string& getSystemProductName() { return s_aSystemProductName; }
    static const std::string& getProductVendor() { return s_aProductVendor; }
    static uint32_t getAppSignature() { return s_appSignature; }
    static const ZT::GP::FileTypeDescr* getPresetFileType() { return s_hEfkFileType; }

private:
    static inline bool s_bInitialized = false;
    static inline std::string s_aProductName;
    static inline std::string s_aSystemProductName;
    static inline std::string s_aProductVendor;
    static inline uint32_t s_appSignature = 0;
    static ZT::GP::FileTypeManager::RegistrationHandle s_hReg;
    static inline ZT::GP::FileTypeDescr* s_hEfkFileType = nullptr;
    static inline ZT::GP::FileTypeGroupDescr* s_hEfkFileTypeGroup = nullptr;
};

}  // namespace ZT::EFK
