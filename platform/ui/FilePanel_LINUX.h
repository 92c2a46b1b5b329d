#pragma once
// The system's file panel: open a file, save a file or choose a folder. The UI layer fills in a
// description; a runner shows it application-modal and answers the chosen path. Main thread.
#include <deque>
#include <string>
#include <vector>

namespace ZT::WINSYS {

struct FilePanelDesc {
    enum class eKind { Open, Save, ChooseFolder };
    eKind kind = eKind::Open;
    std::string title;      // empty: the panel's own
    std::string directory;  // where it starts (empty: the panel's choice)
    std::string nameField;  // save: the file name filled in
    std::string prompt;     // the confirm button's text (empty: the panel's own)
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool canCreateDirectories = false;
    bool allowsMultipleSelection = false;
    bool hasAllowedFileTypes = false;
    std::vector<std::string> allowedFileTypes;  // extensions without '.'
    bool hasAllowsOtherFileTypes = false;
    bool allowsOtherFileTypes = false;
    bool hasExtensionHidden = false;
    bool extensionHidden = true;
};

enum class eFilePanelResult { OK, Cancel, Unavailable };

class IFilePanelRunner {
public:
    virtual ~IFilePanelRunner() = default;
    // Runs the panel until the user answers; path is the chosen path on OK.
    virtual eFilePanelResult run(const FilePanelDesc& desc, std::string& path) = 0;
};

// Headless: answers from a script, one per run (Cancel when the script is empty), and keeps
// every description it was shown.
class ScriptedFilePanel : public IFilePanelRunner {
public:
    void pushOK(const std::string& path) { m_answers.push_back({eFilePanelResult::OK, path}); }
    void pushCancel() { m_answers.push_back({eFilePanelResult::Cancel, {}}); }
    eFilePanelResult run(const FilePanelDesc& desc, std::string& path) override;
    const std::vector<FilePanelDesc>& shown() const { return m_shown; }

private:
    struct Answer {
        eFilePanelResult result;
        std::string path;
    };
    std::deque<Answer> m_answers;
    std::vector<FilePanelDesc> m_shown;
};

// The desktop's chooser program ("zenity", else "kdialog", looked up on PATH), started without a
// shell; the window system's loop keeps running while it is open. Unavailable when neither
// program is found or it cannot be started.
class ChooserFilePanel : public IFilePanelRunner {
public:
    eFilePanelResult run(const FilePanelDesc& desc, std::string& path) override;

    // The argument vector (program name first) for a chooser ("zenity" or "kdialog").
    static std::vector<std::string> arguments(const std::string& program, const FilePanelDesc& desc);
    // The full path of an executable program found on PATH, or empty.
    static std::string findOnPath(const std::string& program);
    // The longest path taken from a chooser.
    static constexpr size_t kMaxPathBytes = 4096;

private:
    eFilePanelResult runChooser(const FilePanelDesc& desc, std::string& path);
    bool m_bRunning = false;
};

// The runner of this process image: the one installed last, else the chooser.
IFilePanelRunner& filePanelRunner();
IFilePanelRunner* installFilePanelRunner(IFilePanelRunner* runner);

}  // namespace ZT::WINSYS
