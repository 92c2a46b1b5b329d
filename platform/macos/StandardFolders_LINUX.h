#pragma once
// Stand-in for Foundation's standard-folder lookup. The macOS folders map to their Linux
// counterparts through one table (StandardFolders_LINUX.cpp), so tests redirect every folder
// by pointing HOME, the XDG variables and ZT_SYSTEM_DATA_DIR / ZT_SYSTEM_CONFIG_DIR at a
// temporary folder. Nothing here creates a folder.
#include <string>
#include <vector>

namespace ZT::MACOS {

// Foundation's directory constants, plus the Library/Preferences folder, for which Foundation
// has none.
enum eSearchPathDirectory : unsigned {
    eNSDocumentDirectory = 9,
    eNSApplicationSupportDirectory = 14,
    eNSMusicDirectory = 18,
    eNSPicturesDirectory = 19,
    eLibraryPreferencesDirectory = 0x1000,
};

// Domain masks, combinable; results come in the order user, local, system.
enum eSearchPathDomainMask : unsigned {
    eNSUserDomainMask = 1,
    eNSLocalDomainMask = 2,
    eNSSystemDomainMask = 8,
};

// The user's home folder: $HOME when it is an absolute path, else the password database's
// entry; empty when neither is known.
std::string homeDirectory();

// The folders of the kind in the domains, absolute; empty when none is known (no home folder,
// a kind without a counterpart). The local and system domains give the override variable's
// folder alone when it is set, else every absolute entry of the XDG list (XDG_DATA_DIRS,
// XDG_CONFIG_DIRS), else the XDG defaults, most important first.
std::vector<std::string> searchPathForDirectoriesInDomains(eSearchPathDirectory directory, unsigned domainMask);

}  // namespace ZT::MACOS
