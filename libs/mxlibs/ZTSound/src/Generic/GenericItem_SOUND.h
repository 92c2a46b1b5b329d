#pragma once
// Stands for an item of a class this build does not know. It is a full T (a known class of the
// item's chain, chosen by the repository factory) and keeps around T's frame what T does not
// interpret: the heads of the outer frames (the item's own class and every class between it
// and T) and the bytes those classes stored after their base frame (the tail block). Writing
// re-emits them around T's freshly written frame with corrected sizes, and the item answers
// with its own class's ids, so an unknown item survives a read and a write unchanged.
//
// Stream layout of the class frames: U0's head ... Uk-1's head (20 bytes each), T's frame, the
// own bytes of Uk-1, ..., the own bytes of U0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ItemFrameStack_SOUND.h"
#include "Item_SOUND.h"

namespace ZT::SOUND {

template <class T>
class GenericItem : public T {
public:
    // Called only by the repository factory, with the chain just peeked; reads nothing.
    explicit GenericItem(const ItemFrameStack& frames);
    GenericItem(const GenericItem& other);
    ~GenericItem() override;

    // The ids of the chain's first frame (the item's own class); 0 for an empty chain.
    uint32_t getDomainID() const override;
    uint32_t getItemID() const override;
    // "Generic" followed by T's name.
    const std::string& getItemName() const override;
    // True for the item's own class, otherwise T's answer.
    bool isDerivedFrom(uint32_t itemID, uint32_t domainID) const override;
    std::unique_ptr<Item> clone() const override;

    // "generic-item-size" (the tail block's length), then T's.
    void exportProperties(Properties& props) const override;

    // 8 for a chain without T's frame, sizes that do not nest, a tail block that the stream
    // does not hold, or T's frame read past its end; T's failures as they are.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;
    // 8 when the chain does not describe the kept tail block (an item never read); T's
    // failures as they are, with the outer heads already written left in the stream.
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;

    const ItemFrameStack& getFrames() const { return m_aFrames; }
    const std::vector<uint8_t>& getTailBlock() const { return m_aTail; }

private:
    // T's item id, asked without the virtual call that this class overrides.
    uint32_t getBaseItemID() const { return this->T::getItemID(); }
    // The index of T's frame in the chain (k), or -1.
    int findBaseFrame() const;
    // The index of T's frame (k), the own-byte counts of the outer frames (index i for Ui) and
    // their sum, the tail's length; false without T's frame or when sizes do not nest.
    bool getOuterFrames(size_t& k, std::vector<uint64_t>& counts, uint64_t& tailLength) const;

    ItemFrameStack m_aFrames;
    std::vector<uint8_t> m_aTail;  // one allocation of exactly the block's length
};

}  // namespace ZT::SOUND
