#pragma once
// What a host relies on beyond audio, checked as a host's validator checks it: a parameter reads
// back the value set at once (before any render, and in the class information saved right after
// the set); class information of another component or format version is refused; a truncated
// or altered record is refused or taken whole, and a refused one leaves the parameters and the
// present preset as they were.
#include "HostUnit_TOOLS.h"

namespace ZT::TOOLS {

// Both instances open and uninitialised; the checks leave them uninitialised.
void checkHostContract(const Unit& a, const Unit& b);

}  // namespace ZT::TOOLS
