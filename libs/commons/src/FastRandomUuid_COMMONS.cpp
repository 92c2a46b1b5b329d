/*
 * Makes random version-4 UUIDs from a process-wide generator guarded by an atomic flag. The caller
 * that flips the flag draws two 64-bit values and clears it on leaving; a caller that finds it set
 * uses a source of its own thread instead. Both paths end in the same step that stamps version and
 * variant.
 */
#include "FastRandomUuid_COMMONS.h"

#include <atomic>
#include <cstdint>
#include <random>

#include <boost/uuid/random_generator.hpp>

#include "RandomBytes_LINUX.h"

namespace zt::commons {

namespace {

// L'Ecuyer's combined Tausworthe generator: three shift-register components on 32-bit words
// with the parameters (31, 13, 12), (29, 2, 4) and (28, 3, 17), combined by exclusive-or.
class Taus88 {
public:
    // Each component needs a seed above 1, 7 and 15 respectively.
    explicit Taus88(uint32_t v) : m_s1(v > 1 ? v : v + 2), m_s2(v > 7 ? v : v + 8), m_s3(v > 15 ? v : v + 16) {}

    uint32_t next() {
        // The mask drops the low bit, so a seed of 0 or 1 would turn this component into a
        // constant 0; the constructor's lower limits prevent that.
        m_s1 = ((m_s1 & 0xFFFFFFFEu) << 12) ^ (((m_s1 << 13) ^ m_s1) >> 19);
        m_s2 = ((m_s2 & 0xFFFFFFF8u) << 4) ^ (((m_s2 << 2) ^ m_s2) >> 25);
        m_s3 = ((m_s3 & 0xFFFFFFF0u) << 17) ^ (((m_s3 << 3) ^ m_s3) >> 11);
        return m_s1 ^ m_s2 ^ m_s3;
    }
    uint64_t next64() {
        // Drawn in a statement of its own, because two next() calls in one expression have no
        // fixed order.
        const uint64_t lo = next();
        return lo | (static_cast<uint64_t>(next()) << 32);
    }

private:
    uint32_t m_s1, m_s2, m_s3;
};

uint32_t seedFromDevice() {
    uint32_t v = 0;
    if (!ZT::MACOS::randomBytes(&v, sizeof v) || v == 0) v = std::random_device{}();
    return v;
}

struct SharedState {
    std::atomic<bool> busy{false};
    Taus88 generator{seedFromDevice()};
};

void setVersionAndVariant(boost::uuids::uuid& u) {
    // A byte of 0xFF becomes 0x4F here and 0xBF in the next line; the other 122 bits of the UUID
    // stay as drawn.
    u.data[6] = static_cast<uint8_t>((u.data[6] & 0x0F) | 0x40);
    u.data[8] = static_cast<uint8_t>((u.data[8] & 0x3F) | 0x80);
}

}  // namespace

boost::uuids::uuid fastRandomUuid() {
    static SharedState s_state;
    // exchange() returns the old value, so false means this thread now owns the generator; acquire
    // pairs with the release store below and makes the previous owner's generator state visible.
    if (!s_state.busy.exchange(true, std::memory_order_acquire)) {
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag.store(false, std::memory_order_release); }
        } release{s_state.busy};
        boost::uuids::uuid u{};
        const uint64_t a = s_state.generator.next64();
        const uint64_t b = s_state.generator.next64();
        for (int i = 0; i < 8; ++i) {
            u.data[i] = static_cast<uint8_t>(a >> (8 * i));
            u.data[8 + i] = static_cast<uint8_t>(b >> (8 * i));
        }
        setVersionAndVariant(u);
        return u;
    }
    thread_local boost::uuids::random_generator_pure t_source;
    boost::uuids::uuid u = t_source();
    setVersionAndVariant(u);
    return u;
}

}  // namespace zt::commons
