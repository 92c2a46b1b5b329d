#pragma once
// Keywords that load, save, step through and delete the instance's presets, switch and copy its
// A/B slots, rescan the preset folders and check what the instance and the database hold.
// Presets are named relative to the factory or the user preset folder, without extension.
//
// Names come from a remote client, so no name reaches a file outside the preset folders: a
// saved name follows the save-as rule of the preset database; a loaded or looked-up name may
// name a sub-folder, but no absolute name, empty, "." or ".." component, control character or
// path whose real path (links resolved) leaves the folder. Main thread.
#include <filesystem>
#include <functional>
#include <string>

#include "IRobot_EFK.h"

namespace zt::robot {
class server;
}
namespace ZT::EFK::DB {
class PresetManager;
}

namespace ZT::EFK::ROBOT {

class RobotPreset : private IRobot {
public:
    // onPresetLoad (may be empty) runs after each keyword that loaded a preset or a compare slot
    // or deleted the current preset: the host hears of the instance's new current preset.
    RobotPreset(zt::robot::server& server, ZT::EFK::DB::PresetManager& presetManager,
                std::function<void()> onPresetLoad = {});
    ~RobotPreset() override;

    void addKeywords() override;
    void addActionKeywords();
    void addVerificationKeywords();

    // The file of a preset name: the name appended to the folder as a relative path, its last
    // extension replaced with the preset extension. Throw when the folder cannot be found.
    std::string getFullUserPresetPath(const std::string& name);
    std::string getFullFactoryPresetPath(const std::string& name);
    static std::string getFullPresetPath(const std::filesystem::path& folder, const std::string& name);

    // False for a name that could reach outside the folder (see above); nothing is read.
    static bool isConfinedPresetName(const std::filesystem::path& folder, const std::string& name);

    void savePreset(const std::string& name);
    bool isUserPresetInDatabase(const std::string& name);
    bool isFactoryPresetInDatabase(const std::string& name);

private:
    zt::robot::server& m_server;
    ZT::EFK::DB::PresetManager& m_presetManager;
    std::function<void()> m_onPresetLoad;

    // Runs onPresetLoad when changed; returns changed.
    bool announced(bool changed) const;
};

}  // namespace ZT::EFK::ROBOT
