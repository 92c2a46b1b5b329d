#pragma once
// The Audio Unit instances this module created and has not yet destroyed. Main thread only.
namespace ZT::AU {

// True for the address of a live instance (its Audio Unit interface) of this module.
bool isLiveInstance(const void* unit);

}  // namespace ZT::AU
