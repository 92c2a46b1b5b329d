#pragma once
// The toolkit's layer of the application object.
#include "Application_UIA.h"

namespace ZT::TGK {

class App : public ZT::UIA::Application {
public:
    App() = default;
};

}  // namespace ZT::TGK
