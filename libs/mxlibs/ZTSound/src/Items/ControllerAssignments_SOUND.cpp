/*
 * Places a ControllerGroupCollection inside an item frame: the frame helpers handle the head and
 * Item's part, and the collection stores everything behind them. Both constructors create the
 * collection, so the methods use it unchecked, and copying an item duplicates its groups.
 * Properties go one way only, since importing does nothing.
 */
#include "ControllerAssignments_SOUND.h"

#include <fmt/format.h>

#include "ClassFrame_SOUND.h"
#include "ItemTypes_SOUND.h"
#include "Properties_SOUND.h"
#include "ReadContext_SOUND.h"
#include "Stream_GP.h"

namespace ZT::SOUND {

ControllerAssignments::ControllerAssignments() : m_pGroups(std::make_unique<ControllerGroupCollection>()) {}

ControllerAssignments::ControllerAssignments(const ControllerAssignments& other)
    : Item(other), m_pGroups(std::make_unique<ControllerGroupCollection>(*other.m_pGroups))
{
}

ControllerAssignments::~ControllerAssignments()
{
    m_pGroups->reset();
}

uint32_t ControllerAssignments::getItemID() const
{
    return eItemIDControllerAssignments;
}

std::unique_ptr<Item> ControllerAssignments::clone() const
{
    return std::make_unique<ControllerAssignments>(*this);
}

void ControllerAssignments::exportProperties(Properties& props) const
{
    size_t g = 0;
    for (const auto& group : m_pGroups->m_aGroups) {
        size_t i = 0;
        for (const auto& a : group->m_aAssignments) {
            // No separator follows the prefix: the third assignment of the first group gives
            // ctrl-0-2host-idx, ctrl-0-2min and so on.
            const std::string prefix = fmt::format("ctrl-{}-{}", g, i);
            props.append((prefix + "host-idx").c_str(), a->m_uHostIndex);
            props.append((prefix + "client-idx").c_str(), a->m_uClientIndex);
            // getAssignmentName answers with an empty string for the reserved name, so a visible
            // marker stands in for it.
            props.append((prefix + "name").c_str(),
                         a->getUseAutonaming() ? std::string("(autonaming)") : a->getAssignmentName());
            props.append((prefix + "min").c_str(), a->m_fMin);
            props.append((prefix + "max").c_str(), a->m_fMax);
            ++i;
        }
        ++g;
    }
}

void ControllerAssignments::importProperties(const Properties&) {}

ResultType ControllerAssignments::writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const
{
    DETAIL::ClassFrameWriter frame(stream, eItemIDControllerAssignments);
    const ResultType base = frame.writeItemFrame(*this, ctx);
    if (!base)
        return base;
    // The collection's write returns true on every path, so its result tells nothing.
    m_pGroups->write(stream);
    return ResultType::eOk;
}

ResultType ControllerAssignments::readItem(ZT::GP::Stream& stream, ReadContext& ctx)
{
    DETAIL::ClassFrameReader frame(stream, ctx);
    ResultType result = frame.readItemFrame(*this, 4);
    if (!result)
        return result;
    // The collection appends while it reads: groups already present stay, and a failure keeps
    // those completed before it.
    return m_pGroups->read(stream) ? ResultType::eOk : ResultType::eFailed;
}

}  // namespace ZT::SOUND
