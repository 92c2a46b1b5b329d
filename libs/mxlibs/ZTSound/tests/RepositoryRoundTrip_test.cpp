// Property: random trees of the known item types survive a write, a read and a second write
// byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "AppSpecific_SOUND.h"
#include "BankContainer_SOUND.h"
#include "Bank_SOUND.h"
#include "EncryptionItem_SOUND.h"
#include "ModuleBank_SOUND.h"
#include "PresetContainer_SOUND.h"
#include "Preset_SOUND.h"
#include "Repository_SOUND.h"
#include "RepositoryTestSupport.h"
#include "SoundInfoItem_SOUND.h"
#include "SubtreeItem_SOUND.h"

namespace ZT::SOUND::TEST {
namespace {

// Grows a random tree under a given item. The same seed gives the same choices again, because
// std::mt19937 has a fixed sequence and the values are taken with a plain modulo, not with a
// library distribution whose results may differ between implementations.
class TreeBuilder {
public:
    explicit TreeBuilder(uint32_t seed) : m_rng(seed) {}

    // Tries to add 0 to 3 children to the parent and then fills those it accepted. `depth` is the
    // number of further levels, so a start value of 3 allows four levels of added items below the
    // first parent; at 0 children are still added but not filled.
    void fill(Item& parent, int depth)
    {
        const int count = int(m_rng() % 4);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<Item> child = makeItem();
            // The factory may return null for an entry of the type table; such a draw is skipped.
            if (!child)
                continue;
            // Kept because the unique_ptr gives up the child once the parent has accepted it, and
            // the recursion still needs it.
            Item* raw = child.get();
            if (!parent.appendChildItem(raw))
                continue;  // refused: the container takes other classes
            (void)child.release();
            if (depth > 0)
                fill(*raw, depth - 1);
        }
    }

private:
    std::unique_ptr<Item> makeItem()
    {
        // Draws from the table of known types, so a type added there takes part without a change
        // here.
        const ItemTypeInfo& type = s_aItemTypes[m_rng() % std::size(s_aItemTypes)];
        std::unique_ptr<Item> item = RepositoryFactory::getInstance()->createItem(type.uItemID, kDomainZTSD);
        // Each cast on a null item gives null, so a failed creation falls through the whole chain
        // and is returned as null.
        if (auto* preset = dynamic_cast<Preset*>(item.get())) {
            Bytes payload(m_rng() % 200);
            for (uint8_t& b : payload)
                b = uint8_t(m_rng() % 7);  // runs that the packer shortens
            preset->setWriteDelegate(
                [payload](ZT::GP::Stream& s) {
                    s.writeRaw(payload.data(), payload.size());
                    return true;
                },
                false);
            // The payload is already in place; this merely chooses whether the wrapper stores it
            // packed or inline, so both forms turn up.
            if (auto* wrapper = dynamic_cast<EncryptionItem*>(preset->getChildren().findItem(1)))
                wrapper->setUseCompression(m_rng() % 2 == 0);
            if (auto* info = dynamic_cast<SoundInfoItem*>(preset->getChildren().findItem(0)))
                info->getSoundInfo().m_strName = "Preset " + std::to_string(m_rng() % 1000);
        } else if (auto* bank = dynamic_cast<Bank*>(item.get())) {
            bank->setName("Bank " + std::to_string(m_rng() % 100));
            for (uint32_t n = m_rng() % 3; n > 0; --n)
                bank->createPreset();
        } else if (auto* moduleBank = dynamic_cast<ModuleBank*>(item.get())) {
            moduleBank->setName("Modules");
        } else if (auto* subtree = dynamic_cast<SubtreeItem*>(item.get())) {
            // An EncryptionItem is a SubtreeItem too, so it lands in this branch and is left with
            // its own compression setting.
            if (!dynamic_cast<EncryptionItem*>(subtree))
                subtree->setUseCompression(m_rng() % 2 == 0);
        }
        return item;
    }

    std::mt19937 m_rng;
};

// The result of the save is checked here, so a failure shows up under the seed in the trace.
Bytes save(const Repository& repo)
{
    ZT::GP::MemoryStream ms;
    ms.m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(4096), size_t(4096));
    EXPECT_EQ(repo.save(ms), ResultType::eOk);
    return Bytes(ms.getData(), ms.getData() + ms.getDataLength());
}

// Counts the item itself and everything visible below it, which takes in presets that sit inside
// the containers of banks.
int countPresets(const Item& item)
{
    int n = dynamic_cast<const Preset*>(&item) != nullptr ? 1 : 0;
    for (uint32_t i = 0; i < item.getNumChildItems(); ++i)
        n += countPresets(*item.getChildItemAtPos(i));
    return n;
}

class RepositoryRoundTripTest : public RepositoryTest {};

// Compares the first save with a save of what was loaded from it. Keys, order, identities and
// packed data must therefore all survive; anything the reader drops or the writer renews makes the
// bytes differ.
TEST_F(RepositoryRoundTripTest, RandomTreesOfKnownTypesRewriteByteIdentical)
{
    int presets = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        // Names the seed in a failure message, which is enough to build the same shape of tree
        // again.
        SCOPED_TRACE(seed);
        Repository repo;
        TreeBuilder(seed).fill(*repo.getRootHandle().getItem(), 3);
        const Bytes first = save(repo);

        Repository loaded;
        ByteReader in(first);
        ASSERT_EQ(loaded.load(in.stream()), ResultType::eOk);
        const Bytes second = save(loaded);
        ASSERT_EQ(second, first);
        presets += countPresets(*loaded.getRootHandle().getItem());
    }
    EXPECT_GT(presets, 50);  // the trees reach presets, in banks too
}

}  // namespace
}  // namespace ZT::SOUND::TEST
