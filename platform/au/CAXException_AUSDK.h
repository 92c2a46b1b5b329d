#pragma once
// The SDK's exception carrying a status, and the mapping of any exception to the status a host
// entry returns. Exceptions never cross a host entry.
#include <cstring>

#include "CoreAudioTypes_COREAUDIO.h"

class CAXException {
public:
    CAXException(const char* operation, OSStatus err) : mError(err) {
        std::strncpy(mOperation, operation ? operation : "", sizeof mOperation - 1);
    }
    const char* GetOperation() const { return mOperation; }
    OSStatus mError;

private:
    char mOperation[128] = {};
};

inline void ThrowIfError(OSStatus err, const char* operation) {
    if (err != noErr) throw CAXException(operation, err);
}

// Inside a catch block: the status for the exception being handled. CAXException gives its
// status, a thrown OSStatus or short its value (the short widened with its sign), std::bad_alloc
// -108, anything else -1.
OSStatus StatusOfCurrentException() noexcept;

// Runs f (returning OSStatus) and maps any exception it throws.
template <class F>
OSStatus CallGuarded(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return StatusOfCurrentException();
    }
}
