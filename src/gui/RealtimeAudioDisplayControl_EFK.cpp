/*
 * Turns spectra into pixels through a chain of float images that share the control's width and
 * height. On each worker pass renderFrame re-analyses the source if needed, fades from m_old to
 * m_new in m_shown, blurs that, mixes in m_rt and writes the coloured result to the offscreen
 * picture. Both kinds of spectra go through renderColumn, which fills one picture column that is
 * later transposed into a row-ordered image. configure must succeed first, since it sizes the
 * buffers; m_displayMutex keeps it and a frame apart, and is taken before m_rtMutex wherever both
 * are held.
 */
#include "RealtimeAudioDisplayControl_EFK.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace ZT::EFK::GUI {

namespace {

// Number of rows whose recursions blurImage runs side by side; it changes the speed, not the
// result.
constexpr int kBlurRows = 8;

// The forward and backward recursion along G rows of width w starting at x (row stride w).
template <int G>
void blurRows(float* x, int w, float n, float e)
{
    const size_t stride = static_cast<size_t>(w);
    float carry[G];
    for (int k = 0; k < G; ++k) {
        // The first sample is scaled by e, then each later one adds n times its already updated
        // left neighbour. With n = 0.5 and e = 1, the row 0, 1, 0 becomes 0, 1, 0.5.
        float* r = x + k * stride;
        r[0] = r[0] * e;
        carry[k] = r[0];
    }
    for (int c = 1; c < w; ++c)
        for (int k = 0; k < G; ++k) {
            float& v = x[k * stride + static_cast<size_t>(c)];
            v = v + n * carry[k];
            carry[k] = v;
        }
    // The return pass starts from the forward result, so light spreads both ways: 0, 1, 0.5
    // becomes 0.625, 1.25, 0.5. In a row of width 1 the single sample is scaled by e twice.
    for (int k = 0; k < G; ++k) {
        float* r = x + k * stride;
        r[w - 1] = r[w - 1] * e;
        carry[k] = r[w - 1];
    }
    for (int c = w - 2; c >= 0; --c)
        for (int k = 0; k < G; ++k) {
            float& v = x[k * stride + static_cast<size_t>(c)];
            v = v + n * carry[k];
            carry[k] = v;
        }
}

}  // namespace

// These are the values of m_background too, so a pixel of level 0 looks like the picture before
// the first frame.
RealtimeAudioDisplayControl::RealtimeAudioDisplayControl() : PictureControl(16, 18, 21)
{
}

RealtimeAudioDisplayControl::~RealtimeAudioDisplayControl()
{
    // A frame still running uses every buffer below.
    close();
}

RealtimeAudioDisplayControl::Floats RealtimeAudioDisplayControl::makeFloats(size_t n)
{
    // At least one float is allocated, even for n = 0. The alignment must stay equal to the one
    // AlignedFree passes to delete.
    auto* p = static_cast<float*>(::operator new[](sizeof(float) * std::max<size_t>(n, 1), std::align_val_t(16)));
    std::fill(p, p + std::max<size_t>(n, 1), 0.0f);
    return Floats(p);
}

bool RealtimeAudioDisplayControl::checkSetup(const tSetup& s, int width, int height, const COMP::RealtimeAudioSpectrumAnalyzer* realtime) const
{
    if (width <= 0 || height <= 0 || !realtime || !realtime->isSetUp())
        return false;
    if (s.fftSize < 2 || s.sampleCapacity < 0 || s.firstBin < 0 || s.colourMode < 0 || s.colourMode > 2)
        return false;
    // Added as long long so that a large firstBin cannot overflow. The end may not pass fftSize /
    // 2, the length of each column's slice in m_columnStore, nor the real-time bin count, the
    // length of m_spectrum.
    const long long end = static_cast<long long>(s.firstBin) + static_cast<long long>(s.binToRow.size());
    if (end > s.fftSize / 2 || end > realtime->getBinCount())
        return false;
    for (int row : s.binToRow)
        if (row < 0 || row >= height)
            return false;
    // Both ends index the accumulator directly. A gap with from >= to is accepted here and skipped
    // by renderColumn.
    for (const auto& [from, to] : s.gaps)
        if (from < 0 || from >= height || to < 0 || to >= height)
            return false;
    const size_t h = static_cast<size_t>(height);
    if ((!s.rowGains.empty() && s.rowGains.size() != h) || (!s.binWeights.empty() && s.binWeights.size() != h))
        return false;
    // The ranges must be strictly increasing because renderColumn divides by ceiling - floor; a
    // NaN bound fails the comparison as well.
    return s.irRange.first < s.irRange.second && s.rtRange.first < s.rtRange.second;
}

bool RealtimeAudioDisplayControl::configure(const tSetup& s, IDisplaySampleSource* source, COMP::RealtimeAudioSpectrumAnalyzer* realtime)
{
    std::lock_guard display(m_displayMutex);
    std::lock_guard rtLock(m_rtMutex);
    // Cleared before any check, so each early return leaves the display unready and the worker
    // idle.
    m_bReady.store(false);
    const GP::Rect& r = getPosition();
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (!source || !checkSetup(s, width, height, realtime))
        return false;
    // Plans under the process-wide planner mutex; never on the audio thread.
    if (!m_analyzer.setup(width, s.fftSize, s.window))
        return false;

    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    m_iWidth = width;
    m_iHeight = height;
    m_iSampleCapacity = s.sampleCapacity;
    m_samples = makeFloats(static_cast<size_t>(s.sampleCapacity));
    m_rt = makeFloats(w * h);
    m_old = makeFloats(w * h);
    m_shown = makeFloats(w * h);
    m_new = makeFloats(w * h);
    m_output = makeFloats(w * h);
    m_spectrum = makeFloats(static_cast<size_t>(realtime->getBinCount()));
    const size_t bins = static_cast<size_t>(s.fftSize / 2);
    // One block holds the spectra of all columns, and m_columnSpectra points into it. With fftSize
    // 2048 each column owns 1024 floats, so column 3 starts at float 3072. The pointers must be
    // rebuilt whenever the block is replaced.
    m_columnStore = makeFloats(w * bins);
    m_columnSpectra.resize(w);
    for (size_t x = 0; x < w; ++x)
        m_columnSpectra[x] = m_columnStore.get() + x * bins;
    m_accumulator.assign(h, 0.0f);
    // The lowest float lies below every real level, so the first real-time column after configure
    // shows its levels unchanged.
    m_held.assign(h, std::numeric_limits<float>::lowest());
    m_rowGains = s.rowGains.empty() ? std::vector<float>(h, 1.0f) : s.rowGains;
    m_binWeights = s.binWeights.empty() ? std::vector<float>(h, 1.0f) : s.binWeights;
    m_binToRow = s.binToRow;
    m_iFirstBin = s.firstBin;
    m_iEndBin = s.firstBin + static_cast<int>(s.binToRow.size());
    m_fBinScale = s.binScale;
    m_gaps = s.gaps;
    m_irColumns.resize(width, height);
    m_rtColumns.resize(width, height);
    m_fIRWeight = s.irWeight;
    m_fRTWeight = s.rtWeight;
    m_irRange = s.irRange;
    m_rtRange = s.rtRange;
    m_colourGains = s.colourGains;
    m_iColourMode = s.colourMode;
    m_fBlurNeighbour = s.blurNeighbour;
    m_fBlurEdge = s.blurEdge;
    m_fBlurGain = s.blurGain;
    m_frequencyRange = s.frequencyRange;
    m_fFrequencyResolution = s.frequencyResolution;
    m_fCrossFade = 1.0f;
    m_pSource = source;
    m_pRealtime = realtime;
    // Makes the first frame analyse the source even if it reports no change. As m_shown starts at
    // zero, that first image fades in from the background.
    m_bIRDirty.store(true);
    m_bReady.store(true);
    return true;
}

bool RealtimeAudioDisplayControl::doThreadWork()
{
    if (!m_bThreadNamed.exchange(true))
        nameWorkerThread();
    // A cheap test without the lock; an unready or inactive display skips the frame but still
    // returns true.
    if (!m_bReady.load() || !m_bActive.load())
        return true;
    {
        std::lock_guard lock(m_displayMutex);
        // Checked again under the lock, because configure may have cleared the flag since the
        // first test.
        if (!m_bReady.load() || !m_pSource || !m_pRealtime)
            return true;
        renderFrame();
    }
    // Requested after the lock is released, so configure is not held up by it.
    requestRedraw();
    return true;
}

void RealtimeAudioDisplayControl::renderFrame()
{
    // Taken again although doThreadWork holds it, since this method is also called directly; the
    // mutex has to be recursive for that.
    std::lock_guard lock(m_displayMutex);
    if (!m_bReady.load())
        return;
    if (m_pSource->hasChanged() || m_bIRDirty.exchange(false))
        renderIRImage();
    crossFade();
    // Blurring in place works because crossFade rewrites m_shown from m_old and m_new on every
    // frame.
    blurImage(m_shown.get());
    const size_t n = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    if (m_bRealtimeLayer.load()) {
        // With an empty queue m_rt keeps its last image, which is still mixed in below.
        if (!m_pRealtime->isQueueEmpty())
            renderRTImage();
        {
            std::lock_guard rtLock(m_rtMutex);
            const float* shown = m_shown.get();
            const float* rt = m_rt.get();
            float* out = m_output.get();
            // With weights 0.3 and 0.5, a shown level of 0.5 and a real-time level of 0.8 give
            // 0.15 + 0.2 = 0.35.
            const float irw = m_fIRWeight;
            const float rtw = m_fRTWeight;
            // The real-time layer only lights up where the long-term image has energy.
            for (size_t i = 0; i < n; ++i)
                out[i] = shown[i] * irw + rt[i] * rtw * shown[i];
        }
        blurImage(m_output.get());
        // The weights are already in the mix, hence brightness 1; without the real-time layer the
        // long-term weight is passed as brightness instead.
        colorizeToOffscreenPicture(m_output.get(), 1.0f);
    } else {
        colorizeToOffscreenPicture(m_shown.get(), m_fIRWeight);
    }
}

void RealtimeAudioDisplayControl::crossFade()
{
    const size_t n = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    float f = m_fCrossFade;
    if (f < 1.0f) {
        // Each frame covers 5% of what is left: 0, 0.05, 0.0975 and so on, passing one half after
        // 14 frames.
        const float next = f + (1.0f - f) * 0.05f;
        // Close to 1 the step rounds away and f would stall just below it: settle there.
        f = (next >= 1.0f || next == f) ? 1.0f : next;
    } else {
        f = 1.0f;
    }
    m_fCrossFade = f;
    if (f == 1.0f) {
        // Copied on every frame even when the fade is over, because the blur has overwritten
        // m_shown.
        std::memcpy(m_shown.get(), m_new.get(), sizeof(float) * n);
        return;
    }
    const float keep = 1.0f - f;
    const float* o = m_old.get();
    const float* w = m_new.get();
    float* s = m_shown.get();
    for (size_t i = 0; i < n; ++i)
        s[i] = o[i] * keep + w[i] * f;
}

void RealtimeAudioDisplayControl::renderIRImage()
{
    std::lock_guard lock(m_displayMutex);
    if (!m_bReady.load())
        return;
    m_pSource->fillSampleBuffer(m_samples.get(), m_iSampleCapacity);
    // The source's count is clamped so that the analysis never reads past m_samples.
    const int count = std::clamp(m_pSource->getSampleCount(), 0, m_iSampleCapacity);
    m_analyzer.analyze(m_samples.get(), m_columnSpectra.data(), count, false);
    const size_t n = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    // The fade starts from the picture last shown, even in the middle of an earlier fade, so the
    // display does not jump. This must precede the reset of m_fCrossFade.
    std::memcpy(m_old.get(), m_shown.get(), sizeof(float) * n);
    for (int x = 0; x < m_iWidth; ++x)
        renderColumn(m_columnSpectra[static_cast<size_t>(x)], m_irColumns.column(x), false, m_irRange.first, m_irRange.second);
    m_irColumns.transposeInto(m_new.get());
    m_fCrossFade = 0.0f;
}

void RealtimeAudioDisplayControl::renderRTImage()
{
    std::lock_guard lock(m_displayMutex);
    if (!m_bReady.load())
        return;
    // Read once, so spectra that arrive during the loop wait for a later frame and the loop stays
    // bounded.
    const int pending = m_pRealtime->getPendingCount();
    std::lock_guard rtLock(m_rtMutex);
    for (int i = 0; i < pending; ++i) {
        if (!m_pRealtime->getCurrentSpectrum(m_spectrum.get()))
            break;
        renderColumn(m_spectrum.get(), m_rtColumns.proceed(), true, m_rtRange.first, m_rtRange.second);
    }
    // The newest spectrum is the left-most column: the picture scrolls to the right.
    m_rtColumns.transposeInto(m_rt.get());
}

void RealtimeAudioDisplayControl::renderColumn(const float* spectrum, float* output, bool realtime, float floor, float ceiling)
{
    const int h = m_iHeight;
    float* acc = m_accumulator.data();
    std::fill(acc, acc + h, 0.0f);
    const int mapped = m_iEndBin - m_iFirstBin;
    const float* s = spectrum + m_iFirstBin;
    for (int i = 0; i < mapped; ++i) {
        // Several bins may share a row and add up there. With firstBin 4 and binToRow 0, 0, 1,
        // bins 4 and 5 sum into row 0 and bin 6 goes to row 1. The weight is looked up by row, not
        // by bin.
        const int r = m_binToRow[static_cast<size_t>(i)];
        acc[r] += s[i] * m_binWeights[static_cast<size_t>(r)] * m_fBinScale;
    }
    for (int r = 0; r < h; ++r) {
        // From here on acc holds decibels: 1 becomes 0, 0.1 becomes -20. The logarithm is taken
        // only of positive values.
        const float v = m_rowGains[static_cast<size_t>(r)] * acc[r];
        // Silence (and a negative gain's nonsense) is the floor of the scale.
        acc[r] = v > 0.0f ? 20.0f * std::log10(v) : -120.0f;
    }
    for (const auto& [from, to] : m_gaps) {
        if (from >= to)
            continue;
        // A straight line in decibels: rows 2 and 6 at -60 and -20 put -50, -40 and -30 into rows
        // 3 to 5. Gaps are filled in list order, so a later one can start from a row filled
        // earlier.
        const float a = acc[from];
        const float span = acc[to] - a;
        const float rows = static_cast<float>(to - from);
        for (int k = 1; k < to - from; ++k)
            acc[from + k] = a + static_cast<float>(k) * span / rows;
    }
    const float range = ceiling - floor;
    for (int k = 0; k < h; ++k) {
        // Rows count from the bottom but output starts at the top: with h = 100, output[0] takes
        // row 99.
        const int r = h - 1 - k;
        float level = acc[r];
        if (realtime) {
            // m_held carries each row's level from one real-time column to the next, so these
            // columns must be rendered in time order. Long-term columns leave it alone.
            float& held = m_held[static_cast<size_t>(r)];
            const float current = level;
            level = held < current ? current : held - 10.0f;
            held = current;
        }
        // Maps the range to 0 to 1: with -120 to 0, a level of -30 gives 0.75.
        output[k] = (std::clamp(level, floor, ceiling) - floor) / range;
    }
}

void RealtimeAudioDisplayControl::blurImage(float* image)
{
    const int w = m_iWidth;
    const int h = m_iHeight;
    if (w <= 0 || h <= 0)
        return;
    const float n = m_fBlurNeighbour;
    const float e = m_fBlurEdge;
    const size_t stride = static_cast<size_t>(w);

    // Rows: each row is its own lane, exactly as in the four-row vector form; eight recursions
    // run interleaved with their carries in registers, the last rows one at a time.
    int row = 0;
    // A height of 20 takes rows 0 to 15 in two groups of eight and rows 16 to 19 singly.
    for (; row + kBlurRows <= h; row += kBlurRows)
        blurRows<kBlurRows>(image + static_cast<size_t>(row) * stride, w, n, e);
    for (; row < h; ++row)
        blurRows<1>(image + static_cast<size_t>(row) * stride, w, n, e);

    // Columns: whole rows at once, each column its own lane.
    float* top = image;
    for (int c = 0; c < w; ++c)
        top[c] = top[c] * e;
    // Must run downwards, as each row adds the updated row above it; the pass further down runs
    // upwards for the same reason.
    for (int r = 1; r < h; ++r) {
        float* cur = image + static_cast<size_t>(r) * stride;
        const float* above = cur - stride;
        for (int c = 0; c < w; ++c)
            cur[c] = cur[c] + n * above[c];
    }
    float* bottom = image + static_cast<size_t>(h - 1) * stride;
    for (int c = 0; c < w; ++c)
        bottom[c] = bottom[c] * e;
    for (int r = h - 2; r >= 0; --r) {
        float* cur = image + static_cast<size_t>(r) * stride;
        const float* below = cur + stride;
        for (int c = 0; c < w; ++c)
            cur[c] = cur[c] + n * below[c];
    }

    // Scales the sums built up by both passes. With the setup defaults (neighbour 0, edge 1, gain
    // 1) the image comes out unchanged.
    const float g = m_fBlurGain;
    const size_t total = stride * static_cast<size_t>(h);
    for (size_t i = 0; i < total; ++i)
        image[i] = image[i] * g;
}

void RealtimeAudioDisplayControl::colorizeToOffscreenPicture(const float* image, float brightness)
{
    std::lock_guard lock(m_pictureMutex);
    // The loop below writes by flat index for the configured size, so a picture of another size,
    // or without data, is left untouched until the sizes agree.
    if (m_offscreen.getWidth() != m_iWidth || m_offscreen.getHeight() != m_iHeight || !m_offscreen.getData())
        return;
    const size_t total = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    if (total == 0)
        return;
    // With mode 1 green leads, followed by blue (2) and red (0); the shifts are then 8, 0 and 16,
    // matching pixels laid out as 0xAARRGGBB.
    const int lead = m_iColourMode;
    const int other1 = (lead + 1) % 3;
    const int other2 = (lead + 2) % 3;
    // The other two channels are multiples of the lead value, so brightness scales all three, and
    // a lead gain of 0 leaves just the background.
    const float leadGain = m_colourGains[static_cast<size_t>(lead)] * brightness;
    const float g1 = m_colourGains[static_cast<size_t>(other1)];
    const float g2 = m_colourGains[static_cast<size_t>(other2)];
    const float b0 = m_background[static_cast<size_t>(lead)];
    const float b1 = m_background[static_cast<size_t>(other1)];
    const float b2 = m_background[static_cast<size_t>(other2)];
    const int shift0 = 16 - 8 * lead;
    const int shift1 = 16 - 8 * other1;
    const int shift2 = 16 - 8 * other2;
    uint32_t* pixels = m_offscreen.getData();
    // Every channel lies in [0, 255]: a signed conversion truncates it the same and vectorises.
    auto channel = [](float c, float background) {
        // The background is added after scaling: 0.5 over a background of 18 gives 145.5, stored
        // as 145. Brighter sums stop at 255 and cannot spill into the next channel.
        return static_cast<uint32_t>(static_cast<int32_t>(std::min(255.0f, std::max(0.0f, c * 255.0f) + background)));
    };
    for (size_t i = 0; i < total; ++i) {
        const float v = leadGain * image[i];
        pixels[i] = 0xFF000000u | (channel(v, b0) << shift0) | (channel(g1 * v, b1) << shift1) | (channel(g2 * v, b2) << shift2);
    }
}

}  // namespace ZT::EFK::GUI
