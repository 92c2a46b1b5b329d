#pragma once
// The dynamic value of the preset-exchange file and of the exchange-format host chunk: a tree
// of booleans, integers, doubles, strings, nils, arrays and maps, read from and written to
// MessagePack. The alternative order is stored behaviour: it fixes the default value (bool
// false) and the order of map keys (by alternative, then by value), so maps are always
// written in the same key order whatever order they were built or read in.
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace msgpackStorage {

struct NilType {
    friend bool operator==(NilType, NilType) { return true; }
    friend bool operator<(NilType, NilType) { return false; }
};

class Value;
int compare(const Value& a, const Value& b);
using Array = std::vector<Value>;
using Map = std::map<Value, Value>;

class Value : public std::variant<bool, long long, double, std::string, NilType, Array, Map> {
public:
    using Base = std::variant<bool, long long, double, std::string, NilType, Array, Map>;
    enum eIndex : std::size_t { eBool = 0, eInt = 1, eDouble = 2, eString = 3, eNil = 4, eArray = 5, eMap = 6 };

    using Base::Base;
    using Base::operator=;
    Value() = default;
    Value(const char* text) : Base(std::string(text)) {}
    Value(int v) : Base(static_cast<long long>(v)) {}

    const Base& base() const { return *this; }
    Base& base() { return *this; }

    friend bool operator==(const Value& a, const Value& b) { return a.base() == b.base(); }
    friend bool operator<(const Value& a, const Value& b) { return compare(a, b) < 0; }
};

// Three-way order of map keys (-1, 0, 1): by alternative, then false before true, numbers
// numerically (NaN after every other double), strings as unsigned bytes, arrays and maps
// element by element. One pass over the values: comparing nested containers with their own
// operator< would compare each element twice per level, exponential in the nesting depth.
int compare(const Value& a, const Value& b);

// Decodes the first MessagePack object of the buffer; bytes after it are ignored. False for
// data that is not MessagePack, is truncated, exceeds the decoder's size and depth limits, or
// holds an unsigned integer above 2^63 - 1. `out` is unspecified after a failure. Float 32 and
// ext objects are not converted: their target keeps its value (bool false inside a container).
bool read(const char* data, std::size_t length, Value& out);
// As above, and the top value must be a map; `out` is replaced only on success.
bool read(const char* data, std::size_t length, Map& out);

// Shortest integer forms, doubles as float 64, str/array/map headers by size. Stream failures
// show in the stream's state.
void write(std::ostream& out, const Value& value);

// True and `out` set only when the key is present and holds exactly that alternative.
bool getKeyValue(const Map& map, const std::string& key, bool& out);
bool getKeyValue(const Map& map, const std::string& key, long long& out);
bool getKeyValue(const Map& map, const std::string& key, std::string& out);

void setKeyValue(Map& map, const std::string& key, const std::string& value);
void setKeyValue(Map& map, const std::string& key, const std::vector<std::string>& value);
void setKeyValue(Map& map, const std::string& key, const std::vector<std::vector<std::string>>& value);

bool hasKey(const Map& map, const std::string& key);

}  // namespace msgpackStorage
