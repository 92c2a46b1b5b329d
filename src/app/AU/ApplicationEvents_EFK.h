#pragma once
// Observers of the host application's will-terminate notification, one per key (an instance's
// address). Registering a key twice keeps the first; unregistering calls the callback only when
// the given type is the registered one (the close paths pass 0). Main thread only: hosts open,
// close and quit there, so the registry takes no lock.
#include <cstdint>
#include <map>
#include <memory>

namespace ZT::AU {

class ApplicationEvents {
public:
    enum eNotificationType : uint32_t { eNone = 0, eWillTerminate = 1 };
    using Callback = void (*)();

    struct EventCallback {
        Callback callback = nullptr;
        uint32_t type = eNone;
        const void* key = nullptr;
    };

    static void registerListener(const void* key, Callback callback, uint32_t type);
    static void unregisterListener(const void* key, uint32_t type);
    static bool isRegistered(const void* key);
    static size_t size();
    // What the host application's will-terminate notification does: every observer of it
    // unregisters its key with type 1, which runs its callback.
    static void postWillTerminate();

private:
    // The observer object: a heap copy of the record, watching the notification when its type
    // is 1.
    struct Observer {
        explicit Observer(const EventCallback& c) : m_pCallback(std::make_unique<EventCallback>(c)) {}
        void applicationWillTerminate();
        std::unique_ptr<EventCallback> m_pCallback;
    };
    static std::map<const void*, std::unique_ptr<Observer>>& registry();
};

}  // namespace ZT::AU
