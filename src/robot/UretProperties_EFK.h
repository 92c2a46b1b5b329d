#pragma once
// The user-interface properties of usage reporting: the screens and the plug-in format.
#include <map>
#include <string>
#include <vector>

#include "Rect_GP.h"
#include "Value_URET.h"

namespace ZT::UIA {

class IApplication;

// An application with windows: "Screen count", "Screen resolutions (x, y)" and "PlugIn Type";
// a headless one: "PlugIn Type" alone; any other: nothing.
std::map<std::string, zt::uret::Value> readUretProperties(const IApplication& application);
// The same with the display frames given, in the display manager's order.
std::map<std::string, zt::uret::Value> readUretProperties(const IApplication& application,
                                                          const std::vector<ZT::GP::Rect>& displayFrames);

}  // namespace ZT::UIA

namespace ZT::EFK::usage_data_tracking {
// The frames of the connected displays as the platform UI layer reports them.
std::vector<ZT::GP::Rect> displayFrames();
}
