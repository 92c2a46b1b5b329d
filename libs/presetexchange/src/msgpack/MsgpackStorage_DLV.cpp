/*
 * Converts between MessagePack bytes and the Value tree, and gives that tree its order and its
 * typed map access. read() lets the bounded decoder build a msgpack object tree, then decodeInto()
 * copies it into Values, so the result keeps no pointer into the buffer. write() recurses through
 * packValue(), which sends doubles past the packer straight to the same stream. compare() drives
 * std::map through Value's operator<, so lookups, insertions and the written key order all depend
 * on it.
 */
#include "MsgpackStorage_DLV.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "MsgpackDecode_DLV.h"

namespace msgpackStorage {

namespace {

// Thrown for an unsigned integer that an s64 cannot hold; fails the whole read.
struct IntegerOverflow {};

// Converts into an existing target, as a repeated map key decodes into the slot of its first
// occurrence: kinds without a counterpart (float 32, ext) leave the target as it was.
void decodeInto(const msgpack::object& o, Value& target) {
    switch (o.type) {
    case msgpack::type::NIL:
        target = NilType{};
        break;
    case msgpack::type::BOOLEAN:
        target = o.via.boolean;
        break;
    case msgpack::type::POSITIVE_INTEGER:
        // 2^63 - 1 still fits; 2^63 would turn negative in the cast below. The throw unwinds all
        // nested decodeInto() calls up to read().
        if (o.via.u64 > static_cast<uint64_t>(std::numeric_limits<long long>::max()))
            throw IntegerOverflow{};
        target = static_cast<long long>(o.via.u64);
        break;
    case msgpack::type::NEGATIVE_INTEGER:
        target = static_cast<long long>(o.via.i64);
        break;
    case msgpack::type::FLOAT64:
        target = o.via.f64;
        break;
    case msgpack::type::STR:
        target = std::string(o.via.str.ptr, o.via.str.size);
        break;
    // Binary lands in the same alternative as text, so a bin object that is read and written again
    // comes out as str.
    case msgpack::type::BIN:
        target = std::string(o.via.bin.ptr, o.via.bin.size);
        break;
    case msgpack::type::ARRAY: {
        // Sized up front, so an element without a counterpart keeps its place as bool false and
        // later indexes do not shift: [float 32, 7] gives {false, 7}.
        Array array(o.via.array.size);
        for (uint32_t i = 0; i < o.via.array.size; ++i)
            decodeInto(o.via.array.ptr[i], array[i]);
        target = std::move(array);
        break;
    }
    case msgpack::type::MAP: {
        Map map;
        for (uint32_t i = 0; i < o.via.map.size; ++i) {
            // Fresh for each entry, so a key that cannot be converted becomes bool false and does
            // not inherit the key before it.
            Value key;
            decodeInto(o.via.map.ptr[i].key, key);
            // operator[] returns the existing slot for a repeated key: {"a": 1, "a": 2} ends as 2,
            // while {"a": 1, "a": float 32} keeps 1.
            decodeInto(o.via.map.ptr[i].val, map[key]);
        }
        target = std::move(map);
        break;
    }
    case msgpack::type::FLOAT32:
    case msgpack::type::EXT:
    default:
        break;
    }
}

// Always float 64: msgpack-cxx's pack_double writes integral doubles as integers, which would
// read back as another kind (a parameter value 2.0 would return as the integer 2).
void packFloat64(std::ostream& out, double d) {
    // The shifts work on the integer value, so the high byte goes first on any host: 1.0 has the
    // bits 0x3FF0000000000000 and is written as CB 3F F0 and six zero bytes.
    const uint64_t bits = std::bit_cast<uint64_t>(d);
    char buf[9];
    buf[0] = static_cast<char>(0xCB);
    for (int i = 0; i < 8; ++i)
        buf[1 + i] = static_cast<char>(bits >> (56 - 8 * i));
    out.write(buf, sizeof buf);
}

using Packer = msgpack::packer<std::ostream>;

// The packer writes straight through to `out`, so raw writes may be interleaved.
void packValue(std::ostream& out, Packer& packer, const Value& value) {
    // The eIndex constants must stay in step with the variant's list of alternatives; otherwise
    // std::get would throw std::bad_variant_access.
    switch (value.index()) {
    case Value::eBool:
        if (std::get<bool>(value))
            packer.pack_true();
        else
            packer.pack_false();
        break;
    case Value::eInt:
        packer.pack_long_long(std::get<long long>(value));
        break;
    case Value::eDouble:
        packFloat64(out, std::get<double>(value));
        break;
    case Value::eString: {
        const std::string& s = std::get<std::string>(value);
        packer.pack_str(static_cast<uint32_t>(s.size()));
        packer.pack_str_body(s.data(), static_cast<uint32_t>(s.size()));
        break;
    }
    case Value::eNil:
        packer.pack_nil();
        break;
    case Value::eArray: {
        const Array& array = std::get<Array>(value);
        packer.pack_array(static_cast<uint32_t>(array.size()));
        for (const Value& v : array)
            packValue(out, packer, v);
        break;
    }
    case Value::eMap: {
        const Map& map = std::get<Map>(value);
        packer.pack_map(static_cast<uint32_t>(map.size()));
        for (const auto& [k, v] : map) {
            packValue(out, packer, k);
            packValue(out, packer, v);
        }
        break;
    }
    default:
        break;
    }
}

// Only string keys can match, and nothing is converted: an integer 1 does not answer a bool query,
// and `out` is left alone.
template <typename T>
bool getAlternative(const Map& map, const std::string& key, T& out) {
    const auto it = map.find(Value(key));
    if (it == map.end() || !std::holds_alternative<T>(it->second))
        return false;
    out = std::get<T>(it->second);
    return true;
}

template <typename T>
int compareScalars(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// With plain < a NaN would seem equal to each number, which breaks the strict weak ordering
// std::map needs. Here (NaN, 1.0) gives 1, (1.0, NaN) gives -1 and (NaN, NaN) gives 0.
int compareDoubles(double a, double b) {
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    return compareScalars(a, b);
}

}  // namespace

// The alternative decides first: integer 5 sorts before double 1.0, and 1 and 1.0 are two distinct
// keys.
int compare(const Value& a, const Value& b) {
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    switch (a.index()) {
    case Value::eBool:
        return compareScalars(std::get<bool>(a), std::get<bool>(b));
    case Value::eInt:
        return compareScalars(std::get<long long>(a), std::get<long long>(b));
    case Value::eDouble:
        return compareDoubles(std::get<double>(a), std::get<double>(b));
    case Value::eString: {
        const int c = std::get<std::string>(a).compare(std::get<std::string>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Value::eArray: {
        const Array& x = std::get<Array>(a);
        const Array& y = std::get<Array>(b);
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (const int c = compare(x[i], y[i]))
                return c;
        }
        // The shared elements are equal here, so the shorter array comes first: [1] before [1, 2],
        // yet [2] after [1, 2].
        return compareScalars(x.size(), y.size());
    }
    case Value::eMap: {
        const Map& x = std::get<Map>(a);
        const Map& y = std::get<Map>(b);
        // Both maps are walked in their own key order and a key outranks its value, so {"a": 9}
        // sorts before {"b": 1}.
        for (auto i = x.begin(), j = y.begin(); i != x.end() && j != y.end(); ++i, ++j) {
            if (const int c = compare(i->first, j->first))
                return c;
            if (const int c = compare(i->second, j->second))
                return c;
        }
        return compareScalars(x.size(), y.size());
    }
    case Value::eNil:
    default:
        return 0;
    }
}

bool read(const char* data, std::size_t length, Value& out) {
    if (data == nullptr && length != 0)
        return false;
    try {
        // The handle owns the memory of the decoded objects, so it must live until decodeInto()
        // has copied them.
        const msgpack::object_handle handle = DETAIL::unpackBounded(data, length);
        decodeInto(handle.get(), out);
        return true;
    } catch (const IntegerOverflow&) {
        // IntegerOverflow does not derive from std::exception, so the handler below would not
        // catch it.
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool read(const char* data, std::size_t length, Map& out) {
    Value value;
    if (!read(data, length, value) || !std::holds_alternative<Map>(value))
        return false;
    out = std::move(std::get<Map>(value));
    return true;
}

void write(std::ostream& out, const Value& value) {
    msgpack::packer<std::ostream> packer(out);
    packValue(out, packer, value);
}

bool getKeyValue(const Map& map, const std::string& key, bool& out) {
    return getAlternative(map, key, out);
}

bool getKeyValue(const Map& map, const std::string& key, long long& out) {
    return getAlternative(map, key, out);
}

bool getKeyValue(const Map& map, const std::string& key, std::string& out) {
    return getAlternative(map, key, out);
}

void setKeyValue(Map& map, const std::string& key, const std::string& value) {
    // An existing entry is overwritten whatever alternative it held.
    map[Value(key)] = Value(value);
}

void setKeyValue(Map& map, const std::string& key, const std::vector<std::string>& value) {
    Array array;
    array.reserve(value.size());
    for (const std::string& s : value)
        array.emplace_back(s);
    map[Value(key)] = std::move(array);
}

// Each row becomes a nested array: {{"EQ", "Parametric"}} is stored as one element holding two
// strings, and an empty row stays as an empty array.
void setKeyValue(Map& map, const std::string& key, const std::vector<std::vector<std::string>>& value) {
    Array outer;
    outer.reserve(value.size());
    for (const std::vector<std::string>& row : value) {
        Array inner;
        inner.reserve(row.size());
        for (const std::string& s : row)
            inner.emplace_back(s);
        outer.emplace_back(std::move(inner));
    }
    map[Value(key)] = std::move(outer);
}

bool hasKey(const Map& map, const std::string& key) {
    return map.find(Value(key)) != map.end();
}

}  // namespace msgpackStorage
