#pragma once
// The plug-in interface's Lookup: the method for each selector. AUBaseLookup answers the plain
// Audio Unit selectors; AUMusicLookup adds the music device selectors (for MusicDeviceBase
// units only). Every method maps exceptions to statuses.
#include "AUComponent_COREAUDIO.h"

class AUBaseLookup {
public:
    static AudioComponentMethod Lookup(SInt16 selector);
};

class AUMusicLookup {
public:
    static AudioComponentMethod Lookup(SInt16 selector);
};
