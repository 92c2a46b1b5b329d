#include "UUID_GP.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>

#include "StringUtil_GP.h"

namespace ZT::GP {

void UUID::generateRandom() {
    // A generator per call: it reads the system's random source and keeps nothing open.
    boost::uuids::random_generator gen;
    const boost::uuids::uuid u = gen();
    std::copy(u.begin(), u.end(), m_bytes.begin());
    m_bytes[8] = static_cast<std::uint8_t>((m_bytes[8] & 0x3F) | 0x80);
    m_bytes[6] = static_cast<std::uint8_t>((m_bytes[6] & 0x0F) | 0x40);
}

std::string UUID::toString() const {
    boost::uuids::uuid u;
    std::copy(m_bytes.begin(), m_bytes.end(), u.begin());
    return StringUtil::fromAscii(boost::uuids::to_string(u));
}

}  // namespace ZT::GP
