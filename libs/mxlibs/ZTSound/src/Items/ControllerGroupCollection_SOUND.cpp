/*
 * Stores and restores a tree of collection, groups and assignments, where each level writes a
 * marker of 1 and its own fields before handing the stream to the level below. Reading checks the
 * marker at each level, and the first failure travels up as false. Counts are compared with the
 * bytes left before any loop or allocation relies on them. Copies are deep, because each level
 * owns its children through unique_ptr.
 */
#include "ControllerGroupCollection_SOUND.h"

#include "StreamEnd_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

namespace {
// The least stored size of each record: markers, counts, an empty name and the fixed fields.
constexpr uint64_t kMinAssignmentSize = 24;
// Marker, count and the empty name take 4 bytes each; an assignment has a marker, an empty name,
// two floats and two indices, 6 * 4 = 24.
constexpr uint64_t kMinGroupSize = 12;
}  // namespace

uint64_t DETAIL::getStreamBytesLeft(ZT::GP::Stream& stream)
{
    if (!isStreamGood(stream))
        return 0;
    // A position behind the end counts as nothing left; the bare difference would be negative and
    // turn into a huge unsigned value.
    const int64_t pos = getStreamPos(stream);
    const int64_t end = getStreamEnd(stream);
    return end > pos ? uint64_t(end - pos) : 0;
}

const std::string& ControllerAssignment::getReservedAutonameString()
{
    static const std::string s_strReserved("<{[autoname]}>");
    return s_strReserved;
}

const std::string& ControllerAssignment::getAssignmentName() const
{
    // The function returns a reference, so the empty string has to outlive the call.
    static const std::string s_strEmpty;
    return getUseAutonaming() ? s_strEmpty : m_strName;
}

void ControllerAssignment::write(ZT::GP::Stream& stream) const
{
    stream.writeU32(1);
    // The raw name is stored, reserved string included; getAssignmentName would write it as empty
    // and lose the request for automatic naming.
    stream.writeWString(m_strName);
    stream.writeF32(m_fMin);
    stream.writeF32(m_fMax);
    stream.writeU32(m_uClientIndex);
    stream.writeU32(m_uHostIndex);
}

bool ControllerAssignment::read(ZT::GP::Stream& stream)
{
    if (stream.readU32() != 1)
        return false;
    m_strName = stream.readWString();
    m_fMin = stream.readF32();
    m_fMax = stream.readF32();
    m_uClientIndex = stream.readU32();
    m_uHostIndex = stream.readU32();
    // The stream is tested once after all fields, so on failure the members may already be
    // overwritten.
    return DETAIL::isStreamGood(stream);
}

ControllerGroupAssignments& ControllerGroupAssignments::operator=(const ControllerGroupAssignments& other)
{
    // Without this test, self-assignment would clear the list it is about to copy.
    if (this == &other)
        return *this;
    m_aAssignments.clear();
    m_strName = other.m_strName;
    m_aAssignments.reserve(other.m_aAssignments.size());
    for (const auto& a : other.m_aAssignments)
        m_aAssignments.push_back(std::make_unique<ControllerAssignment>(*a));
    return *this;
}

bool ControllerGroupAssignments::write(ZT::GP::Stream& stream) const
{
    stream.writeU32(1);
    stream.writeU32(uint32_t(m_aAssignments.size()));
    stream.writeWString(m_strName);
    for (const auto& a : m_aAssignments)
        a->write(stream);
    return true;
}

bool ControllerGroupAssignments::read(ZT::GP::Stream& stream)
{
    if (stream.readU32() != 1)
        return false;
    const uint32_t count = stream.readU32();
    m_strName = stream.readWString();
    // Checked before reserving: a damaged count must not size an allocation.
    if (!DETAIL::isStreamGood(stream) || count > DETAIL::getStreamBytesLeft(stream) / kMinAssignmentSize)
        return false;
    // With 100 bytes left the check above admits at most 100 / 24 = 4 assignments, which keeps
    // this allocation in proportion to the data.
    m_aAssignments.reserve(m_aAssignments.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        auto a = std::make_unique<ControllerAssignment>();
        if (!a->read(stream))
            return false;
        m_aAssignments.push_back(std::move(a));
    }
    return true;
}

ControllerGroupCollection& ControllerGroupCollection::operator=(const ControllerGroupCollection& other)
{
    if (this == &other)
        return *this;
    reset();
    for (const auto& g : other.m_aGroups)
        m_aGroups.push_back(std::make_unique<ControllerGroupAssignments>(*g));
    return *this;
}

bool ControllerGroupCollection::write(ZT::GP::Stream& stream) const
{
    stream.writeU32(1);
    stream.writeU32(uint32_t(m_aGroups.size()));
    for (const auto& g : m_aGroups)
        g->write(stream);
    return true;
}

bool ControllerGroupCollection::read(ZT::GP::Stream& stream)
{
    if (stream.readU32() != 1)
        return false;
    const uint32_t count = stream.readU32();
    if (!DETAIL::isStreamGood(stream) || count > DETAIL::getStreamBytesLeft(stream) / kMinGroupSize)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto g = std::make_unique<ControllerGroupAssignments>();
        if (!g->read(stream))
            return false;
        // Only a completely read group is added; one that fails midway is dropped together with
        // the assignments it had already read.
        m_aGroups.push_back(std::move(g));
    }
    return true;
}

}  // namespace ZT::SOUND
