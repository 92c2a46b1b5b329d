#pragma once
// The Audio Toolbox calls our units make, written from the public documentation. There is no
// system event dispatcher here: the listener notifications are recorded, so that tests read
// what a unit announced.
#include <cstddef>
#include <vector>

#include "AUComponent_COREAUDIO.h"

struct OpaqueAUListener;
using AUParameterListenerRef = OpaqueAUListener*;
using AUEventListenerRef = OpaqueAUListener*;

struct AudioUnitParameter {
    AudioUnit mAudioUnit;
    AudioUnitParameterID mParameterID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
static_assert(sizeof(AudioUnitParameter) == 24);

struct AudioUnitProperty {
    AudioUnit mAudioUnit;
    AudioUnitPropertyID mPropertyID;
    AudioUnitScope mScope;
    AudioUnitElement mElement;
};
static_assert(sizeof(AudioUnitProperty) == 24);

using AudioUnitEventType = UInt32;
enum : AudioUnitEventType {
    kAudioUnitEvent_ParameterValueChange = 0,
    kAudioUnitEvent_BeginParameterChangeGesture = 1,
    kAudioUnitEvent_EndParameterChangeGesture = 2,
    kAudioUnitEvent_PropertyChange = 3,
};

struct AudioUnitEvent {
    AudioUnitEventType mEventType;
    union {
        AudioUnitParameter mParameter;
        AudioUnitProperty mProperty;
    } mArgument;
};
static_assert(sizeof(AudioUnitEvent) == 32);

// Any thread; never blocks or allocates. Records the event.
OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject,
                               const AudioUnitEvent* inEvent);
// Any thread; never blocks or allocates. Recorded as a parameter value change event.
OSStatus AUParameterListenerNotify(AUParameterListenerRef inSendingListener, void* inSendingObject,
                                   const AudioUnitParameter* inParameter);

namespace ZT::MACOS::AudioToolbox {
// The most recent notifications (up to kRecordCapacity), oldest first.
constexpr size_t kRecordCapacity = 256;
std::vector<AudioUnitEvent> recordedNotifications();
void clearRecordedNotifications();
}  // namespace ZT::MACOS::AudioToolbox
