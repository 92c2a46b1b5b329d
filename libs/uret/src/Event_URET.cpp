/*
 * An event is a nested map, which makeRootValue starts with a name and no properties; both
 * accessors throw when root lacks that shape.
 */
#include "Event_URET.h"

namespace zt::uret {

const std::string Event::eventKey = "event";
const std::string Event::propertyKey = "properties";

Value makeRootValue(const std::string& name) {
    ValueMap root;
    root[Event::eventKey] = name;
    root[Event::propertyKey] = ValueMap{};
    return root;
}

bool Event::hasProperty(const std::string& name) const {
    const ValueMap& props = boost::get<ValueMap>(boost::get<ValueMap>(root).at(propertyKey));
    return props.count(name) != 0;
}

// A missing name is inserted, so test with hasProperty instead.
Value& Event::operator[](const std::string& name) {
    ValueMap& props = boost::get<ValueMap>(boost::get<ValueMap>(root).at(propertyKey));
    return props[name];
}

}  // namespace zt::uret
