#pragma once
// A scrolling spectrum display: a long-term image analysed from a sample source (cross-faded
// when the source changes), optionally overlaid with real-time spectra handed over from the
// audio side, blurred and coloured into the offscreen picture by the control's worker.
//
// Nothing is drawn until configure has succeeded and the display is made active: until then the
// picture keeps its background (16, 18, 21).
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Aligner_GP.h"
#include "PictureColumns_EFK.h"
#include "PictureControl_EFK.h"
#include "RealtimeAudioSpectrumAnalyzer_EFK.h"
#include "SpectrumAnalyzer_EFK.h"

namespace ZT::EFK::GUI {

// What the long-term image is analysed from. Called on the display's worker thread.
class IDisplaySampleSource {
public:
    virtual ~IDisplaySampleSource() = default;
    // Fills up to capacity samples of buffer.
    virtual void fillSampleBuffer(float* buffer, int capacity) = 0;
    // How many samples the last fill made valid.
    virtual int getSampleCount() const = 0;
    // True once after each change of the content.
    virtual bool hasChanged() = 0;
};

class RealtimeAudioDisplayControl : public PictureControl, public GP::SIMD::Aligner {
public:
    using GP::SIMD::Aligner::operator new;
    using GP::SIMD::Aligner::operator delete;

    struct tSetup {
        // Long-term analysis: one FFT frame per picture column over up to sampleCapacity samples.
        int fftSize = 2048;
        bool window = true;
        int sampleCapacity = 1 << 16;
        // Bins firstBin .. firstBin + binToRow.size() - 1 of a spectrum go to these picture rows
        // (row 0 at the bottom).
        int firstBin = 0;
        std::vector<int> binToRow;
        float binScale = 1.0f;
        std::vector<float> rowGains;    // one per row; empty: all 1
        std::vector<float> binWeights;  // one per row; empty: all 1
        // Rows strictly between from and to are interpolated.
        std::vector<std::pair<int, int>> gaps;
        float irWeight = 0.3f;
        float rtWeight = 0.5f;
        std::pair<float, float> irRange{-120.0f, 0.0f};
        std::pair<float, float> rtRange{-120.0f, 0.0f};
        std::array<float, 3> colourGains{0.0f, 0.0f, 0.0f};  // red, green, blue
        int colourMode = 1;                                   // 0 red, 1 green, 2 blue leads
        float blurNeighbour = 0.0f;
        float blurEdge = 1.0f;
        float blurGain = 1.0f;
        // Kept for the caller's own frequency mapping; no frame step reads them.
        std::pair<float, float> frequencyRange{20.0f, 10000.0f};
        float frequencyResolution = 50.0f;
    };

    RealtimeAudioDisplayControl();
    // Joins the worker first: a frame in flight finishes before any buffer goes.
    ~RealtimeAudioDisplayControl() override;

    // Main thread, after the control has its size. Sizes every image and buffer to the control
    // and attaches the two sources (not owned; they must outlive the display or be detached by
    // another configure). Refused, with the display left unready, when the picture is empty,
    // a bin maps outside the picture, a gap leaves it, a per-row table has the wrong length,
    // the mapped bins exceed either analyser's spectrum or a level range is empty.
    bool configure(const tSetup& setup, IDisplaySampleSource* source, COMP::RealtimeAudioSpectrumAnalyzer* realtime);
    void setActive(bool active) { m_bActive.store(active); }
    void setRealtimeLayer(bool on) { m_bRealtimeLayer.store(on); }
    // Forces a new long-term image on the next frame.
    void setIRDirty() { m_bIRDirty.store(true); }
    bool isReady() const { return m_bReady.load(); }

    // The steps of a frame, worker thread (or a caller while the worker is idle, such as a test
    // or a benchmark). renderFrame is one whole frame.
    void renderFrame();
    void renderIRImage();
    void renderRTImage();
    void blurImage(float* image);
    void colorizeToOffscreenPicture(const float* image, float brightness);
    void renderColumn(const float* spectrum, float* output, bool realtime, float floor, float ceiling);

    int getImageWidth() const { return m_iWidth; }
    int getImageHeight() const { return m_iHeight; }
    const float* getShownImage() const { return m_shown.get(); }
    const float* getNewImage() const { return m_new.get(); }
    const float* getOutputImage() const { return m_output.get(); }
    const float* getRTImage() const { return m_rt.get(); }
    float* getShownImage() { return m_shown.get(); }
    float getCrossFade() const { return m_fCrossFade; }

protected:
    bool doThreadWork() override;

private:
    struct AlignedFree {
        void operator()(float* p) const { ::operator delete[](p, std::align_val_t(16)); }
    };
    using Floats = std::unique_ptr<float[], AlignedFree>;
    static Floats makeFloats(size_t n);
    bool checkSetup(const tSetup& setup, int width, int height, const COMP::RealtimeAudioSpectrumAnalyzer* realtime) const;
    void crossFade();

    std::atomic<bool> m_bReady{false};
    std::atomic<bool> m_bActive{false};
    std::atomic<bool> m_bRealtimeLayer{true};
    std::atomic<bool> m_bIRDirty{false};
    std::atomic<bool> m_bThreadNamed{false};
    std::recursive_mutex m_displayMutex;
    std::recursive_mutex m_rtMutex;

    float m_fBinScale = 1.0f;
    int m_iFirstBin = 0;
    int m_iEndBin = 0;
    float m_fIRWeight = 0.3f;
    float m_fRTWeight = 0.5f;
    float m_fCrossFade = 1.0f;
    COMP::RealtimeAudioSpectrumAnalyzer* m_pRealtime = nullptr;
    IDisplaySampleSource* m_pSource = nullptr;
    COMP::SpectrumAnalyzer m_analyzer;

    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iSampleCapacity = 0;
    Floats m_samples;
    Floats m_rt, m_old, m_shown, m_new, m_output;
    Floats m_spectrum;
    Floats m_columnStore;  // width spectra of the long-term analysis
    std::vector<float*> m_columnSpectra;
    std::vector<float> m_accumulator, m_held, m_rowGains, m_binWeights;
    std::vector<int> m_binToRow;
    std::vector<std::pair<int, int>> m_gaps;
    PictureColumns<float> m_irColumns, m_rtColumns;
    std::pair<float, float> m_irRange{-120.0f, 0.0f};
    std::pair<float, float> m_rtRange{-120.0f, 0.0f};
    std::array<float, 3> m_colourGains{0.0f, 0.0f, 0.0f};
    int m_iColourMode = 1;
    std::array<float, 3> m_background{16.0f, 18.0f, 21.0f};
    float m_fBlurNeighbour = 0.0f;
    float m_fBlurEdge = 0.0f;
    float m_fBlurGain = 0.0f;
    std::pair<float, float> m_frequencyRange{20.0f, 10000.0f};
    float m_fFrequencyResolution = 50.0f;
};

}  // namespace ZT::EFK::GUI
