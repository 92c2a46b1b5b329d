#pragma once
// Identities drawn from a seed, for a tool that must write the same bytes on every run (the
// factory-preset generator): the fresh identities the items made on this thread draw follow
// from the seed.
#include <cstdint>

namespace ZT::SOUND {

// From now on, this thread's fresh identities (ItemUuid's default constructor) follow from the
// seed: the same seed gives the same identities in the same order.
void seedItemUuids(uint64_t seed);

}  // namespace ZT::SOUND
