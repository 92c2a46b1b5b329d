/*
 * Starts and stops the framework's process-wide state for one product. init registers the control
 * classes, sets up popup menus, registers the preset file type chosen by the config, then stores
 * the product strings and sets up the preset locations. A refused format, an empty product name or
 * failed locations end it with false. The initialized flag is set last, so isInitialized stays
 * false after a failed first start.
 */
#include "Init_EFK.h"

#include "Assertion_GP.h"
#include "ControlClasses_EFK.h"
#include "LocationManager_EFK.h"
#include "PopupMenu_TGK.h"

namespace ZT::EFK {

ZT::GP::FileTypeManager::RegistrationHandle Lib::s_hReg;

namespace {

constexpr uint32_t kPopupFontId = 17402;  // font resource of the framework's menus

struct PresetFileType {
    const char* name;
    const char* pluralName;
    const char* extension;
    ZT::GP::FileTypeMacMagic macType;
};

// Indexed by Config::presetFormat, so the rows must keep the order of the PresetFormat values: 0
// is ztfx, 1 is vared.
const PresetFileType kPresetFileTypes[] = {
    {"ZTFX Preset", "ZTFX Presets", "ztfx", ZT::GP::makeMacMagic('Z', 'T', 'F', 'X')},
    {"VARED Preset", "VARED Presets", "vared", ZT::GP::makeMacMagic('D', 'L', 'F', 'X')},
};

}  // namespace

bool Lib::init(const Config& config) {
    ZT_ASSERT_MSG(!s_bInitialized, "effects framework started twice");
    ZT::EFK::GUI::registerControlClasses();
    ZT::TGK::PopupMenu::init(kPopupFontId, 0xffc2c2c2, 0xffffffff, 0xff000000, 0xff646464, false);
    if (!initFileTypes(config.presetFormat)) return false;
    if (config.productName.empty()) return false;
    s_aProductName = config.productName;
    s_aSystemProductName = config.systemProductName;
    s_aProductVendor = config.vendor;
    s_appSignature = config.appSignature;
    // User presets below the product name, factory presets below the system product name.
    if (!ZT::EFK::DB::LocationManager::init(config.productName, config.systemProductName,
                                            config.userPresetsInSharedFolder))
        return false;
    s_bInitialized = true;
    return true;
}

void Lib::deInit() {
    ZT::GP::FileTypeManager::unregister(s_hReg);
    // Both descriptors came from the registration just given back, so getPresetFileType returns
    // null from here on.
    s_hEfkFileType = nullptr;
    s_hEfkFileTypeGroup = nullptr;
    s_bInitialized = false;
}

bool Lib::initFileTypes(uint32_t presetFormat) {
    // kPresetFormatVARED is the index of the last row; a value of 2 would read past the table.
    if (presetFormat > kPresetFormatVARED) return false;
    const PresetFileType& t = kPresetFileTypes[presetFormat];
    s_hReg = ZT::GP::FileTypeManager::beginRegister();
    s_hEfkFileType = ZT::GP::FileTypeManager::registerType(t.name, t.pluralName, t.extension, t.macType);
    s_hEfkFileTypeGroup = ZT::GP::FileTypeManager::registerGroup(t.name, t.pluralName);
    ZT::GP::FileTypeManager::registerTypeInGroup(s_hEfkFileType, s_hEfkFileTypeGroup);
    ZT::GP::FileTypeManager::endRegister(s_hReg);
    return true;
}

}  // namespace ZT::EFK
