#pragma once
// Short-lived helper that carries out copies, frames, nine-slice stretches and tiling onto one
// target picture. The functor chooses how source pixels meet the target; CopySource copies or
// composites them by the source's alpha flag and the pictures' legacy flags.
#include "Picture_UIA.h"

namespace ZT::UIA {

namespace PictureCombinerFunctors {
struct CopySource {
    // Combines one row of n source pixels onto the target row.
    static void combineRow(uint32_t* target, const uint32_t* source, int n, const Picture& targetPicture,
                           const Picture& sourcePicture);
};
}  // namespace PictureCombinerFunctors

template <class Functor>
class PictureCombiner {
public:
    explicit PictureCombiner(Picture& target) : m_target(target) {}
    virtual ~PictureCombiner() = default;
    PictureCombiner(const PictureCombiner&) = delete;
    PictureCombiner& operator=(const PictureCombiner&) = delete;

    // The source rectangle (sourceX, sourceY, width, height), in the source's drawing
    // coordinates, onto (x, y). The clipped form cuts the target rectangle to the clip and moves
    // the source position by what was cut at the left and top.
    void combine(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY);
    void combineUC(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY);
    // One animation frame (or part of it) at (x, y), clipped.
    void combineFrame(int x, int y, const Picture& source, unsigned frame, const GP::Rect* part);
    // Nine-slice stretch of one frame into target; see Picture::putStretched.
    void combineStretched(const GP::Rect& target, const Picture& source, unsigned frame, const GP::Rect* clip);
    // Covers the area with copies of the tile (sourceX, sourceY, tileWidth, tileHeight) anchored
    // at the area's top-left corner; the clip keeps the tile phase.
    void combineAndRepeatSource(int x, int y, int width, int height, const Picture& source, int sourceX,
                                int sourceY, int tileWidth, int tileHeight);

private:
    Picture& m_target;
};

extern template class PictureCombiner<PictureCombinerFunctors::CopySource>;

}  // namespace ZT::UIA
