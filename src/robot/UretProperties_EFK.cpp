/*
 * Turns the display frames and the application's run-time type into named values for usage
 * reporting. The one-argument readUretProperties takes the current frames from displayFrames and
 * hands them to the two-argument form, which does the work and can equally be given made-up
 * screens.
 */
#include "UretProperties_EFK.h"

#include "AppTarget_UIA.h"
#include "ApplicationHeadless_UIA.h"
#include "Application_UIA.h"
#include "Constants_URET.h"
#include "DisplayManager_UIA.h"

namespace ZT::EFK::usage_data_tracking {

std::vector<ZT::GP::Rect> displayFrames() {
    std::vector<ZT::GP::Rect> frames;
    for (const ZT::UIA::Display& d : ZT::UIA::DisplayManager::getDisplays()) frames.push_back(d.frame);
    return frames;
}

}  // namespace ZT::EFK::usage_data_tracking

namespace ZT::UIA {

std::map<std::string, zt::uret::Value> readUretProperties(const IApplication& application,
                                                          const std::vector<ZT::GP::Rect>& frames) {
    namespace p = zt::uret::constants::property;
    std::map<std::string, zt::uret::Value> out;
    const std::string pluginType = AppTarget::instance().asString();
    if (dynamic_cast<const Application*>(&application)) {
        zt::uret::ValueArray resolutions;
        for (const ZT::GP::Rect& r : frames) {
            // A frame with its edges the wrong way round measures 0.
            const int64_t w = int64_t(r.right) - r.left;
            const int64_t h = int64_t(r.bottom) - r.top;
            // Clamping has to come before the cast: a width of -10 would otherwise turn into
            // 18446744073709551606.
            resolutions.push_back(zt::uret::ValueArray{static_cast<unsigned long long>(w > 0 ? w : 0),
                                                       static_cast<unsigned long long>(h > 0 ? h : 0)});
        }
        out[p::screen_count] = static_cast<unsigned long long>(frames.size());
        out[p::screen_resolutions] = resolutions;
        out[p::plugin_type] = pluginType;
    } else if (dynamic_cast<const ApplicationHeadless*>(&application)) {
        out[p::plugin_type] = pluginType;
    }
    return out;
}

std::map<std::string, zt::uret::Value> readUretProperties(const IApplication& application) {
    return readUretProperties(application, ZT::EFK::usage_data_tracking::displayFrames());
}

}  // namespace ZT::UIA
