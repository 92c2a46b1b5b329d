#pragma once
// Creates the items of a sound container by type.
namespace ZT::SOUND {

class ItemFactory {
public:
    virtual ~ItemFactory() = default;
};

}  // namespace ZT::SOUND
