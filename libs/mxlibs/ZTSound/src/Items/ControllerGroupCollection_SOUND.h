#pragma once
// A preset's controller pages: groups of assignments, each tying a control of an external
// controller (host index) to a plug-in parameter (client index) over a value range. Carried
// from preset files to the host unchanged; the bytes of ControllerGroupCollection::write are
// what the host receives.
//   assignment  u32 1, wide-string name, f32 min, f32 max, u32 client index, u32 host index
//   group       u32 1, u32 number of assignments, wide-string name, the assignments
//   collection  u32 1, u32 number of groups, the groups
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace ZT::GP {
class Stream;
}

namespace ZT::SOUND {

class ControllerAssignment {
public:
    // "<{[autoname]}>": the name that asks for automatic naming.
    static const std::string& getReservedAutonameString();

    // Empty for the reserved name, otherwise the name.
    const std::string& getAssignmentName() const;
    bool getUseAutonaming() const { return m_strName == getReservedAutonameString(); }

    void write(ZT::GP::Stream& stream) const;
    // False for a marker other than 1 (nothing more read) or a name longer than the bytes left.
    bool read(ZT::GP::Stream& stream);

    std::string m_strName;
    float m_fMax = 1.0f;
    float m_fMin = 0.0f;
    uint32_t m_uClientIndex = 0;
    uint32_t m_uHostIndex = 0;
};

class ControllerGroupAssignments {
public:
    ControllerGroupAssignments() = default;
    ControllerGroupAssignments(const ControllerGroupAssignments& other) { *this = other; }
    ControllerGroupAssignments& operator=(const ControllerGroupAssignments& other);

    bool write(ZT::GP::Stream& stream) const;
    // Appends the stored assignments; false at the first that fails (those before it stay),
    // or for a count the bytes left cannot hold.
    bool read(ZT::GP::Stream& stream);

    std::string m_strName;
    std::vector<std::unique_ptr<ControllerAssignment>> m_aAssignments;
};

class ControllerGroupCollection {
public:
    ControllerGroupCollection() = default;
    ControllerGroupCollection(const ControllerGroupCollection& other) { *this = other; }
    ControllerGroupCollection& operator=(const ControllerGroupCollection& other);

    bool write(ZT::GP::Stream& stream) const;
    // Appends the stored groups (no reset first); false at the first that fails.
    bool read(ZT::GP::Stream& stream);
    void reset() { m_aGroups.clear(); }

    std::deque<std::unique_ptr<ControllerGroupAssignments>> m_aGroups;
};

namespace DETAIL {
// Bytes left in the stream's data from its position (0 for a failed stream).
uint64_t getStreamBytesLeft(ZT::GP::Stream& stream);
}  // namespace DETAIL

}  // namespace ZT::SOUND
