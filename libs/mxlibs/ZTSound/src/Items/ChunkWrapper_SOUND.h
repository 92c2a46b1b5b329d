#pragma once
// The encryption item that presets and modules keep their chunk item in.
#include <cstdint>
#include <memory>

namespace ZT::SOUND {
class Item;
class ItemFactory;
}  // namespace ZT::SOUND

namespace ZT::SOUND::DETAIL {

// A new encryption item from the factory, not packed and with opaque flag 0, holding a new item
// of class `chunkItemID` when the factory makes one; null when it makes no encryption item.
std::unique_ptr<Item> createChunkWrapper(ItemFactory& factory, uint32_t chunkItemID);

}  // namespace ZT::SOUND::DETAIL
