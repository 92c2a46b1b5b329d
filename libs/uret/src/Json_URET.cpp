/*
 * Converts usage values to JSON, parses JSON text and works on the properties of event objects.
 * toJson sends a value through a visitor that calls itself for nested arrays and maps, and
 * setProperty stores what it returns. The property helpers run validateEvent first, so their later
 * at() and as_object() calls meet neither a missing member nor a wrong type.
 */
#include "Json_URET.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

namespace zt::uret {

namespace {

struct ToJson : boost::static_visitor<web::json::value> {
    web::json::value operator()(const boost::blank&) const { return web::json::value::null(); }
    // The cast picks one overload of number(): where int64_t is long, a plain long long would
    // match several equally well.
    web::json::value operator()(long long v) const { return web::json::value::number(int64_t(v)); }
    web::json::value operator()(unsigned long long v) const { return web::json::value::number(uint64_t(v)); }
    web::json::value operator()(double v) const {
        // JSON has no notation for NaN or infinity, so both become null.
        return std::isfinite(v) ? web::json::value::number(v) : web::json::value::null();
    }
    web::json::value operator()(const std::string& v) const { return web::json::value::string(v); }
    web::json::value operator()(const ValueArray& v) const {
        web::json::value out = web::json::value::array(v.size());
        for (size_t i = 0; i < v.size(); ++i) out[i] = boost::apply_visitor(*this, v[i]);
        return out;
    }
    web::json::value operator()(const ValueMap& v) const {
        std::vector<std::pair<std::string, web::json::value>> fields;
        fields.reserve(v.size());
        for (const auto& [k, e] : v) fields.emplace_back(k, boost::apply_visitor(*this, e));
        return web::json::value::object(fields);
    }
};

}  // namespace

web::json::value toJson(const Value& value) {
    const ToJson visitor;
    return boost::apply_visitor(visitor, value);
}

namespace json {

// Each check guards the next, since at() throws on a missing member and as_string() on another
// type. An empty "properties" object passes, an empty "event" string does not.
bool validateEvent(const web::json::value& event) {
    if (!event.is_object()) return false;
    if (!event.has_field("event")) return false;
    const web::json::value& name = event.at("event");
    if (!name.is_string() || name.as_string().empty()) return false;
    if (!event.has_field("properties")) return false;
    return event.at("properties").is_object();
}

bool getProperty(const web::json::value& event, const std::string& name, web::json::value& out) {
    if (!validateEvent(event)) return false;
    const web::json::object& props = event.at("properties").as_object();
    const auto it = props.find(name);
    if (it == props.end()) return false;
    out = it->second;
    return true;
}

bool setProperty(web::json::value& event, const std::string& name, const Value& value) {
    // Checked before anything is written, so an invalid event stays as it was.
    if (!validateEvent(event)) return false;
    // Members are looked up by exact bytes; cpprestsdk's own setter does the same on an object.
    event.at("properties")[name] = toJson(value);
    return true;
}

void removeProperty(web::json::value& event, const std::string& name) {
    if (!validateEvent(event)) return;
    web::json::value& props = event.at("properties");
    // erase() throws for a name that is not there, so removing an absent property does nothing.
    if (props.has_field(name)) props.erase(name);
}

web::json::value array(const std::vector<web::json::value>& items) { return web::json::value::array(items); }

}  // namespace json

web::json::value readJson(std::istream& stream) {
    // The parser is many times faster on text than on a stream.
    const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::error_code ec;
    // With an error code the parser reports bad text instead of throwing its own exception type,
    // so callers meet the one thrown below.
    web::json::value v = web::json::value::parse(text, ec);
    if (ec) throw std::runtime_error("stream: contains invalid data.");
    return v;
}

}  // namespace zt::uret
