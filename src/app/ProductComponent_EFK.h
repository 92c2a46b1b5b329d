#pragma once
// The one thing the instrument asks of the product bundle: its component. Each bundle defines
// createProductComponent() once, beside getProductConfig().
#include <memory>

#include "Component_EFK.h"

namespace ZT::EFK::APP {

// Main thread, from the instrument's constructor. Throws std::bad_alloc.
std::unique_ptr<ZT::EFK::COMP::Component> createProductComponent();

}  // namespace ZT::EFK::APP
