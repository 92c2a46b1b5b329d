#pragma once
// The base of the objects through which callers reach items (repositories, preset iterators).
namespace ZT::SOUND {

class ItemAccessor {
public:
    virtual ~ItemAccessor() = default;
};

}  // namespace ZT::SOUND
