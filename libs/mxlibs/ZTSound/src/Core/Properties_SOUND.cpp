/*
 * Linear look-up in insertion order, so the earliest duplicate wins; a null key is answered like a
 * missing one.
 */
#include "Properties_SOUND.h"

namespace ZT::SOUND {

bool Properties::getValue(const char* key, std::string& value) const
{
    if (key == nullptr)
        return false;
    const std::string_view wanted(key);
    for (const Entry& e : m_aEntries) {
        if (e.first == wanted) {
            value = e.second;
            return true;
        }
    }
    return false;
}

}  // namespace ZT::SOUND
