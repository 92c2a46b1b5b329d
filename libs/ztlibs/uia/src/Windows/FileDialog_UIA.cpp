/*
 * Turns the caller's settings into a panel description, runs the system's file chooser with it and
 * keeps the path the user picked. doModal builds the description through describe, lets the
 * customiser change a save panel, and then checks the result. The settings have to be made before
 * that call, and the file name is filled only when it returns true.
 */
#include "FileDialog_UIA.h"

#include <filesystem>

#include "DebugTrace_GP.h"

namespace ZT::UIA {

WINSYS::FilePanelDesc FileDialog::describe(eFileAction action) const {
    using K = WINSYS::FilePanelDesc::eKind;
    WINSYS::FilePanelDesc d;
    switch (action) {
    case kOpenFile:
        d.kind = K::Open;
        d.canCreateDirectories = false;
        d.canChooseFiles = true;
        break;
    case kChooseFolder:
        d.kind = K::ChooseFolder;
        d.canCreateDirectories = m_bCanCreateFolders;
        d.canChooseDirectories = true;
        d.allowsMultipleSelection = false;
        d.canChooseFiles = false;
        d.prompt = "Choose";
        break;
    case kSaveFile:
        d.kind = K::Save;
        d.canCreateDirectories = true;
        break;
    }
    if (m_bShowExtension) {
        d.hasExtensionHidden = true;
        d.extensionHidden = false;
    }
    d.title = m_caption;
    if (!m_initial.empty()) {
        d.directory = m_initial.string();
        const std::filesystem::path initial(m_initial.string());
        // With an error code, a file system failure makes these checks return false instead of
        // throwing.
        std::error_code ec;
        // An existing /music/a.wav becomes folder /music and name a.wav; an existing folder stays
        // the start directory.
        if (action == kSaveFile && std::filesystem::exists(initial, ec) && !std::filesystem::is_directory(initial, ec)) {
            d.nameField = initial.filename().string();
            // The chooser starts in the file's folder with the name filled in.
            d.directory = initial.parent_path().string();
        }
    }
    if (action != kChooseFolder && !m_typeFilters.empty()) {
        bool allFiles = false;
        for (const GP::FileTypeGroupDescr* group : m_typeFilters) {
            if (group && group == GP::FileTypeManager::getStdGroup(GP::FileTypeManager::eGroupAllFiles)) {
                allFiles = true;
                continue;
            }
            // The lookup may itself lead to the all-files group, hence the second check below.
            const GP::FileTypeGroupDescr* g = GP::FileTypeManager::getGroupDescrFor(group);
            if (!g) continue;
            if (g == GP::FileTypeManager::getStdGroup(GP::FileTypeManager::eGroupAllFiles)) {
                allFiles = true;
                continue;
            }
            for (const GP::FileTypeDescr* type : g->getTypes())
                for (const std::string& ext : type->getExtensions()) d.allowedFileTypes.push_back(ext);
        }
        // A lone all-files filter gives no extension list and allows other types; a lone group
        // with extensions gives a list and leaves allowsOtherFileTypes false.
        d.hasAllowedFileTypes = !d.allowedFileTypes.empty();
        d.hasAllowsOtherFileTypes = true;
        d.allowsOtherFileTypes = allFiles;
    }
    return d;
}

bool FileDialog::doModal(eFileAction action, WindowBase*) {
    // Cleared first, so a cancelled or failed run leaves no earlier path behind.
    m_fileName.clear();
    m_action = action;
    if (action != kOpenFile && action != kSaveFile && action != kChooseFolder) return false;
    WINSYS::FilePanelDesc desc = describe(action);
    // Runs after describe, so the customiser has the last word on the panel.
    if (action == kSaveFile && m_customiser) m_customiser(desc);
    std::string path;
    const WINSYS::eFilePanelResult r = WINSYS::filePanelRunner().run(desc, path);
    if (r == WINSYS::eFilePanelResult::Unavailable) {
        GP::DebugTrace::printLine("ZT.UIA.FileDialog", "no file chooser program (zenity or kdialog) found");
        return false;
    }
    if (r != WINSYS::eFilePanelResult::OK) return false;
    if (path.empty() || path[0] != '/' || path.size() > WINSYS::ChooserFilePanel::kMaxPathBytes) return false;
    m_fileName = path;
    return true;
}

}  // namespace ZT::UIA
