#pragma once
// The item holding a preset's controller pages (child key 2 of a preset). Class frame: head
// (item id 121), Item's frame, u32 1, the collection.
#include "ControllerGroupCollection_SOUND.h"
#include "Item_SOUND.h"

namespace ZT::SOUND {

class ControllerAssignments : public Item {
public:
    ControllerAssignments();
    ControllerAssignments(const ControllerAssignments& other);
    ~ControllerAssignments() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;

    // Per group g and assignment i: ctrl-{g}-{i} followed by host-idx, client-idx, name ("(autonaming)" for
    // the reserved name), min, max. Exported also when the item is not loaded.
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 6 for a data version other than 1; 8 when the collection does not read.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    ControllerGroupCollection& getControllerGroups() { return *m_pGroups; }
    const ControllerGroupCollection& getControllerGroups() const { return *m_pGroups; }

private:
    std::unique_ptr<ControllerGroupCollection> m_pGroups;
};

}  // namespace ZT::SOUND
