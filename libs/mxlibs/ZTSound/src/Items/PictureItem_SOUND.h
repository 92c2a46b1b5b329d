#pragma once
// A picture: a binary chunk item whose chunk holds the picture's bytes, with its type and file
// name. Class frame: head (114), the whole binary chunk item frame (104), u32 1, u32 picture
// type, the file name's stream form.
#include "BinaryChunkItem_SOUND.h"
#include "FileName_GP.h"

namespace ZT::SOUND {

class PictureItem : public BinaryChunkItem {
public:
    enum PictureType : uint32_t {
        ePictureUnknown = 0,
    };

    PictureItem() = default;
    PictureItem(const PictureItem& other) = default;
    ~PictureItem() override;

    uint32_t getItemID() const override;
    std::unique_ptr<Item> clone() const override;
    // "picture-type", "filename", then the chunk's "binary-chunk-size" unless not loaded.
    void exportProperties(Properties& props) const override;

    ResultType writeItem(ZT::GP::Stream& stream, WriteContext& ctx) const override;
    // The base frame's errors as they are; a damaged file name still reads as 0 and reading
    // goes on at the frame's end.
    ResultType readItem(ZT::GP::Stream& stream, ReadContext& ctx) override;

    PictureType m_uPictureType = ePictureUnknown;
    ZT::GP::FileName m_fileName;
};

}  // namespace ZT::SOUND
