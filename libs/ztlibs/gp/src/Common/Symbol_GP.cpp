#include "Symbol_GP.h"

#include <xxhash.h>

#include <array>
#include <mutex>

namespace zt {

struct symbol::Entry {
    Entry* pNext;
    std::string text;
    std::uint64_t hash;
};

namespace {

// 4096 buckets; entries are only ever added, and freed when the module unloads.
class SymbolTable {
public:
    static constexpr std::size_t kBuckets = 4096;

    ~SymbolTable() {
        for (auto* pHead : m_buckets) {
            while (pHead) {
                auto* pNext = pHead->pNext;
                delete pHead;
                pHead = pNext;
            }
        }
    }

    const symbol::Entry* intern(const std::string& text) {
        const std::uint64_t h = XXH3_64bits(text.data(), text.size());
        auto& head = m_buckets[h & (kBuckets - 1)];
        std::lock_guard<std::mutex> lock(m_mutex);
        // Full comparison (not up to a NUL): texts with embedded NULs stay distinct.
        for (auto* p = head; p; p = p->pNext)
            if (p->hash == h && p->text == text) return p;
        head = new symbol::Entry{head, text, h};
        return head;
    }

private:
    std::mutex m_mutex;
    std::array<symbol::Entry*, kBuckets> m_buckets{};
};

SymbolTable& table() {
    static SymbolTable s_table;
    return s_table;
}

}  // namespace

symbol::symbol(const std::string& text) : m_pEntry(table().intern(text)) {}

std::uint64_t symbol::hash() const noexcept { return m_pEntry->hash; }

const std::string& symbol::str() const noexcept { return m_pEntry->text; }

}  // namespace zt
