#pragma once
// The system's file panel: open a file, save a file or choose a folder. The caller sets a
// caption, a start path and file-type filters, runs doModal and reads the chosen path. The
// panel runs application-modal; main thread only.
#include <boost/filesystem/path.hpp>
#include <functional>
#include <string>
#include <vector>

#include "FilePanel_LINUX.h"
#include "FileTypeManager_GP.h"

namespace ZT::UIA {

class WindowBase;

class FileDialog {
public:
    enum eFileAction : uint32_t { kOpenFile = 0, kSaveFile = 1, kChooseFolder = 2 };
    using PanelCustomiser = std::function<void(WINSYS::FilePanelDesc& panel)>;

    FileDialog() = default;

    void setCaption(const char* caption) { m_caption = caption ? caption : ""; }
    void setInitialFileOrDirectory(const boost::filesystem::path& path) { m_initial = path; }
    void addTypeFilter(const GP::FileTypeGroupDescr* const& group) { m_typeFilters.push_back(group); }
    void setCanCreateFolders(bool on) { m_bCanCreateFolders = on; }
    void setShowExtension(bool on) { m_bShowExtension = on; }
    // Called with the save panel before it runs.
    void setPanelCustomiser(PanelCustomiser fn) { m_customiser = std::move(fn); }

    // True when the user confirmed; the parent window is not used. The chosen path is taken
    // only when it is absolute and at most 4096 bytes long.
    bool doModal(eFileAction action, WindowBase* parent);
    const std::string& getFileName() const { return m_fileName; }
    eFileAction getAction() const { return m_action; }

    // The panel doModal shows for an action (the filters resolved, the start path applied).
    WINSYS::FilePanelDesc describe(eFileAction action) const;

private:
    std::string m_fileName;
    boost::filesystem::path m_initial;
    eFileAction m_action = kOpenFile;
    std::vector<const GP::FileTypeGroupDescr*> m_typeFilters;  // not owned
    std::vector<const GP::FileTypeGroupDescr*> m_unused;
    bool m_bCanCreateFolders = true;
    bool m_bShowExtension = false;
    std::string m_caption;
    PanelCustomiser m_customiser;
};

}  // namespace ZT::UIA
