#pragma once
// The root item of every repository. Class frame: head (u64 size, "ZTSD", 118, 1), the carried
// base frame (item id 106), u32 1, u32 version word, u32 repository magic, u32 repository type,
// the referenced repository as a file reference (its opaque block runs to 16 bytes before the
// frame's end), the referenced item uuid (16 bytes, ending the frame).
#include <cstdint>

#include "CarriedFrame_SOUND.h"
#include "FileReference_SOUND.h"
#include "Item_SOUND.h"
#include "ItemUuid_SOUND.h"

namespace ZT::SOUND {

class RepositoryRoot : public Item {
public:
    // The running library's version packed as major << 20 | minor << 12 | patch.
    static uint32_t getCompiledVersionWord();

    RepositoryRoot();
    // Copies the base frame, version word, magic, repository version and type, and the
    // reference; the reference count starts at 0.
    RepositoryRoot(const RepositoryRoot& other);
    ~RepositoryRoot() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    void exportProperties(Properties& props) const override;
    void importProperties(const Properties& props) override;

    // Stores the running library's version, not the word held. 8 when the reference cannot
    // be written.
    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // 6 for a data version other than 1, 8 for a reference that does not read or fields that
    // do not fit the frame.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    // Counted by the repositories that hold the root; never stored.
    void addRef() { ++m_uRefCount; }
    // The count left.
    uint32_t release() { return m_uRefCount != 0 ? --m_uRefCount : 0; }
    uint32_t getRefCount() const { return m_uRefCount; }

    uint32_t getVersionWord() const { return m_uVersionWord; }
    uint32_t getRepositoryMagic() const { return m_uRepositoryMagic; }
    void setRepositoryMagic(uint32_t magic) { m_uRepositoryMagic = magic; }
    uint32_t getRepositoryVersion() const { return m_uRepositoryVersion; }
    uint32_t getRepositoryType() const { return m_uRepositoryType; }
    void setRepositoryType(uint32_t type) { m_uRepositoryType = type; }
    const ItemUuid& getReferencedItemUuid() const { return m_referencedItemUuid; }
    void setReferencedItemUuid(const ItemUuid& uuid) { m_referencedItemUuid = uuid; }
    const FileReference& getReferencedRepository() const { return m_referencedRepository; }
    FileReference& getReferencedRepository() { return m_referencedRepository; }

private:
    DETAIL::CarriedFrame m_baseFrame;
    uint32_t m_uVersionWord;
    uint32_t m_uRepositoryMagic = 0;
    uint32_t m_uRepositoryVersion = 0;  // properties only, never stored
    uint32_t m_uRepositoryType = 1;
    ItemUuid m_referencedItemUuid{0};
    FileReference m_referencedRepository;
    uint32_t m_uRefCount = 0;
};

}  // namespace ZT::SOUND
