/*
 * Holds the equaliser's curve data as compile-time constants and has the compiler check their
 * shape; no code here runs while audio plays. The tables come first in the struct, then lists of
 * pointers that group them by a shared property, because a list can only name tables declared
 * above it. Small constexpr predicates walk those lists, and static asserts turn each broken
 * property into a build error. A new or edited table therefore has to keep three things in step:
 * its place in the lists, the total count, and its own length assert.
 */
#pragma once

#include <cstddef>
#include <iterator>

namespace ZT::DSP::CSL {

// The equaliser's voicing: 100 curve tables of 11 values, one per knot of
// FXParameter<11>::s_fNormValues (positions 0, 0.1 .. 0.9, 1). A table maps a knob position to a
// gain in dB, a frequency in Hz, a q, a shelf slope S, a bandwidth in octaves, or a factor by
// which one quantity of a band follows another knob of it (X_Y: factor on X indexed by Y).
// Suffix _G / _E: bank G / bank E; 44/48/96/192: the low-pass sample-rate families (on the HF and
// HMF q tables, 44 marks the curve used below 60000 Hz). Read only through cubic splines.
struct G_EQCurves {
    // Knob position times ten is the index: position 0.7 reads entry 7, 6.0 dB. The steps are
    // small around the middle (2 dB) and widest between 11 and 18 dB, so the knob is finest near
    // flat. The two HF gain tables hold the same values but are separate arrays, so an edit to one
    // bank leaves the other as it was.
    static constexpr double HF_Gain_Curve_G[] = {-20.5, -18.0, -11.0, -6.0, -2.0, 0.0, 2.0, 6.0, 11.0, 18.0, 20.5};
    static constexpr double HF_Gain_Curve_E[] = {-20.5, -18.0, -11.0, -6.0, -2.0, 0.0, 2.0, 6.0, 11.0, 18.0, 20.5};
    // The last two knots, 21000 and 21800 Hz, sit just under 22050 Hz, half of a 44100 Hz sample
    // rate. Raising them would put the band's frequency at or beyond that limit at this rate.
    static constexpr double HF_Freq_Curve_G[] = {1539.0, 1710.0, 2400.0, 3980.0, 5460.0, 6820.0, 9160.0, 13100.0, 17813.0, 21000.0, 21800.0};
    static constexpr double HF_Freq_Curve_E[] = {1539.0, 1710.0, 2400.0, 3980.0, 5460.0, 6820.0, 9160.0, 13100.0, 17813.0, 21000.0, 21800.0};
    // Bank G's bell gain. It shares its end points of 20 dB with HMF_Gain_Curve_E but climbs
    // faster on the way: at position 0.8 this table gives 11 dB and bank E's gives 9 dB.
    static constexpr double HMF_Gain_Curve_G[] = {-20.0, -17.5, -11.0, -6.0, -2.0, 0.0, 2.0, 6.0, 11.0, 17.5, 20.0};
    static constexpr double HMF_Freq_Curve_G[] = {692.48, 730.72, 1022.48, 1614.67, 2112.54, 2619.29, 3291.53, 4544.29, 5634.35, 6444.74, 6892.65};
    static constexpr double HMF_Freq_Curve_E[] = {692.48, 730.72, 1022.48, 1614.67, 2112.54, 2619.29, 3291.53, 4544.29, 5634.35, 6444.74, 6892.65};
    // Falls as the knob turns up, from 0.65 to 0.22, and the last two knots are equal, so the top
    // tenth of the travel starts and ends on the same value.
    static constexpr double HMF_Q_Curve_G[] = {0.65, 0.62, 0.58, 0.5, 0.45, 0.4, 0.37, 0.31, 0.26, 0.22, 0.22};
    static constexpr double HMF_Q_Curve_E[] = {0.65, 0.62, 0.58, 0.5, 0.45, 0.4, 0.37, 0.31, 0.26, 0.22, 0.22};
    static constexpr double LMF_Gain_Curve_G[] = {-21.5, -18.0, -11.0, -6.0, -2.0, 0.0, 2.0, 6.0, 11.0, 18.0, 21.5};
    // Overlaps the HMF range: this band reaches 2200 Hz, while HMF starts at 692.48 Hz. The values
    // rise strictly from knot to knot, which keeps a higher knob position at a higher frequency.
    static constexpr double LMF_Freq_Curve_G[] = {223.0, 239.0, 323.0, 494.0, 668.0, 809.0, 1050.0, 1479.0, 1841.0, 2083.0, 2200.0};
    static constexpr double LMF_Freq_Curve_E[] = {223.0, 239.0, 323.0, 494.0, 668.0, 809.0, 1050.0, 1479.0, 1841.0, 2083.0, 2200.0};
    static constexpr double LMF_Q_Curve_G[] = {0.65, 0.62, 0.58, 0.5, 0.45, 0.4, 0.37, 0.3, 0.25, 0.21, 0.2};
    static constexpr double LMF_Q_Curve_E[] = {0.65, 0.62, 0.58, 0.5, 0.45, 0.4, 0.37, 0.3, 0.25, 0.21, 0.2};
    // The narrowest range of the four main gain tables, 19.5 dB either way against 20, 20.5 and
    // 21.5 for HMF, HF and LMF.
    static constexpr double LF_Gain_Curve_G[] = {-19.5, -16.0, -10.0, -5.3, -2.0, 0.0, 2.0, 5.3, 10.0, 16.0, 19.5};
    static constexpr double LF_Gain_Curve_E[] = {-19.5, -16.0, -10.0, -5.3, -2.0, 0.0, 2.0, 5.3, 10.0, 16.0, 19.5};
    static constexpr double LF_Freq_Curve_G[] = {40.43, 44.64, 63.44, 101.36, 140.21, 183.73, 245.15, 351.55, 513.3, 614.68, 697.34};
    static constexpr double LF_Freq_Curve_E[] = {40.43, 44.64, 63.44, 101.36, 140.21, 183.73, 245.15, 351.55, 513.3, 614.68, 697.34};
    // A parabola over the gain knob position n: m + (1 - m) * (2n - 1)^2 with m = 0.5417 at the
    // middle. At n = 0.7 this is 0.5417 + 0.4583 * 0.16 = 0.615028, entry 7. Every even table here
    // follows this formula with its own m, except HMF_Q_G in both banks and LMF_Q_G in bank G,
    // which have a flat middle.
    static constexpr double HF_Q_G_Curve_G[] = {1.0, 0.835012, 0.706688, 0.615028, 0.560032, 0.5417, 0.560032, 0.615028, 0.706688, 0.835012, 1.0};
    static constexpr double HF_Q_G_Curve_E[] = {1.0, 0.835012, 0.706688, 0.615028, 0.560032, 0.5417, 0.560032, 0.615028, 0.706688, 0.835012, 1.0};
    // Rises by 0.03334 per knot up to the middle and then stays at 1.1667, so the upper half of
    // the frequency knob leaves the q correction alone.
    static constexpr double HF_Q_F_Curve_G[] = {1.0, 1.03334, 1.06668, 1.10002, 1.13336, 1.1667, 1.1667, 1.1667, 1.1667, 1.1667, 1.1667};
    static constexpr double HF_Q_F_Curve_E[] = {1.0, 1.03334, 1.06668, 1.10002, 1.13336, 1.1667, 1.1667, 1.1667, 1.1667, 1.1667, 1.1667};
    // Equals 1 up to position 0.7 and then drops steeply. Read beside the HF frequency table, the
    // drop starts at the 17813 Hz knot (0.9), reaches 0.55 at 21000 Hz and 0.0001 at 21800 Hz. The
    // last value is tiny but not zero, so a positive q multiplied by it stays positive.
    static constexpr double HF_Q_F_Curve_44_G[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.9, 0.55, 0.0001};
    static constexpr double HF_Q_F_Curve_44_E[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.9, 0.55, 0.0001};
    // Two straight lines that meet at the middle knot: up by 0.03 per knot to 1.15, then down by
    // 0.03038 per knot to 0.9981. The other factor tables indexed by a frequency or q knob are
    // built the same way, each with its own end and middle values, apart from the HF_Q_F tables.
    static constexpr double HF_G_F_Curve_G[] = {1.0, 1.03, 1.06, 1.09, 1.12, 1.15, 1.11962, 1.08924, 1.05886, 1.02848, 0.9981};
    static constexpr double HF_G_F_Curve_E[] = {1.0, 1.03, 1.06, 1.09, 1.12, 1.15, 1.11962, 1.08924, 1.05886, 1.02848, 0.9981};
    // The correction is slight, at most about 2 percent downwards at the middle knot, and it
    // vanishes at full cut and full boost.
    static constexpr double HF_F_G_Curve_G[] = {1.0, 0.992476, 0.986624, 0.982444, 0.979936, 0.9791, 0.979936, 0.982444, 0.986624, 0.992476, 1.0};
    static constexpr double HF_F_G_Curve_E[] = {1.0, 0.992476, 0.986624, 0.982444, 0.979936, 0.9791, 0.979936, 0.982444, 0.986624, 0.992476, 1.0};
    // The HF gain curve scaled to 20 dB at the ends: entry 9 is 18 * 20 / 20.5 = 17.561. The
    // scaled copies are written out as numbers, so a change to HF_Gain_Curve_G does not reach
    // them.
    static constexpr double HShelf1_Gain_Curve_G[] = {-20.0, -17.561, -10.7317, -5.85366, -1.95122, 0.0, 1.95122, 5.85366, 10.7317, 17.561, 20.0};
    static constexpr double HShelf1_Gain_Curve_E[] = {-20.0, -17.561, -10.7317, -5.85366, -1.95122, 0.0, 1.95122, 5.85366, 10.7317, 17.561, 20.0};
    // The two banks differ here: bank E's shelf sits at roughly half the frequency of bank G's,
    // for example 1830 Hz against 3600 Hz at the middle knot.
    static constexpr double HShelf1_Freq_Curve_G[] = {950.0, 1050.0, 1450.0, 2350.0, 3000.0, 3600.0, 4400.0, 5900.0, 7200.0, 8200.0, 8800.0};
    static constexpr double HShelf1_Freq_Curve_E[] = {490.0, 550.0, 740.0, 1180.0, 1520.0, 1830.0, 2270.0, 3000.0, 3750.0, 4300.0, 4500.0};
    // The HF gain curve scaled to 2.9 dB with its sign turned round: where HShelf1 boosts by 20 dB
    // this shelf cuts by 2.9 dB, and the other way about. Only bank G has tables for this second
    // shelf.
    static constexpr double HShelf2_Gain_Curve_G[] = {2.9, 2.54634, 1.5561, 0.84878, 0.282927, 0.0, -0.282927, -0.84878, -1.5561, -2.54634, -2.9};
    // Geometric in two halves, 200 to 760 Hz and 760 to 1900 Hz. In the lower half each knot is
    // the one before times 3.8^(1/5), about 1.306, so 200 becomes 261.208; in the upper half the
    // ratio is 2.5^(1/5), about 1.201.
    static constexpr double HShelf2_Freq_Curve_G[] = {200.0, 261.208, 341.148, 445.554, 581.911, 760.0, 912.855, 1096.45, 1316.98, 1581.85, 1900.0};
    static constexpr double HShelf1_F_G_Curve_G[] = {1.0, 0.849988, 0.733312, 0.649972, 0.599968, 0.5833, 0.599968, 0.649972, 0.733312, 0.849988, 1.0};
    static constexpr double HShelf1_F_G_Curve_E[] = {1.0, 0.866224, 0.762176, 0.687856, 0.643264, 0.6284, 0.643264, 0.687856, 0.762176, 0.866224, 1.0};
    // Gentler than bank G between the middle and the ends, yet it closes on the same 20 dB, so the
    // climb from 9 to 16.8 dB over one knot is the steepest part.
    static constexpr double HMF_Gain_Curve_E[] = {-20.0, -16.8, -9.0, -4.5, -1.8, 0.0, 1.8, 4.5, 9.0, 16.8, 20.0};
    // Lower than the ordinary HMF q table at every knot, 0.24 against 0.4 at the middle, so
    // crossing the 60000 Hz sample-rate limit changes the q for the same knob position.
    static constexpr double HMF_Q_Curve_44_G[] = {0.42, 0.384, 0.348, 0.312, 0.276, 0.24, 0.212, 0.184, 0.156, 0.128, 0.1};
    static constexpr double HMF_Q_Curve_44_E[] = {0.42, 0.384, 0.348, 0.312, 0.276, 0.24, 0.212, 0.184, 0.156, 0.128, 0.1};
    // Flat at 0.5846 from position 0.3 to 0.7, so moderate cuts and boosts share one correction;
    // only beyond that does the factor climb back to 1 at the ends.
    static constexpr double HMF_Q_G_Curve_G[] = {1.0, 0.8615, 0.6615, 0.5846, 0.5846, 0.5846, 0.5846, 0.5846, 0.6615, 0.8615, 1.0};
    // Goes the opposite way to bank G: the factor is above 1 for small gains, up to 1.1538, where
    // bank G's falls to 0.5846. Swapping the two tables would therefore reverse the correction,
    // not just weaken it.
    static constexpr double HMF_Q_G_Curve_E[] = {1.0, 1.0462, 1.1385, 1.1538, 1.1538, 1.1538, 1.1538, 1.1538, 1.1385, 1.0462, 1.0};
    static constexpr double HMF_G_F_Curve_G[] = {1.0, 1.0033, 1.0066, 1.0099, 1.0132, 1.0165, 1.01822, 1.01994, 1.02166, 1.02338, 1.0251};
    static constexpr double HMF_G_F_Curve_E[] = {1.0, 1.0033, 1.0066, 1.0099, 1.0132, 1.0165, 1.01822, 1.01994, 1.02166, 1.02338, 1.0251};
    static constexpr double HMF_G_Q_Curve_G[] = {1.0, 0.9989, 0.9978, 0.9967, 0.9956, 0.9945, 1.00152, 1.00854, 1.01556, 1.02258, 1.0296};
    static constexpr double HMF_G_Q_Curve_E[] = {1.0, 0.9989, 0.9978, 0.9967, 0.9956, 0.9945, 1.00152, 1.00854, 1.01556, 1.02258, 1.0296};
    static constexpr double HMF_F_G_Curve_G[] = {1.0, 0.981172, 0.966528, 0.956068, 0.949792, 0.9477, 0.949792, 0.956068, 0.966528, 0.981172, 1.0};
    static constexpr double HMF_F_G_Curve_E[] = {1.0, 0.996328, 0.993472, 0.991432, 0.990208, 0.9898, 0.990208, 0.991432, 0.993472, 0.996328, 1.0};
    // Matches bank G at 18 and 21.5 dB and at zero, and is lower in between: 9.2 dB against 11 dB
    // at position 0.8.
    static constexpr double LMF_Gain_Curve_E[] = {-21.5, -18.0, -9.2, -5.0, -1.8, 0.0, 1.8, 5.0, 9.2, 18.0, 21.5};
    static constexpr double LMF_Q_G_Curve_G[] = {1.0, 0.8615, 0.6615, 0.5846, 0.5846, 0.5846, 0.5846, 0.5846, 0.6615, 0.8615, 1.0};
    static constexpr double LMF_Q_G_Curve_E[] = {1.0, 1.02768, 1.04922, 1.0646, 1.07382, 1.0769, 1.07382, 1.0646, 1.04922, 1.02768, 1.0};
    static constexpr double LMF_G_F_Curve_G[] = {1.0, 0.98928, 0.97856, 0.96784, 0.95712, 0.9464, 0.9478, 0.9492, 0.9506, 0.952, 0.9534};
    static constexpr double LMF_G_F_Curve_E[] = {1.0, 0.98928, 0.97856, 0.96784, 0.95712, 0.9464, 0.9478, 0.9492, 0.9506, 0.952, 0.9534};
    static constexpr double LMF_G_Q_Curve_G[] = {1.0, 0.9971, 0.9942, 0.9913, 0.9884, 0.9855, 0.99194, 0.99838, 1.00482, 1.01126, 1.0177};
    static constexpr double LMF_G_Q_Curve_E[] = {1.0, 0.9971, 0.9942, 0.9913, 0.9884, 0.9855, 0.99194, 0.99838, 1.00482, 1.01126, 1.0177};
    static constexpr double LMF_F_G_Curve_G[] = {1.0, 0.9739, 0.9536, 0.9391, 0.9304, 0.9275, 0.9304, 0.9391, 0.9536, 0.9739, 1.0};
    static constexpr double LMF_F_G_Curve_E[] = {1.0, 0.988588, 0.979712, 0.973372, 0.969568, 0.9683, 0.969568, 0.973372, 0.979712, 0.988588, 1.0};
    static constexpr double LF_Q_G_Curve_G[] = {1.0, 0.866656, 0.762944, 0.688864, 0.644416, 0.6296, 0.644416, 0.688864, 0.762944, 0.866656, 1.0};
    static constexpr double LF_Q_G_Curve_E[] = {1.0, 0.856684, 0.745216, 0.665596, 0.617824, 0.6019, 0.617824, 0.665596, 0.745216, 0.856684, 1.0};
    static constexpr double LF_G_F_Curve_G[] = {1.0, 0.9913, 0.9826, 0.9739, 0.9652, 0.9565, 0.95906, 0.96162, 0.96418, 0.96674, 0.9693};
    static constexpr double LF_G_F_Curve_E[] = {1.0, 0.9913, 0.9826, 0.9739, 0.9652, 0.9565, 0.95906, 0.96162, 0.96418, 0.96674, 0.9693};
    // The strongest frequency correction that lowers the value in the LF and mid bands: at a flat
    // gain knob the factor is 0.6955, so the 183.73 Hz middle knot becomes about 127.8 Hz.
    static constexpr double LF_F_G_Curve_G[] = {1.0, 0.89038, 0.80512, 0.74422, 0.70768, 0.6955, 0.70768, 0.74422, 0.80512, 0.89038, 1.0};
    static constexpr double LF_F_G_Curve_E[] = {1.0, 0.89038, 0.80512, 0.74422, 0.70768, 0.6955, 0.70768, 0.74422, 0.80512, 0.89038, 1.0};
    static constexpr double LShelf1_Gain_Curve_G[] = {-20.0, -17.561, -10.7317, -5.85366, -1.95122, 0.0, 1.95122, 5.85366, 10.7317, 17.561, 20.0};
    static constexpr double LShelf1_Gain_Curve_E[] = {-20.0, -17.561, -10.7317, -5.85366, -1.95122, 0.0, 1.95122, 5.85366, 10.7317, 17.561, 20.0};
    // Geometric in two halves like HShelf2's frequencies, with 290 Hz at the middle knot; bank E's
    // table is built the same way around 312 Hz.
    static constexpr double LShelf1_Freq_Curve_G[] = {90.0, 113.73, 143.716, 181.608, 229.492, 290.0, 353.458, 430.801, 525.068, 639.964, 780.0};
    static constexpr double LShelf1_Freq_Curve_E[] = {98.0, 123.541, 155.739, 196.328, 247.496, 312.0, 401.423, 516.476, 664.504, 854.959, 1100.0};
    // Turned round in sign against LShelf1, like HShelf2 against HShelf1: entry 9 is -18 * 2.2 /
    // 20.5 = -1.93171. LShelf3 below keeps LShelf1's sign.
    static constexpr double LShelf2_Gain_Curve_G[] = {2.2, 1.93171, 1.18049, 0.643902, 0.214634, 0.0, -0.214634, -0.643902, -1.18049, -1.93171, -2.2};
    static constexpr double LShelf2_Freq_Curve_G[] = {750.0, 861.524, 989.631, 1136.79, 1305.83, 1500.0, 1723.05, 1979.26, 2273.57, 2611.65, 3000.0};
    static constexpr double LShelf3_Gain_Curve_G[] = {-2.4, -2.10732, -1.2878, -0.702439, -0.234146, 0.0, 0.234146, 0.702439, 1.2878, 2.10732, 2.4};
    static constexpr double LShelf3_Freq_Curve_G[] = {30.0, 35.3345, 41.6175, 49.0178, 57.734, 68.0, 84.3749, 104.693, 129.904, 161.185, 200.0};
    // Above 1, so at small gains the shelf frequency is raised, unlike the F_G tables of the other
    // bands, which lower it.
    static constexpr double LShelf1_F_G_Curve_G[] = {1.0, 1.10552, 1.18758, 1.2462, 1.28138, 1.2931, 1.28138, 1.2462, 1.18758, 1.10552, 1.0};
    static constexpr double LShelf1_F_G_Curve_E[] = {1.0, 1.06692, 1.11898, 1.15616, 1.17846, 1.1859, 1.17846, 1.15616, 1.11898, 1.06692, 1.0};
    // The four LShelf G_F tables are 1 at the middle knot, not at the first one. That is why they
    // are absent from s_aUnitStartTables.
    static constexpr double LShelf1_G_F_Curve_G[] = {0.895, 0.916, 0.937, 0.958, 0.979, 1.0, 1.008, 1.016, 1.024, 1.032, 1.04};
    static constexpr double LShelf1_G_F_Curve_E[] = {0.8066, 0.84528, 0.88396, 0.92264, 0.96132, 1.0, 1.00994, 1.01988, 1.02982, 1.03976, 1.0497};
    static constexpr double LShelf2_G_F_Curve_G[] = {0.3636, 0.49088, 0.61816, 0.74544, 0.87272, 1.0, 1.1091, 1.2182, 1.3273, 1.4364, 1.5455};
    static constexpr double LShelf3_G_F_Curve_G[] = {0.125, 0.3, 0.475, 0.65, 0.825, 1.0, 0.98334, 0.96668, 0.95002, 0.93336, 0.9167};
    static constexpr double HP_Freq_Curve[] = {14.5, 16.0, 23.0, 38.0, 57.0, 74.0, 100.0, 162.0, 280.0, 380.0, 460.0};
    static constexpr double HP_Q_Curve[] = {1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.48, 1.46, 1.44, 1.42, 1.4};
    // The low-pass gain tables are not symmetrical and do not cross zero at the middle knot, so
    // they belong in none of the property lists. This one runs from -1.1 to -35 dB as the knob
    // goes up, while its frequency table falls from 20000 to 7700 Hz.
    static constexpr double LP1_Gain_Curve_44[] = {-1.1, -1.3, -2.0, -6.0, -9.0, -12.0, -15.0, -18.0, -27.0, -34.0, -35.0};
    static constexpr double LP1_Freq_Curve_44[] = {20000.0, 18623.0, 17340.8, 16146.9, 15035.2, 14000.0, 12422.3, 11022.3, 9780.15, 8677.97, 7700.0};
    static constexpr double LP1_Q_Curve_44[] = {0.17, 0.286, 0.402, 0.518, 0.634, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0};
    static constexpr double LP2_Gain_Curve_44[] = {0.0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.6, 4.2, 4.8, 5.4, 6.0};
    // Stays at 19000 Hz over the lower half of the knob and only then falls, so up to the middle
    // LP1's frequency moves alone.
    static constexpr double LP2_Freq_Curve_44[] = {19000.0, 19000.0, 19000.0, 19000.0, 19000.0, 19000.0, 18241.9, 17514.0, 16815.1, 16144.2, 15500.0};
    static constexpr double LP2_Q_Curve_44[] = {0.38, 0.37, 0.36, 0.35, 0.34, 0.33, 0.344, 0.358, 0.372, 0.386, 0.4};
    static constexpr double LP1_Gain_Curve_48[] = {-1.1, -3.48, -5.86, -8.24, -10.62, -13.0, -18.2, -23.4, -28.6, -33.8, -39.0};
    static constexpr double LP1_Freq_Curve_48[] = {20000.0, 18675.9, 17439.5, 16284.9, 15206.8, 14200.0, 12844.9, 11619.1, 10510.3, 9507.28, 8600.0};
    static constexpr double LP1_Q_Curve_48[] = {0.4, 0.47, 0.54, 0.61, 0.68, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0};
    static constexpr double LP2_Gain_Curve_48[] = {0.0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.9, 4.8, 5.7, 6.6, 7.5};
    static constexpr double LP2_Freq_Curve_48[] = {19000.0, 19000.0, 19000.0, 19000.0, 19000.0, 19000.0, 18795.7, 18593.5, 18393.5, 18195.7, 18000.0};
    static constexpr double LP2_Q_Curve_48[] = {0.38, 0.38, 0.38, 0.38, 0.38, 0.38, 0.38, 0.38, 0.38, 0.38, 0.38};
    // Positive, unlike the 44 and 48 families' negative LP1 gains, and stepped: several
    // neighbouring knots are equal. The 96 and 192 families have no LP2 gain table; there LP2 is
    // given by frequency and q only.
    static constexpr double LP1_Gain_Curve_96[] = {16.0, 18.0, 18.0, 26.0, 26.0, 28.0, 28.0, 30.0, 30.0, 30.0, 30.0};
    // Constant, as LP1's frequency does not depend on the knob in this family. The knob's sweep
    // lies in LP2_Freq_Curve_96, from 31000 down to 3300 Hz.
    static constexpr double LP1_Freq_Curve_96[] = {38600.0, 38600.0, 38600.0, 38600.0, 38600.0, 38600.0, 38600.0, 38600.0, 38600.0, 38600.0, 38600.0};
    static constexpr double LP1_Q_Curve_96[] = {1.05, 0.98, 0.91, 0.84, 0.77, 0.7, 0.71, 0.72, 0.73, 0.74, 0.75};
    static constexpr double LP2_Freq_Curve_96[] = {31000.0, 29000.0, 25200.0, 19400.0, 15500.0, 12300.0, 10500.0, 8100.0, 4800.0, 3450.0, 3300.0};
    static constexpr double LP2_Q_Curve_96[] = {0.9, 1.09, 1.28, 1.47, 1.66, 1.85, 1.87, 1.89, 1.91, 1.93, 1.95};
    // All three LP1 tables of the 192 family are constant. They keep the full 11 values so that
    // they have the same shape as the other tables and pass the same length check.
    static constexpr double LP1_Gain_Curve_192[] = {26.0, 26.0, 26.0, 26.0, 26.0, 26.0, 26.0, 26.0, 26.0, 26.0, 26.0};
    static constexpr double LP1_Freq_Curve_192[] = {75000.0, 75000.0, 75000.0, 75000.0, 75000.0, 75000.0, 75000.0, 75000.0, 75000.0, 75000.0, 75000.0};
    static constexpr double LP1_Q_Curve_192[] = {0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7};
    // The same values as LP2_Freq_Curve_96, held as a separate array; a change meant for both
    // families has to be made twice. The q tables of the two families do differ.
    static constexpr double LP2_Freq_Curve_192[] = {31000.0, 29000.0, 25200.0, 19400.0, 15500.0, 12300.0, 10500.0, 8100.0, 4800.0, 3450.0, 3300.0};
    static constexpr double LP2_Q_Curve_192[] = {1.7, 1.74, 1.78, 1.82, 1.86, 1.9, 1.91, 1.92, 1.93, 1.94, 1.95};

    // An entry is only a pointer to the first value, so the length of a table is lost here; that
    // is why the length is asserted on each array by name further down.
    static constexpr const double* s_aAllTables[] = {
        HF_Gain_Curve_G,
        HF_Gain_Curve_E,
        HF_Freq_Curve_G,
        HF_Freq_Curve_E,
        HMF_Gain_Curve_G,
        HMF_Freq_Curve_G,
        HMF_Freq_Curve_E,
        HMF_Q_Curve_G,
        HMF_Q_Curve_E,
        LMF_Gain_Curve_G,
        LMF_Freq_Curve_G,
        LMF_Freq_Curve_E,
        LMF_Q_Curve_G,
        LMF_Q_Curve_E,
        LF_Gain_Curve_G,
        LF_Gain_Curve_E,
        LF_Freq_Curve_G,
        LF_Freq_Curve_E,
        HF_Q_G_Curve_G,
        HF_Q_G_Curve_E,
        HF_Q_F_Curve_G,
        HF_Q_F_Curve_E,
        HF_Q_F_Curve_44_G,
        HF_Q_F_Curve_44_E,
        HF_G_F_Curve_G,
        HF_G_F_Curve_E,
        HF_F_G_Curve_G,
        HF_F_G_Curve_E,
        HShelf1_Gain_Curve_G,
        HShelf1_Gain_Curve_E,
        HShelf1_Freq_Curve_G,
        HShelf1_Freq_Curve_E,
        HShelf2_Gain_Curve_G,
        HShelf2_Freq_Curve_G,
        HShelf1_F_G_Curve_G,
        HShelf1_F_G_Curve_E,
        HMF_Gain_Curve_E,
        HMF_Q_Curve_44_G,
        HMF_Q_Curve_44_E,
        HMF_Q_G_Curve_G,
        HMF_Q_G_Curve_E,
        HMF_G_F_Curve_G,
        HMF_G_F_Curve_E,
        HMF_G_Q_Curve_G,
        HMF_G_Q_Curve_E,
        HMF_F_G_Curve_G,
        HMF_F_G_Curve_E,
        LMF_Gain_Curve_E,
        LMF_Q_G_Curve_G,
        LMF_Q_G_Curve_E,
        LMF_G_F_Curve_G,
        LMF_G_F_Curve_E,
        LMF_G_Q_Curve_G,
        LMF_G_Q_Curve_E,
        LMF_F_G_Curve_G,
        LMF_F_G_Curve_E,
        LF_Q_G_Curve_G,
        LF_Q_G_Curve_E,
        LF_G_F_Curve_G,
        LF_G_F_Curve_E,
        LF_F_G_Curve_G,
        LF_F_G_Curve_E,
        LShelf1_Gain_Curve_G,
        LShelf1_Gain_Curve_E,
        LShelf1_Freq_Curve_G,
        LShelf1_Freq_Curve_E,
        LShelf2_Gain_Curve_G,
        LShelf2_Freq_Curve_G,
        LShelf3_Gain_Curve_G,
        LShelf3_Freq_Curve_G,
        LShelf1_F_G_Curve_G,
        LShelf1_F_G_Curve_E,
        LShelf1_G_F_Curve_G,
        LShelf1_G_F_Curve_E,
        LShelf2_G_F_Curve_G,
        LShelf3_G_F_Curve_G,
        HP_Freq_Curve,
        HP_Q_Curve,
        LP1_Gain_Curve_44,
        LP1_Freq_Curve_44,
        LP1_Q_Curve_44,
        LP2_Gain_Curve_44,
        LP2_Freq_Curve_44,
        LP2_Q_Curve_44,
        LP1_Gain_Curve_48,
        LP1_Freq_Curve_48,
        LP1_Q_Curve_48,
        LP2_Gain_Curve_48,
        LP2_Freq_Curve_48,
        LP2_Q_Curve_48,
        LP1_Gain_Curve_96,
        LP1_Freq_Curve_96,
        LP1_Q_Curve_96,
        LP2_Freq_Curve_96,
        LP2_Q_Curve_96,
        LP1_Gain_Curve_192,
        LP1_Freq_Curve_192,
        LP1_Q_Curve_192,
        LP2_Freq_Curve_192,
        LP2_Q_Curve_192};
    // Bell and shelf gain tables, including the ones with the sign turned round, since oddness
    // does not depend on which side is positive. A table with a non-zero middle value would tint
    // the sound with the gain knob centred.
    static constexpr const double* s_aOddTables[] = {
        HF_Gain_Curve_G,
        HF_Gain_Curve_E,
        HMF_Gain_Curve_G,
        LMF_Gain_Curve_G,
        LF_Gain_Curve_G,
        LF_Gain_Curve_E,
        HShelf1_Gain_Curve_G,
        HShelf1_Gain_Curve_E,
        HShelf2_Gain_Curve_G,
        HMF_Gain_Curve_E,
        LMF_Gain_Curve_E,
        LShelf1_Gain_Curve_G,
        LShelf1_Gain_Curve_E,
        LShelf2_Gain_Curve_G,
        LShelf3_Gain_Curve_G};
    // The tables indexed by a gain knob, on q or on frequency. Being even, they depend only on how
    // far the knob is from the middle, not on its direction.
    static constexpr const double* s_aEvenTables[] = {
        HF_Q_G_Curve_G,
        HF_Q_G_Curve_E,
        HF_F_G_Curve_G,
        HF_F_G_Curve_E,
        HShelf1_F_G_Curve_G,
        HShelf1_F_G_Curve_E,
        HMF_Q_G_Curve_G,
        HMF_Q_G_Curve_E,
        HMF_F_G_Curve_G,
        HMF_F_G_Curve_E,
        LMF_Q_G_Curve_G,
        LMF_Q_G_Curve_E,
        LMF_F_G_Curve_G,
        LMF_F_G_Curve_E,
        LF_Q_G_Curve_G,
        LF_Q_G_Curve_E,
        LF_F_G_Curve_G,
        LF_F_G_Curve_E,
        LShelf1_F_G_Curve_G,
        LShelf1_F_G_Curve_E};
    // Factor tables that are exactly 1 at knob position 0, where the corrected quantity keeps its
    // base value. For those that are also in s_aEvenTables the same then holds at position 1.
    static constexpr const double* s_aUnitStartTables[] = {
        HF_Q_G_Curve_G,
        HF_Q_G_Curve_E,
        HF_Q_F_Curve_G,
        HF_Q_F_Curve_E,
        HF_Q_F_Curve_44_G,
        HF_Q_F_Curve_44_E,
        HF_G_F_Curve_G,
        HF_G_F_Curve_E,
        HF_F_G_Curve_G,
        HF_F_G_Curve_E,
        HShelf1_F_G_Curve_G,
        HShelf1_F_G_Curve_E,
        HMF_Q_G_Curve_G,
        HMF_Q_G_Curve_E,
        HMF_G_F_Curve_G,
        HMF_G_F_Curve_E,
        HMF_G_Q_Curve_G,
        HMF_G_Q_Curve_E,
        HMF_F_G_Curve_G,
        HMF_F_G_Curve_E,
        LMF_Q_G_Curve_G,
        LMF_Q_G_Curve_E,
        LMF_G_F_Curve_G,
        LMF_G_F_Curve_E,
        LMF_G_Q_Curve_G,
        LMF_G_Q_Curve_E,
        LMF_F_G_Curve_G,
        LMF_F_G_Curve_E,
        LF_Q_G_Curve_G,
        LF_Q_G_Curve_E,
        LF_G_F_Curve_G,
        LF_G_F_Curve_E,
        LF_F_G_Curve_G,
        LF_F_G_Curve_E,
        LShelf1_F_G_Curve_G,
        LShelf1_F_G_Curve_E};
};

namespace DETAIL {

// Expects at least 11 values behind t; it cannot check this itself. The comparison is exact, with
// no tolerance: negating a double loses nothing, so mirrored entries pass when both are written
// with the same digits. For HF_Gain_Curve_G and k = 1, t[9] = 18.0 is compared with -(-18.0).
constexpr bool isOdd(const double* t) {
    for (int k = 0; k < 11; ++k)
        if (t[10 - k] != -t[k]) return false;
    // Spells out the flat middle. The loop already demands it at k = 5, where t[5] is compared
    // with its own negative and only zero passes.
    return t[5] == 0.0;
}
// Same walk as isOdd without the sign change. The middle entry is compared with itself, so its
// value is free; each other pair is compared twice, which costs only compile time.
constexpr bool isEven(const double* t) {
    for (int k = 0; k < 11; ++k)
        if (t[10 - k] != t[k]) return false;
    return true;
}
// M is deduced from the list, so adding a table to a list needs no change here. The predicate is a
// plain function pointer, which takes both the named functions and a lambda without captures.
template <std::size_t M>
constexpr bool all(const double* const (&ts)[M], bool (*pred)(const double*)) {
    for (const double* t : ts)
        if (!pred(t)) return false;
    return true;
}

} // namespace DETAIL

// Counts entries, not different tables. A new table needs its own entry and a higher number here.
static_assert(std::size(G_EQCurves::s_aAllTables) == 100, "the equaliser has 100 curve tables");
// Gain tables are odd about the middle knot, so every band is flat with its gain knob at 0.5.
static_assert(DETAIL::all(G_EQCurves::s_aOddTables, DETAIL::isOdd));
// Factors indexed by a gain knob are even, so a cut and a boost get the same correction.
static_assert(DETAIL::all(G_EQCurves::s_aEvenTables, DETAIL::isEven));
// Reads only the first value of each table, so it says nothing about the rest of the curve or its
// length. Exact equality is right because 1.0 is exactly representable.
static_assert(DETAIL::all(G_EQCurves::s_aUnitStartTables, [](const double* t) { return t[0] == 1.0; }));
// The arrays take their size from their initialisers, so a forgotten or doubled value would
// quietly change the length and shift the later knots. From here on each table is checked by name,
// where its array type and so its size are still known.
static_assert(std::size(G_EQCurves::HF_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HF_Gain_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HF_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HF_Freq_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_Freq_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_Q_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_Q_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_Freq_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_Q_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_Q_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LF_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LF_Gain_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LF_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LF_Freq_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HF_Q_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HF_Q_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HF_Q_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HF_Q_F_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HF_Q_F_Curve_44_G) == 11);
static_assert(std::size(G_EQCurves::HF_Q_F_Curve_44_E) == 11);
static_assert(std::size(G_EQCurves::HF_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HF_G_F_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HF_F_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HF_F_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HShelf1_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HShelf1_Gain_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HShelf1_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HShelf1_Freq_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HShelf2_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HShelf2_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HShelf1_F_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HShelf1_F_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_Gain_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_Q_Curve_44_G) == 11);
static_assert(std::size(G_EQCurves::HMF_Q_Curve_44_E) == 11);
static_assert(std::size(G_EQCurves::HMF_Q_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_Q_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_G_F_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_G_Q_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_G_Q_Curve_E) == 11);
static_assert(std::size(G_EQCurves::HMF_F_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HMF_F_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_Gain_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_Q_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_Q_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_G_F_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_G_Q_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_G_Q_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LMF_F_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LMF_F_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LF_Q_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LF_Q_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LF_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LF_G_F_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LF_F_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LF_F_G_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LShelf1_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf1_Gain_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LShelf1_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf1_Freq_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LShelf2_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf2_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf3_Gain_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf3_Freq_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf1_F_G_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf1_F_G_Curve_E) == 11);
// Nothing above reads the values of this table, as it is in no property list; its length is the
// only thing checked. The same is true of the frequency, q and low-pass tables.
static_assert(std::size(G_EQCurves::LShelf1_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf1_G_F_Curve_E) == 11);
static_assert(std::size(G_EQCurves::LShelf2_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::LShelf3_G_F_Curve_G) == 11);
static_assert(std::size(G_EQCurves::HP_Freq_Curve) == 11);
static_assert(std::size(G_EQCurves::HP_Q_Curve) == 11);
static_assert(std::size(G_EQCurves::LP1_Gain_Curve_44) == 11);
static_assert(std::size(G_EQCurves::LP1_Freq_Curve_44) == 11);
static_assert(std::size(G_EQCurves::LP1_Q_Curve_44) == 11);
static_assert(std::size(G_EQCurves::LP2_Gain_Curve_44) == 11);
static_assert(std::size(G_EQCurves::LP2_Freq_Curve_44) == 11);
static_assert(std::size(G_EQCurves::LP2_Q_Curve_44) == 11);
static_assert(std::size(G_EQCurves::LP1_Gain_Curve_48) == 11);
static_assert(std::size(G_EQCurves::LP1_Freq_Curve_48) == 11);
static_assert(std::size(G_EQCurves::LP1_Q_Curve_48) == 11);
static_assert(std::size(G_EQCurves::LP2_Gain_Curve_48) == 11);
static_assert(std::size(G_EQCurves::LP2_Freq_Curve_48) == 11);
static_assert(std::size(G_EQCurves::LP2_Q_Curve_48) == 11);
static_assert(std::size(G_EQCurves::LP1_Gain_Curve_96) == 11);
static_assert(std::size(G_EQCurves::LP1_Freq_Curve_96) == 11);
static_assert(std::size(G_EQCurves::LP1_Q_Curve_96) == 11);
static_assert(std::size(G_EQCurves::LP2_Freq_Curve_96) == 11);
static_assert(std::size(G_EQCurves::LP2_Q_Curve_96) == 11);
static_assert(std::size(G_EQCurves::LP1_Gain_Curve_192) == 11);
static_assert(std::size(G_EQCurves::LP1_Freq_Curve_192) == 11);
static_assert(std::size(G_EQCurves::LP1_Q_Curve_192) == 11);
static_assert(std::size(G_EQCurves::LP2_Freq_Curve_192) == 11);
// Closes the length checks in the order of s_aAllTables; keeping the two in the same order makes a
// left-out table easy to spot.
static_assert(std::size(G_EQCurves::LP2_Q_Curve_192) == 11);

} // namespace ZT::DSP::CSL
