/*
 * Gives output buses a type of their own, with behaviour inherited from AUIOElement.
 */
#pragma once
// An output bus.
#include "AUIOElement_AUSDK.h"

class AUOutputElement : public AUIOElement {
public:
    explicit AUOutputElement(AUBase* audioUnit) : AUIOElement(audioUnit) {}
};
