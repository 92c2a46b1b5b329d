/*
 * Rethrows the exception being handled to sort it by type; called with none in flight, the bare
 * throw ends the program.
 */
#include "CAXException_AUSDK.h"

#include <exception>
#include <new>

OSStatus StatusOfCurrentException() noexcept {
    try {
        throw;
    } catch (const CAXException& e) {
        return e.mError;
    } catch (const std::bad_alloc&) {
        return kAudio_MemFullError;
    } catch (OSStatus s) {
        return s;
    } catch (short s) {
        return OSStatus(s);
    } catch (...) {
        return -1;
    }
}
