#pragma once
// Events of a block: host MIDI (type 1), parameter changes (3) and tempo (4). 40 bytes each.
#include <cstdint>

namespace ZT::AB {

struct Event {
    enum eType : uint32_t { eMidi = 1, eParameter = 3, eTempo = 4 };
    // Gesture kinds of parameter events.
    enum eGesture : uint32_t { eHostValue = 0, eTouch = 1, eChange = 2, eRelease = 3 };

    struct tMidi {
        uint32_t m_iPortMask;
        uint32_t m_iMessage;  // data 2 | data 1 << 8 | status << 16 | origin << 24
        union {
            uint32_t m_iExtra;  // tick remainder within the sixteenth (song position, clock)
            float m_fTuning;    // notes from the host
        };
    };
    struct tParameter {
        uint32_t m_iIndex;
        float m_fValue;  // normalised
        uint32_t m_iGesture;
        uint32_t m_iLoadCount;  // host changes: the interface's load count when it was queued
    };
    struct tTempo {
        uint32_t m_iZero;
        uint8_t m_iPad0, m_iNumerator, m_iDenominator, m_iPad1;
        float m_fTempo;  // BPM
    };

    uint32_t m_iSize = 40;
    uint32_t m_iType = 0;
    uint32_t m_iFrame = 0;
    union {
        tMidi m_midi;
        tParameter m_param;
        tTempo m_tempo;
        uint8_t m_raw[28];
    };

    Event() : m_raw{} {}
    static Event parameter(uint32_t frame, uint32_t index, float value, uint32_t gesture = eHostValue);
    static Event tempo(uint32_t frame, float bpm, uint32_t numerator, uint32_t denominator);
};
static_assert(sizeof(Event) == 40);

// A MIDI event: origin 0x20 for messages from the host, 0x10 for those the clock generates.
struct MidiEvent : Event {
    static constexpr uint8_t kOriginHost = 0x20;
    static constexpr uint8_t kOriginClock = 0x10;

    MidiEvent() { m_iType = eMidi; m_midi.m_iPortMask = 0xFFFFFFFFu; }
    MidiEvent(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2, uint8_t origin = kOriginHost);

    uint8_t getStatus() const { return uint8_t(m_midi.m_iMessage >> 16); }
    uint8_t getData1() const { return uint8_t(m_midi.m_iMessage >> 8); }
    uint8_t getData2() const { return uint8_t(m_midi.m_iMessage); }
    uint8_t getOrigin() const { return uint8_t(m_midi.m_iMessage >> 24); }
};
static_assert(sizeof(MidiEvent) == 40);

// One packet of an event pool: the event, its link on a lock-free stack, and its links in a
// block's list.
struct BufferedEvent {
    Event m_event;
    BufferedEvent* m_pStackLink = nullptr;
    BufferedEvent* m_pPrev = nullptr;
    BufferedEvent* m_pNext = nullptr;
};
static_assert(sizeof(BufferedEvent) == 64);

}  // namespace ZT::AB
