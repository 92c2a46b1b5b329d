#pragma once
// The editor of a VST 2 plug-in object: the host asks it for its rectangle, opens it in a window
// of the host's (on Linux an X window id), gives it idle time and closes it. The plug-in object
// routes the editor opcodes here while it has an editor. Main thread only.
#include "AEffect_VST2.h"

class AudioEffect;

// The editor's rectangle as the host reads it.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// A key the host forwards to the editor.
struct VstKeyCode {
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;
    virtual ~AEffEditor() = default;

    // Points *rect at the editor's rectangle; false when there is none.
    virtual bool getRect(ERect** rect) {
        if (rect) *rect = nullptr;
        return false;
    }
    // Opens the editor in the host's window; false when it cannot.
    virtual bool open(void* ptr) {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() const { return systemWindow != nullptr; }
    virtual void idle() {}
    // 1 when the key was used.
    virtual VstInt32 onKeyDown(VstKeyCode&) { return 0; }
    virtual VstInt32 onKeyUp(VstKeyCode&) { return 0; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};
