#pragma once
// The JSON form of events (cpprestsdk's values; objects keep their members sorted by name) and
// the helpers that read and change it. Internal to usage reporting: keep this header out of
// widely included ones.
#include <istream>
#include <string>
#include <vector>

#include <cpprest/json.h>

#include "Value_URET.h"

namespace zt::uret {

// null, integers, finite doubles (else null), strings, arrays and objects, recursively.
web::json::value toJson(const Value& value);

namespace json {

// An object with a non-empty string "event" and an object "properties".
bool validateEvent(const web::json::value& event);
// False (out unchanged) for an invalid event or a missing property.
bool getProperty(const web::json::value& event, const std::string& name, web::json::value& out);
// Sets or replaces the property of a valid event; false and no change otherwise.
bool setProperty(web::json::value& event, const std::string& name, const Value& value);
void removeProperty(web::json::value& event, const std::string& name);
web::json::value array(const std::vector<web::json::value>& items);

}  // namespace json

// Throws std::runtime_error("stream: contains invalid data.") on a parse error.
web::json::value readJson(std::istream& stream);

}  // namespace zt::uret
