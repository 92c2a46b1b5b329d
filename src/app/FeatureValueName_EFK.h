#pragma once
// The preference value names of the framework's feature toggles.
#include <string>

namespace ZT::EFK::APP {

// The value name of toggle n: the SHA-1 of the UTF-8 text "com.velmoraaudioworks.feature."
// followed by n in decimal, as 40 lower-case hexadecimal digits. The same for every product
// (each product reads its own feature domain); whoever switches a toggle on outside the plug-in
// computes the name the same way.
std::string featureValueName(int n);

}  // namespace ZT::EFK::APP
