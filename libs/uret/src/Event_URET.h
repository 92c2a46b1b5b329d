#pragma once
// A usage event: a root map holding the event name under "event" and the property map under
// "properties", and whether it may be cached and sent again after a failed transfer.
#include <string>

#include "Value_URET.h"

namespace zt::uret {

// A new event root: {"event": name, "properties": {}}.
Value makeRootValue(const std::string& name);

struct Event {
    static const std::string eventKey;     // "event"
    static const std::string propertyKey;  // "properties"

    Event() = default;
    Event(Value r, bool c) : root(std::move(r)), cacheable(c) {}

    // Both throw boost::bad_get when the root or its "properties" entry is not a map.
    bool hasProperty(const std::string& name) const;
    // The property, inserted empty when absent.
    Value& operator[](const std::string& name);

    Value root;
    bool cacheable = false;
};

}  // namespace zt::uret
