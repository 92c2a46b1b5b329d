/*
 * Turns the editor's invalid region into painted pixels and host invalidations. A tick or a full
 * redraw collects the region with update(), paints it into the back buffer, copies that buffer to
 * a window that draws from a picture, and then invalidates the same region through the derived
 * controller. Changes of view size or scale are stored first and end in resizeBackBuffer(), which
 * repaints the whole view if it has an area.
 */
#include "EditorController_AB.h"

#include <algorithm>
#include <cmath>

#include "Picture_UIA.h"
#include "Region_GP.h"
#include "WindowBase_UIA.h"

namespace ZT::AB {

EditorController::EditorController(EditorUIA* editor) : m_pEditor(editor) {
    if (m_pEditor) m_pEditor->m_pController = this;
}

EditorController::~EditorController() {
    releaseEditor();
    delete m_pBackBuffer;
}

void EditorController::releaseEditor() {
    // Clears the back pointer only while it still names this controller, so another controller
    // registered with the same editor since then stays registered.
    if (m_pEditor && m_pEditor->m_pController == this) m_pEditor->m_pController = nullptr;
    m_pEditor = nullptr;
}

void EditorController::setBackBuffer(UIA::Picture* picture) {
    if (picture == m_pBackBuffer) return;
    delete m_pBackBuffer;
    m_pBackBuffer = picture;
    resizeBackBuffer();
}

// For example, 101 x 51 at scale 1.5 is 151.5 x 76.5 and gives 152 x 77 pixels.
GP::Point EditorController::backBufferSize(const GP::Point& size, float scale) {
    // std::lround rounds halves away from zero.
    return GP::Point(int32_t(std::lround(double(size.x) * double(scale))),
                     int32_t(std::lround(double(size.y) * double(scale))));
}

void EditorController::resizeBackBuffer() {
    if (!m_pBackBuffer) return;
    const GP::Point pixels = backBufferSize(m_viewSize, m_fScale);
    m_pBackBuffer->setSize(std::max(pixels.x, 0), std::max(pixels.y, 0), true);
    if (m_viewSize.x > 0 && m_viewSize.y > 0) performFullRedraw();
}

void EditorController::onViewOpened(const GP::Point& size, float scale) {
    m_viewSize = size;
    m_fScale = scale;
    if (m_pEditor) m_pEditor->setBackingScaleFactor(scale);
    resizeBackBuffer();
    if (!m_pEditor) return;
    if (m_pEditor->getSize() != size) m_pEditor->onViewSizeChanged(size);
    m_pEditor->onViewOpened();
}

void EditorController::onViewClosed() {
    if (m_pEditor) m_pEditor->onViewClosed();
}

void EditorController::onViewSizeChanged(const GP::Point& size) {
    // The editor hears of the size first, because resizeBackBuffer() repaints at once and should
    // draw the new layout.
    if (m_pEditor) m_pEditor->onViewSizeChanged(size);
    m_viewSize = size;
    resizeBackBuffer();
}

void EditorController::onSizeChanged(const GP::Point& size) {
    m_viewSize = size;
    resizeBackBuffer();
}

void EditorController::onBackingScaleFactorChanged(float scale) {
    m_fScale = scale;
    if (m_pEditor) m_pEditor->setBackingScaleFactor(scale);
    resizeBackBuffer();
}

void EditorController::updateOffscreen() {
    UIA::WindowBase* window = getEditorWindow();
    if (window && m_pBackBuffer && window->useOffscreenPictureInsteadOfPaintEvent())
        window->updateOffscreenPicture(*m_pBackBuffer);
}

void EditorController::onGUITimer() {
    if (!m_pEditor) return;
    m_pEditor->onGUITimer();
    if (!m_pEditor) return;  // the tick may end the editor's registration
    GP::Region region;
    m_pEditor->update(region);
    if (region.isEmpty()) return;
    if (m_pBackBuffer) {
        m_pEditor->paint(*m_pBackBuffer, region, EditorUIA::ePaintAll);
        updateOffscreen();
    }
    // Runs without a back buffer too: the region was consumed by update() and would otherwise be
    // lost.
    invalidateEditorRegion(region);
}

void EditorController::performFullRedraw() {
    if (!m_pBackBuffer || !m_pEditor) return;
    {
        // Discards the pending invalid marks, since the whole view is painted next; left in place,
        // they would make the next tick paint them again.
        GP::Region consumed;
        m_pEditor->update(consumed);
    }
    GP::Region region;
    if (m_viewSize.x >= 1 && m_viewSize.y >= 1) region.addFast(GP::Rect(0, 0, m_viewSize.x, m_viewSize.y));
    m_pEditor->paint(*m_pBackBuffer, region, EditorUIA::ePaintAll);
    updateOffscreen();
    invalidateEditorRegion(region);
}

}  // namespace ZT::AB
