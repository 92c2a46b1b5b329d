/*
 * Takes its own bundle reference rather than the cached one, so the release here leaves
 * getCurrentDSOHandle's bundle alone; a failed lookup stays empty for good.
 */
#include "BundlePath_GP.h"

#include "CurrentDSOHandle_GP.h"

namespace ZT::GP {

const std::filesystem::path& getCurrentBundlePath() {
    static const std::filesystem::path s_path = [] {
        MACOS::Bundle* bundle = resolveCurrentDSOHandle();
        if (!bundle) return std::filesystem::path();
        std::filesystem::path path(bundle->bundlePath());
        bundle->release();  // only the path is kept
        return path;
    }();
    return s_path;
}

}  // namespace ZT::GP
