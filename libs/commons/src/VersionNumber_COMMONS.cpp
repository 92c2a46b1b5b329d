/*
 * Converts version numbers from text or a packed integer, and back to text. For text, a parser
 * moves one cursor forward: parse() decides where a number may start, number() consumes its digits
 * and stores the value, and toVersionNumber() copies the results out. Failure is not reported;
 * text without a leading number yields zeros.
 */
#include "VersionNumber_COMMONS.h"

#include <cstddef>
#include <cstdint>

namespace zt::commons {

bool isNull(const VersionNumber& v) {
    return static_cast<uint32_t>(v.major + v.minor + v.patch + v.build) == 0;
}

std::string toString(const VersionNumber& v, unsigned parts) {
    std::string s = std::to_string(v.major);
    const uint32_t rest[] = {v.minor, v.patch, v.build};
    // The major number is already written, so i starts at 1; i < 4 keeps the index inside rest,
    // and parts = 9 still prints four numbers.
    for (unsigned i = 1; i < parts && i < 4; ++i) {
        s += '.';
        s += std::to_string(rest[i - 1]);
    }
    return s;
}

VersionNumber toVersionNumberFromBoostVersion(int packed) {
    VersionNumber v;
    const uint32_t p = static_cast<uint32_t>(packed);
    // 10700014 gives 1 here, then 700014 / 100000 = 7, then 14; build and its flag keep their
    // defaults.
    v.major = p / 10000000u;
    v.minor = (p % 10000000u) / 100000u;
    v.patch = p % 100000u;
    return v;
}

namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : m_text(text) {}

    // Collects the numbers in order; stops at the first mismatch.
    void parse() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
        if (!number()) return;
        // A separator belongs to the list only when a number follows it.
        while (m_pos + 1 < m_text.size() && isSeparator(m_text[m_pos]) && isDigit(m_text[m_pos + 1])) {
            // Kept so that a number too large for 32 bits leaves the cursor on its separator:
            // "1.99999999999" yields just the 1.
            const std::size_t mark = m_pos++;
            if (!number()) {
                m_pos = mark;
                break;
            }
        }
        while (m_pos < m_text.size() && isSeparator(m_text[m_pos])) ++m_pos;
        // In "2.1 (R1234)" the blank has just been skipped, so 1234 is read here as the third
        // number and becomes the patch.
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == '(' && (m_text[m_pos + 1] == 'C' || m_text[m_pos + 1] == 'R')) {
            m_pos += 2;
            number();  // collected even when the closing parenthesis is missing
        }
    }

    uint32_t numbers[4] = {0, 0, 0, 0};
    std::size_t count = 0;

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isSeparator(char c) { return c == '.' || c == '-' || c == '_' || c == '/' || c == ' '; }

    bool number() {
        // Works on a copy of the cursor, so a failed read moves nothing and stores nothing.
        std::size_t p = m_pos;
        uint64_t value = 0;
        if (p >= m_text.size() || !isDigit(m_text[p])) return false;
        while (p < m_text.size() && isDigit(m_text[p])) {
            value = value * 10 + static_cast<uint64_t>(m_text[p] - '0');
            // Checked after each digit, so value stays far below the 64-bit limit however long the
            // run is.
            if (value > UINT32_MAX) return false;
            ++p;
        }
        m_pos = p;
        // A fifth number is counted but not stored, so the first four stand and hasBuild is still
        // set.
        if (count < 4) numbers[count] = static_cast<uint32_t>(value);
        ++count;
        return true;
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& m_text;
    std::size_t m_pos = 0;
};

}  // namespace

VersionNumber toVersionNumber(const std::string& text) {
    Parser p(text);
    p.parse();
    VersionNumber v;
    v.major = p.numbers[0];
    v.minor = p.numbers[1];
    v.patch = p.numbers[2];
    v.build = p.numbers[3];
    v.hasBuild = p.count >= 4;
    return v;
}

}  // namespace zt::commons
