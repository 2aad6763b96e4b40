// The processing run of one burst: method fall-back, geometry, spectra,
// the two passes over the frequencies, parameters and checks.
#include <algorithm>
#include <cmath>

#include "swell_state.h"

namespace swell {

namespace {
// Carries one burst from its raw channel series to directional spectra and wave parameters, all
// held as members of SwellState. RunWaveAnalysis first settles the method and builds the channel
// list, then goes over the frequencies twice so that the current can shift the wave numbers, and
// last derives and checks the parameters. The steps hand over through shared state, so their order
// matters: the geometry step overwrites the time series with transforms, and the surface channel
// must be filled or dropped before the direction tables are built. Non-finite results become
// kNoData and set kErrParameter.
constexpr double kPi = 3.14159265358979323846;

void NoDataIfNotFinite(float* v, int count, uint32_t& code)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(v[i])) {
            v[i] = kNoData;
            code |= kErrParameter;
        }
}
}  // namespace

// Drops the surface-tracking channel (it sits just before pressure).
static void RemoveSurfaceChannel(SwellState& s)
{
    // The geometry code adds pressure last and a surface channel just ahead of it. With a single
    // channel sc is -1 and there is nothing to drop.
    const int sc = s.nChannels - 2;
    if (sc < 0 || s.chType[sc] != kChanSurface) return;
    const int p = s.nChannels - 1;
    // Pressure moves down into the freed slot with its type, position and transform, so it stays
    // the last channel. Tables per channel such as chProj need no shift, because
    // PrepareDirectionTables runs after this.
    s.chType[sc] = s.chType[p];
    s.chSeries[sc] = s.chSeries[p];
    for (int k = 0; k < 3; ++k) s.dirCos[sc][k] = s.dirCos[p][k];
    s.px[sc] = s.px[p];
    s.py[sc] = s.py[p];
    s.pz[sc] = s.pz[p];
    for (int q = 0; q < kRowLen; ++q) {
        s.rowRe[sc][q] = s.rowRe[p][q];
        s.rowIm[sc][q] = s.rowIm[p][q];
    }
    --s.nChannels;
    // Must follow the smaller channel count, or the cross spectrum of pressure would be read from
    // a slot no longer in use.
    s.pressureIndex = s.nChannels - 1;
}

void SwellState::ReplaceNonFinite()
{
    // The spectra below are checked over their full capacity rather than the bins in use, so
    // leftovers behind the last bin are caught too.
    float* scalars[] = {&tm02, &tp, &dirTp, &sprTp, &meanDir, &unidirectivity, &hm0, &h3, &t3,
                        &h10, &t10,  &hmax, &tmax,  &tz,      &meanWaveHeight, &meanSurface,
                        &meanSurface2, &cutoffFrequency};
    for (float* v : scalars) NoDataIfNotFinite(v, 1, errorCode);
    if (!std::isfinite(pbar)) {
        pbar = kNoData;
        errorCode |= kErrParameter;
    }
    NoDataIfNotFinite(psurf, kLowMax, errorCode);
    NoDataIfNotFinite(vsurf, kLowMax, errorCode);
    NoDataIfNotFinite(dir, kLowMax, errorCode);
    NoDataIfNotFinite(spr, kLowMax, errorCode);
    NoDataIfNotFinite(a1, kLowMax, errorCode);
    NoDataIfNotFinite(b1, kLowMax, errorCode);
    NoDataIfNotFinite(a2, kLowMax, errorCode);
    NoDataIfNotFinite(b2, kLowMax, errorCode);
    NoDataIfNotFinite(high, kHighMax, errorCode);
    NoDataIfNotFinite(used, kHighMax, errorCode);
    // transferRatio holds doubles, which the float helper cannot take.
    for (double& t : transferRatio)
        if (!std::isfinite(t)) {
            t = kNoData;
            errorCode |= kErrParameter;
        }
}

void SwellState::RunWaveAnalysis()
{
    // 1. Reference direction.
    beta = heading + directionOffset;
    // One turn at most is added or removed, so heading plus offset has to lie between -360 and
    // 720. Heading 350 with offset 20 gives 370 and then 10. The point methods replace beta again
    // in PointMethodSeries.
    if (beta < 0.0) beta += 360.0;
    if (beta > 360.0) beta -= 360.0;

    // 2. Method fall-back; kept for the following bursts.
    if (m == 1) spectrumType = 0;
    // Surface tracking is kept only for spectrumType 2. The mask is set afresh for the array
    // method: 15 selects four velocity beams on type 16, 7 the three slanted beams otherwise.
    if (m == 4 && (spectrumType == 0 || spectrumType == 1)) {
        m = 3;
        channelMask = cfg.instrumentType == 16 ? 15 : 7;
    }
    if (m == 2 && (spectrumType == 0 || spectrumType == 1)) {
        m = 1;
        spectrumType = 0;
    }

    // 4. Geometry and channel transforms.
    directionalFailed = false;
    // Both geometry calls also replace the velocity and pressure series by their transforms in
    // place, so a burst has to be loaded again before a second run. ComputeArrayGeometry returns
    // false when the beam matrix cannot be inverted.
    const bool geometryOk = cfg.instrumentType == 16 ? ComputeArrayGeometryType16() : ComputeArrayGeometry();
    if (!geometryOk) directionalFailed = true;
    // The point methods need the first two velocity components together: mask 5 has only bit 0 of
    // the pair and fails.
    if ((m == 1 || m == 2) && (channelMask & 3) != 3) directionalFailed = true;
    // Pressure counts here, so for m 3 two velocity beams are enough: mask 3 gives three channels.
    if ((m == 3 || m == 4) && nChannels < 3) directionalFailed = true;

    // 5, 6. Pressure sensor spectrum; the spectrum used starts on the low grid.
    PressureSensorSpectrum();
    for (int i = 0; i < nLow; ++i) usedGrid[i] = fLow[i];
    nUsed = nLow;

    // 7. Surface tracking.
    if (m == 2 || m == 4) {
        if (!surfaceValid) {
            errorCode |= kErrSurfaceSeries;
            h3 = h10 = hmax = tz = t3 = t10 = tmax = kNoData;
        } else {
            const int ns = std::clamp(nS, 0, kSurfaceMax);
            // Scales the slanted distance to a vertical one: 10 m along a beam with vertical
            // cosine 0.98 becomes 9.8 m. Working on a copy leaves surface as it was measured.
            for (int i = 0; i < ns; ++i) work[i] = surface[i] * surfaceMultiplier;
            ZeroCrossingAnalysis(work, ns, fsS);
            // Overwrites work, so the zero-crossing analysis has to come first. ns must be a power
            // of two for ComplexFft.
            RealFft(work, ns, fftWork);
            for (int q = 0; q < ns / 2; ++q) {
                surfRe[q] = work[q];
                surfIm[q] = work[ns / 2 + q];
            }
            // PlaceAndTransform left this row at zero. Copying slot by slot assumes that both
            // series span the same time, since only then does a slot stand for the same frequency
            // in both.
            const int sc = nChannels - 2;
            if (sc >= 0 && chType[sc] == kChanSurface)
                for (int q = 0; q < n / 2 && q < kRowLen; ++q) {
                    rowRe[sc][q] = surfRe[q];
                    rowIm[sc][q] = surfIm[q];
                }
            HighGridSurfaceSpectrum();
            for (int i = 0; i < nHigh; ++i) {
                used[i] = high[i];
                usedGrid[i] = fHigh[i];
            }
            nUsed = nHigh;
            PeakFromHighSpectrum();
            CheckSurfaceParameters();
            CheckSurfaceRange();
        }
        // A series that was invalid on entry and one ruled out by now take the same way back to
        // the low grid and the matching method without surface channel.
        if (!surfaceValid) {
            if (m == 4) {
                m = 3;
                RemoveSurfaceChannel(*this);
            } else {
                m = 1;
                RemoveSurfaceChannel(*this);
            }
            nUsed = nLow;
            for (int i = 0; i < nLow; ++i) usedGrid[i] = fLow[i];
        }
    }

    // 8. Spectrum type used.
    if ((m == 2 || m == 4) && surfaceValid) {
        spectrumTypeUsed = 3;
    } else {
        // Type 0 is the pressure spectrum. Type 2 decides by pressure: pbar 25 gives 1, pbar 12
        // gives 0, while type 16 instruments take 1 at any depth.
        if (spectrumType == 0)
            spectrumTypeUsed = 0;
        else if (spectrumType == 1)
            spectrumTypeUsed = 1;
        else if (spectrumType == 2)
            spectrumTypeUsed = (pbar > 20.0 || cfg.instrumentType == 16) ? 1 : 0;
        // m may have become 1 only in step 7, after step 2 adjusted spectrumType.
        if (m == 1) spectrumTypeUsed = 0;
    }
    // Without a directional estimate only the pressure spectrum is sound.
    if (directionalFailed && spectrumTypeUsed == 1) spectrumTypeUsed = 0;

    // 9. Phase alignment.
    AlignChannelPhases();

    // 10. Two passes over the frequencies.
    const bool arrayMethod = m == 3 || m == 4;
    // The tables depend on the final channel list, so they come after the surface channel was
    // filled or removed.
    if (arrayMethod) PrepareDirectionTables();
    // SolveWaveNumber can only lower nEff. It is restored once per burst and not per pass, so a
    // cut by an opposing current also holds in the second pass.
    nEff = nLow;
    // Without a current the first pass solves for still water. Its mean direction then gives the
    // current along the waves for the second pass.
    for (int i = 0; i < kLowMax; ++i) ucur[i] = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kLowMax; ++i)
            k[i] = hp[i] = psurf[i] = vsurf[i] = dir[i] = spr[i] = a1[i] = b1[i] = a2[i] = b2[i] = 0.0f;
        SolveWaveNumber();
        for (int i = 0; i < nEff; ++i) {
            // Comes before the transfer functions, which read the hh, hw and hp it sets for this
            // bin.
            DepthAttenuation(i);
            // Only the array methods use the transfer functions of the bins.
            if (arrayMethod && !directionalFailed) ComputeTransferFunctions(i);
            CrossSpectra(i);
            if (directionalFailed) {
                a1[i] = b1[i] = a2[i] = b2[i] = dir[i] = spr[i] = kNoData;
                const int p = pressureIndex;
                // Brings the pressure spectrum at the sensor up to the surface: 0.02 with hp 0.5
                // becomes 0.08.
                psurf[i] = hp[i] > 0.0f ? static_cast<float>(cross[p][p] / (static_cast<double>(hp[i]) * hp[i])) : 0.0f;
                vsurf[i] = 0.0f;
                transferRatio[i] = 0.0;
                continue;
            }
            if (arrayMethod) {
                IterateMlm(i);
                SensorSpectraMlm(i);
            } else {
                SensorSpectraPuv(i);
                FourierFromCrossSpectra(i);
            }
            TransferRatio(i);
        }
        BulkParameters();
        curSpeed = std::sqrt(curEast * curEast + curNorth * curNorth);
        // Turns the mathematical angle into a compass bearing: a current to the east has atan2 = 0
        // and gives 90 degrees, one to the north gives 0.
        curDir = kPi / 2.0 - std::atan2(curNorth, curEast) + directionOffset * kPi / 180.0;
        if (curDir < 0.0) curDir += 2.0 * kPi;
        if (curDir > 2.0 * kPi) curDir -= 2.0 * kPi;
        // The waves travel opposite to the direction they come from.
        double from = meanDir;
        if (directionTowards) from += 180.0;
        double theta = from * kPi / 180.0 - kPi;
        if (theta < 0.0) theta += 2.0 * kPi;
        // Component of the current along the wave travel, positive when it follows the waves.
        // Waves from 270 travel towards 90, so an eastward current counts in full. ucur is not
        // cleared at the top of the pass and so reaches the next one.
        for (int i = 0; i < nEff; ++i) ucur[i] = static_cast<float>(curSpeed * std::cos(curDir - theta));
        SolveWaveNumber();
        for (int i = 0; i < nEff; ++i) {
            const double r = PressureTransfer(k[i], depth, pbar);
            // Undoes the old attenuation and applies the one for the shifted wave number: psurf 4
            // with hp 0.5 and r 0.4 becomes 0.25 * 4 / 0.16 = 6.25.
            psurf[i] = static_cast<float>(static_cast<double>(hp[i]) * hp[i] * psurf[i] / (r * r));
        }
    }

    // 11. Usable range, tails, parameters.
    SelectCutoffFrequency();
    // psurf was rescaled after the last call inside the passes, so the bulk figures are worked out
    // again.
    BulkParameters();
    PeakParameters();
    if ((m == 2 || m == 4) && surfaceValid) PeakFromHighSpectrum();

    // 12. Checks.
    CheckMeanPressure();
    CheckFlatSpectrum();
    // Goes before the range checks because NaN compares false with every limit.
    ReplaceNonFinite();
    CheckParameterRanges();
    CheckTilt();

    // 13. Aliasing and the directional cut.
    if (m == 2 || m == 3 || m == 4) {
        CheckArraySpacing(0);
        CheckArraySpacing(1);
        // Directional coefficients end at cutIndex while dir and spr stay. With cutIndex 40 and
        // nEff 60, bins 40 to 59 are cleared; a negative index clears from bin 0.
        for (int i = std::max(cutIndex, 0); i < nEff && i < kLowMax; ++i) a1[i] = b1[i] = a2[i] = b2[i] = kNoData;
    }

    // 14. Heights from the spectrum when the surface series gives none.
    if (m == 3 || (errorCode & kErrZeroCrossing) || !surfaceValid || spectrumType == 0 || spectrumType == 1) {
        CheckRisingSpectrum();
        CheckPressureSignal();
        BulkParameters();
        ReplaceNonFinite();
        CheckParameterRanges();
        // Estimates from the spectrum replace the measured heights: hm0 2.0 gives hmax 3.34 and
        // h10 2.54. An hm0 of kNoData is passed on unscaled.
        hmax = hm0 == kNoData ? kNoData : 1.67f * hm0;
        h10 = hm0 == kNoData ? kNoData : 1.27f * hm0;
    }

    // Stands after the last BulkParameters and PeakParameters calls, so no direction they wrote
    // remains.
    if (directionalFailed) {
        errorCode |= kErrParameter;
        dirTp = sprTp = meanDir = unidirectivity = kNoData;
        for (int i = 0; i < kLowMax; ++i) a1[i] = b1[i] = a2[i] = b2[i] = dir[i] = spr[i] = kNoData;
    }
    ReplaceNonFinite();
}

}  // namespace swell
