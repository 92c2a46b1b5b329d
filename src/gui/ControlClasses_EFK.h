#pragma once
// The framework's control classes in the toolkit's class table, so that product forms place
// them by class name. Called once by the framework's start-up.
namespace ZT::EFK::GUI {

void registerControlClasses();

}  // namespace ZT::EFK::GUI
