#pragma once
// The kind of build reported in "App flavour".
namespace zt::uret {
enum ApplicationFlavour : int { eProductive = 0, eBeta = 1, eTest = 2 };
}
