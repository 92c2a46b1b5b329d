#pragma once
// The toolkit benchmarks' application module: the toolkit needs one, the benchmarks need nothing
// from it.
#include "AppModule_UIA.h"

class BenchModule : public ZT::UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};
