#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <type_traits>

// Rendering a grain voice over a chunk in three passes: its samples (interpolation, sample hold, band layer and tilt,
// whose one-poles run sample by sample), its window, and then both into the chunk's four sums, four samples at a time.
// Voices that play through the whole chunk take all three passes four voices at a time, a voice a lane, with the
// same operations in the same order as one voice alone, so that each gives the same samples and sums either way.

namespace qel::mirrel
{
namespace
{
    constexpr float pi = std::numbers::pi_v<float>;

    /** The four-point Catmull-Rom interpolation between b and c, for floats and for lanes alike. */
    template <typename T>
    T catmullRom (T a, T b, T c, T d, T t) noexcept
    {
        const auto k = [] (float x)
        {
            if constexpr (std::is_same_v<T, float>)
                return x;
            else
                return T::broadcast (x);
        };
        return b +
               k (0.5f) * t *
                   (c - a + t * (k (2.0f) * a - k (5.0f) * b + k (4.0f) * c - d + t * (k (3.0f) * (b - c) + d - a)));
    }

    /** Walks a read position over count samples of a ring, from position by step, handing each sample's four taps
        (before, at, next, after, side by side) and fraction to tap; returns the position after the last. Away from
        the ring's ends (a margin of a sample beyond the rounding of the sum) no read wraps, the checks are left out
        and the taps are handed where they lie in the ring. */
    template <typename Tap>
    double walkRing (const float* data, int length, double position, double step, int count, Tap&& tap) noexcept
    {
        const double end = position + step * count;
        if (std::min (position, end) >= 2.0 && std::max (position, end) < length - 4.0)
        {
            for (int j = 0; j < count; ++j)
            {
                const int i = static_cast<int> (position);
                tap (j, data + i - 1, static_cast<float> (position - i));
                position += step;
            }
            return position;
        }
        for (int j = 0; j < count; ++j)
        {
            const int i = static_cast<int> (position);
            const int before = i > 0 ? i - 1 : length - 1;
            const int next = i + 1 < length ? i + 1 : i + 1 - length;
            const int after = next + 1 < length ? next + 1 : next + 1 - length;
            const std::array<float, 4> taps{data[before], data[i], data[next], data[after]};
            tap (j, taps.data(), static_cast<float> (position - i));

            position += step;
            if (position >= length)
                position -= length;
            else if (position < 0.0)
                position += length;
            if (! (position >= 0.0 && position < length))
                position = 0.0;
        }
        return position;
    }

    /** The voices of a group, a voice a lane. A lane without a voice holds a silent one: it reads silence, and
        what its settings give is left unused. */
    using GroupVoices = std::array<const GrainVoice*, fx::FloatLanes::size>;
    constexpr GrainVoice silentVoice{};

    GroupVoices groupVoices (const std::array<GrainVoice, VoiceBank::size>& voices, const int* indices,
                             int lanes) noexcept
    {
        GroupVoices group;
        for (int lane = 0; lane < fx::FloatLanes::size; ++lane)
            group[static_cast<size_t> (lane)] =
                lane < lanes ? &voices[static_cast<size_t> (indices[lane])] : &silentVoice;
        return group;
    }

    /** A setting of the group's voices side by side, gathered straight into the lanes: lanes written one by one to
        memory and read back at once would wait for the writes to land. */
    template <typename Field>
    fx::FloatLanes sideBySide (const GroupVoices& group, Field&& field) noexcept
    {
        return fx::FloatLanes::of (std::invoke (field, *group[0]), std::invoke (field, *group[1]),
                                   std::invoke (field, *group[2]), std::invoke (field, *group[3]));
    }

    /** The Triangle window past its attack, four voices at a time: the exponential decay, bent toward a hold and a
        line by punch, worked out as voiceEnvelope works it out for one voice. */
    struct LaneDecay
    {
        fx::FloatLanes gain, multiplier, floor, range, punch, rest, hold, release, since;
        bool punched; // in any lane; without, the hold and line would only be worked out to be left unused

        explicit LaneDecay (const GroupVoices& group) noexcept
            : gain (sideBySide (group, &GrainVoice::decayGain))
            , multiplier (sideBySide (group, &GrainVoice::decayMultiplier))
            , floor (sideBySide (group, &GrainVoice::expSteepness))
            , range (sideBySide (group, &GrainVoice::inverseDecayRange))
            , punch (sideBySide (group, &GrainVoice::punch))
            , rest (sideBySide (group, &GrainVoice::inverseRest))
            , hold (sideBySide (group, &GrainVoice::holdFraction))
            , release (sideBySide (group, &GrainVoice::inverseRelease))
            , since (sideBySide (group, [] (const GrainVoice& v) { return static_cast<float> (v.age - v.attack); }))
            , punched (std::any_of (group.begin(), group.end(), [] (const GrainVoice* v) { return v->punch > 0.0f; }))
        {
        }

        /** The window at the chunk's sample j, the samples taken in order. */
        template <bool withPunch>
        fx::FloatLanes next (size_t j) noexcept
        {
            using fx::FloatLanes;
            const auto zero = FloatLanes::broadcast (0.0f), one = FloatLanes::broadcast (1.0f);
            auto envelope = (gain - floor) * range;
            gain = gain * multiplier;
            if constexpr (withPunch)
            {
                const auto u = min (max ((since + FloatLanes::broadcast (static_cast<float> (j))) * rest, zero), one);
                const auto line = whereBelow (u, hold, one, (one - u) * release);
                envelope = whereBelow (zero, punch, envelope + (line - envelope) * punch, envelope);
            }
            return max (envelope, zero);
        }
    };

    /** Whether a voice is a Triangle past its attack, whose window its lane works out. */
    bool decaysInLane (const GrainVoice& v) noexcept
    {
        return v.family == 0 && v.age >= v.attack;
    }

    /** A voice's band layer as a number, to compare in its lane. */
    float bandLayerOf (const GrainVoice& v) noexcept
    {
        return static_cast<float> (v.layer);
    }

    /** Whole groups of four samples in count. */
    int lanesIn (int count) noexcept
    {
        return count - count % fx::FloatLanes::size;
    }
} // namespace

void GrainEngine::renderVoice (GrainVoice& v, int bank, int to) noexcept
{
    const int from = v.renderFrom;
    const int count = std::clamp (std::min (to - from, v.length - v.age), 0, chunkLength);
    if (count > 0)
    {
        std::array<float, chunkLength> samples, window;
        readVoice (v, bank, count, samples.data());
        voiceEnvelope (v, count, window.data());
        mixVoice (v, bank, from, count, samples.data(), window.data());
    }
    v.age += count;
    v.renderFrom = from + count;
    if (v.age >= v.length)
        v.active = false;
}

void GrainEngine::readVoice (GrainVoice& v, int bank, int count, float* out) const noexcept
{
    const auto& ring = voiceRing (bank);
    v.position = walkRing (ring.data(), static_cast<int> (ring.size()), v.position, v.rate, count,
                           [out] (int j, const float* taps, float t)
                           { out[j] = catmullRom (taps[0], taps[1], taps[2], taps[3], t); });
    colourVoice (v, count, out);
}

void GrainEngine::renderBank (int bank, int n) noexcept
{
    // Voices that play on through the whole chunk are read, coloured, windowed and mixed four at a time; a voice that
    // starts, ends or was taken over inside the chunk renders on its own. All are mixed in the bank's order, as one
    // by one: the groups of four are formed from the runs of whole voices between those that render on their own.
    auto& voices = banks[static_cast<size_t> (bank)].voices;
    std::array<int, VoiceBank::size> run;
    int runLength = 0;
    const auto renderRun = [&]
    {
        for (int g = 0; g < runLength; g += fx::FloatLanes::size)
            renderVoiceGroup (bank, run.data() + g, std::min (fx::FloatLanes::size, runLength - g), n);
        runLength = 0;
    };
    for (int k = 0; k < VoiceBank::size; ++k)
    {
        auto& v = voices[static_cast<size_t> (k)];
        if (v.active && v.renderFrom == 0 && v.length - v.age >= n)
            run[static_cast<size_t> (runLength++)] = k;
        else
        {
            if (v.active)
            {
                renderRun();
                renderVoice (v, bank, n);
            }
            v.renderFrom = 0;
        }
    }
    renderRun();
}

void GrainEngine::renderVoiceGroup (int bank, const int* indices, int lanes, int n) noexcept
{
    using fx::FloatLanes;
    constexpr int size = FloatLanes::size;
    auto& voices = banks[static_cast<size_t> (bank)].voices;
    const auto& ring = voiceRing (bank);
    const int length = static_cast<int> (ring.size());

    // A row a voice and sample: its four taps, copied from the ring as one group of four, and its fraction beside
    // them in the same row, so that the walk writes one row a sample. The interpolation turns each sample's four rows
    // into a tap a row, a voice a lane. A lane without a voice reads silence.
    using TapRows = std::array<std::array<float, 2 * size>, chunkLength>;
    constexpr size_t fractionAt = size;
    alignas (16) std::array<TapRows, size> taps;
    for (int lane = lanes; lane < size; ++lane)
        std::fill_n (taps[static_cast<size_t> (lane)].begin(), n, std::array<float, 2 * size>{});
    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& v = voices[static_cast<size_t> (indices[lane])];
        auto& own = taps[static_cast<size_t> (lane)];
        v.position = walkRing (ring.data(), length, v.position, v.rate, n,
                               [&own] (int j, const float* four, float f)
                               {
                                   auto& row = own[static_cast<size_t> (j)];
                                   FloatLanes::load (four).store (row.data());
                                   row[fractionAt] = f;
                               });
    }
    const auto interpolated = [&taps] (size_t j)
    {
        const auto& t0 = taps[0][j];
        const auto& t1 = taps[1][j];
        const auto& t2 = taps[2][j];
        const auto& t3 = taps[3][j];
        auto a = FloatLanes::load (t0.data()), b = FloatLanes::load (t1.data()), c = FloatLanes::load (t2.data()),
             d = FloatLanes::load (t3.data());
        transpose (a, b, c, d);
        const auto t = FloatLanes::of (t0[fractionAt], t1[fractionAt], t2[fractionAt], t3[fractionAt]);
        return catmullRom (a, b, c, d, t);
    };

    // The sample and hold works a voice at a time, so with it the samples are interpolated into rows first; without
    // it the colouring below takes each sample straight from the interpolation.
    alignas (16) LaneRows y;
    const int hold = holdFactor;
    if (hold >= 2)
    {
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
            interpolated (j).store (y[j].data());
        for (int lane = 0; lane < lanes; ++lane)
        {
            auto& v = voices[static_cast<size_t> (indices[lane])];
            for (size_t j = 0; j < static_cast<size_t> (n); ++j)
            {
                if (v.holdCounter <= 0)
                {
                    v.heldValue = y[j][static_cast<size_t> (lane)];
                    v.holdCounter = hold;
                }
                --v.holdCounter;
                y[j][static_cast<size_t> (lane)] = v.heldValue;
            }
        }
    }

    // The band layers and the tilt, the voices' own states and settings side by side.
    const auto group = groupVoices (voices, indices, lanes);
    const auto bandLayer = sideBySide (group, bandLayerOf), amount = sideBySide (group, &GrainVoice::tiltAmount),
               coefficient = sideBySide (group, &GrainVoice::tiltCoefficient),
               normaliser = sideBySide (group, &GrainVoice::tiltNormaliser),
               keep = FloatLanes::broadcast (1.0f) - coefficient;
    const auto lowPass = FloatLanes::broadcast (1.0f - lowCrossover),
               midPass = FloatLanes::broadcast (1.0f - highCrossover);
    const auto lowKeep = FloatLanes::broadcast (lowCrossover), midKeep = FloatLanes::broadcast (highCrossover);
    const auto half = FloatLanes::broadcast (0.5f), zero = FloatLanes::broadcast (0.0f);
    const auto untilted = abs (amount);
    auto low = sideBySide (group, &GrainVoice::lowState), mid = sideBySide (group, &GrainVoice::midState),
         tilt = sideBySide (group, &GrainVoice::tiltState);
    // Where every voice's window is worked out in its lane, the samples are windowed as they are coloured; else each
    // voice's window is put in its lane afterwards (voiceEnvelopeGroup).
    const bool decaying =
        std::all_of (group.begin(), group.begin() + lanes, [] (const GrainVoice* v) { return decaysInLane (*v); });
    LaneDecay decay (group);
    const auto colour = [&] (auto&& sample, auto&& window)
    {
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            const auto x = sample (j);
            low = lowKeep * low + lowPass * x;
            const auto residual = x - low;
            mid = midKeep * mid + midPass * residual;
            const auto layered =
                whereBelow (bandLayer, half, low,
                            whereBelow (bandLayer, FloatLanes::broadcast (1.5f), mid,
                                        whereBelow (bandLayer, FloatLanes::broadcast (2.5f), residual - mid, x)));
            tilt = keep * tilt + coefficient * layered;
            const auto tilted = (layered + (tilt - layered) * amount) * normaliser;
            window (j, whereBelow (zero, untilted, tilted, layered)).store (y[j].data());
        }
    };
    const auto windowed = [&] (auto&& sample)
    {
        if (! decaying)
            colour (sample, [] (size_t, FloatLanes z) { return z; });
        else if (decay.punched)
            colour (sample, [&decay] (size_t j, FloatLanes z) { return z * decay.next<true> (j); });
        else
            colour (sample, [&decay] (size_t j, FloatLanes z) { return z * decay.next<false> (j); });
    };
    if (hold >= 2)
        windowed ([&y] (size_t j) { return FloatLanes::load (y[j].data()); });
    else
        windowed (interpolated);
    alignas (16) std::array<float, size> lowState, midState, tiltState;
    low.store (lowState.data());
    mid.store (midState.data());
    tilt.store (tiltState.data());
    if (decaying)
    {
        alignas (16) std::array<float, size> decayGain;
        decay.gain.store (decayGain.data());
        for (int lane = 0; lane < lanes; ++lane)
            voices[static_cast<size_t> (indices[lane])].decayGain = decayGain[static_cast<size_t> (lane)];
    }
    else
        voiceEnvelopeGroup (voices, indices, lanes, n, y);

    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& v = voices[static_cast<size_t> (indices[lane])];
        const auto at = static_cast<size_t> (lane);
        if (v.layer != 3)
        {
            v.lowState = lowState[at];
            v.midState = midState[at];
        }
        if (v.tiltAmount != 0.0f)
            v.tiltState = tiltState[at];
    }

    // The samples into the chunk's sums, four samples at a time: turned back to a voice a row, each voice's added in
    // turn, as mixVoice adds them, while the sums stay in the lanes.
    struct Gains
    {
        FloatLanes left, right, send, feedback;
    };
    std::array<Gains, size> gains;
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto& v = *group[static_cast<size_t> (lane)];
        gains[static_cast<size_t> (lane)] = {FloatLanes::broadcast (v.leftGain), FloatLanes::broadcast (v.rightGain),
                                             FloatLanes::broadcast (v.sendGain),
                                             FloatLanes::broadcast (bank == 0 ? v.feedbackGain : 0.0f)};
    }
    float* sumLeft = chunk.left[static_cast<size_t> (bank)].data();
    float* sumRight = chunk.right[static_cast<size_t> (bank)].data();
    float* sumSend = chunk.send[static_cast<size_t> (bank)].data();
    float* sumFeedback = chunk.feedback.data();
    const int whole = lanesIn (n);
    for (int j = 0; j < whole; j += size)
    {
        const auto k = static_cast<size_t> (j);
        std::array<FloatLanes, size> rows{FloatLanes::load (y[k].data()), FloatLanes::load (y[k + 1].data()),
                                          FloatLanes::load (y[k + 2].data()), FloatLanes::load (y[k + 3].data())};
        transpose (rows[0], rows[1], rows[2], rows[3]);
        auto toLeft = FloatLanes::load (sumLeft + j), toRight = FloatLanes::load (sumRight + j),
             toSend = FloatLanes::load (sumSend + j), toFeedback = FloatLanes::load (sumFeedback + j);
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto x = rows[static_cast<size_t> (lane)];
            const auto& g = gains[static_cast<size_t> (lane)];
            toLeft = toLeft + x * g.left;
            toRight = toRight + x * g.right;
            toSend = toSend + x * g.send;
            toFeedback = toFeedback + x * g.feedback;
        }
        toLeft.store (sumLeft + j);
        toRight.store (sumRight + j);
        toSend.store (sumSend + j);
        toFeedback.store (sumFeedback + j);
    }
    for (size_t j = static_cast<size_t> (whole); j < static_cast<size_t> (n); ++j)
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto& v = *group[static_cast<size_t> (lane)];
            const float x = y[j][static_cast<size_t> (lane)];
            sumLeft[j] += x * v.leftGain;
            sumRight[j] += x * v.rightGain;
            sumSend[j] += x * v.sendGain;
            sumFeedback[j] += x * (bank == 0 ? v.feedbackGain : 0.0f);
        }

    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& v = voices[static_cast<size_t> (indices[lane])];
        v.age += n;
        if (v.age >= v.length)
            v.active = false;
    }
}

void GrainEngine::colourVoice (GrainVoice& v, int count, float* y) const noexcept
{
    // Each stage over the whole run in turn: each is causal, so the order of the loops does not change a value.
    // One-poles written as s = a s + c x, so that only one multiply-add lies on each state's recurrence.
    if (const int hold = holdFactor; hold >= 2)
    {
        float heldValue = v.heldValue;
        int holdCounter = v.holdCounter;
        for (int j = 0; j < count; ++j)
        {
            if (holdCounter <= 0)
            {
                heldValue = y[j];
                holdCounter = hold;
            }
            --holdCounter;
            y[j] = heldValue;
        }
        v.heldValue = heldValue;
        v.holdCounter = holdCounter;
    }
    if (const int layer = v.layer; layer != 3)
    {
        const float lowPass = 1.0f - lowCrossover, midPass = 1.0f - highCrossover;
        const float lowKeep = lowCrossover, midKeep = highCrossover;
        float lowState = v.lowState, midState = v.midState;
        for (int j = 0; j < count; ++j)
        {
            lowState = lowKeep * lowState + lowPass * y[j];
            if (layer == 0)
                y[j] = lowState;
            else
            {
                const float residual = y[j] - lowState;
                midState = midKeep * midState + midPass * residual;
                y[j] = layer == 1 ? midState : residual - midState;
            }
        }
        v.lowState = lowState;
        v.midState = midState;
    }
    if (const float tiltAmount = v.tiltAmount; tiltAmount != 0.0f)
    {
        const float tiltCoefficient = v.tiltCoefficient, tiltNormaliser = v.tiltNormaliser;
        const float tiltKeep = 1.0f - tiltCoefficient;
        float tiltState = v.tiltState;
        for (int j = 0; j < count; ++j)
        {
            tiltState = tiltKeep * tiltState + tiltCoefficient * y[j];
            y[j] = (y[j] + (tiltState - y[j]) * tiltAmount) * tiltNormaliser;
        }
        v.tiltState = tiltState;
    }
}

void GrainEngine::voiceEnvelopeGroup (std::array<GrainVoice, VoiceBank::size>& voices, const int* indices, int lanes,
                                      int n, LaneRows& y) noexcept
{
    // A Triangle voice past its attack decays in its lane, as voiceEnvelope would; any other voice shapes its window
    // on its own. The samples are then windowed in place.
    using fx::FloatLanes;
    constexpr int size = FloatLanes::size;
    const auto group = groupVoices (voices, indices, lanes);
    std::array<bool, size> inLane{};
    for (int lane = 0; lane < lanes; ++lane)
        inLane[static_cast<size_t> (lane)] = decaysInLane (*group[static_cast<size_t> (lane)]);
    LaneDecay decay (group);
    alignas (16) LaneRows window;
    const auto shape = [&] (auto punched)
    {
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
            decay.next<punched> (j).store (window[j].data());
    };
    if (decay.punched)
        shape (std::true_type{});
    else
        shape (std::false_type{});
    alignas (16) std::array<float, size> decayGain;
    decay.gain.store (decayGain.data());

    std::array<float, chunkLength> own;
    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& v = voices[static_cast<size_t> (indices[lane])];
        const auto at = static_cast<size_t> (lane);
        if (inLane[at])
            v.decayGain = decayGain[at];
        else
        {
            voiceEnvelope (v, n, own.data());
            for (size_t j = 0; j < static_cast<size_t> (n); ++j)
                window[j][at] = own[j];
        }
    }
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        (FloatLanes::load (y[j].data()) * FloatLanes::load (window[j].data())).store (y[j].data());
}

void GrainEngine::voiceEnvelope (GrainVoice& v, int count, float* out) noexcept
{
    const int family = v.family, attack = v.attack, age = v.age;
    const float attackPhaseStep = pi / static_cast<float> (attack);
    const auto rise = [&] (int a)
    { return a < attack ? 0.5f - 0.5f * std::cos (attackPhaseStep * static_cast<float> (a)) : 1.0f; };

    if (family == 0)
    {
        // The attack's raised cosine, then the exponential decay, bent toward a hold and a line by punch.
        const float expSteepness = v.expSteepness, inverseDecayRange = v.inverseDecayRange;
        const float decayMultiplier = v.decayMultiplier, voicePunch = v.punch, inverseRest = v.inverseRest;
        const float holdFraction = v.holdFraction;
        const float inverseRelease = v.inverseRelease;
        float decayGain = v.decayGain;
        for (int j = 0; j < count; ++j)
        {
            const int a = age + j;
            float envelope = rise (a);
            if (a >= attack)
            {
                envelope = (decayGain - expSteepness) * inverseDecayRange;
                decayGain *= decayMultiplier;
                if (voicePunch > 0.0f)
                {
                    const float u = std::clamp (static_cast<float> (a - attack) * inverseRest, 0.0f, 1.0f);
                    const float lin = u < holdFraction ? 1.0f : (1.0f - u) * inverseRelease;
                    envelope += (lin - envelope) * voicePunch;
                }
                envelope = std::max (envelope, 0.0f);
            }
            out[j] = envelope;
        }
        v.decayGain = decayGain;
        return;
    }

    const float inverseWindowLength = v.length > 1 ? 1.0f / static_cast<float> (v.length - 1) : 0.0f;
    const float k = v.windowParameter;
    const auto where = [&] (int j)
    { return std::clamp (static_cast<float> (age + j) * inverseWindowLength, 0.0f, 1.0f); };
    if (family == 1)
    {
        // The Gaussian, four samples at a time through the lane exponential: (e^(-k (u - 1/2)^2) - floor) / range.
        const float floor = std::exp (-k / 4.0f);
        const float inverseRange = 1.0f / std::max (1.0f - floor, 1.0e-6f);
        const int whole = lanesIn (count + fx::FloatLanes::size - 1); // the arrays have room for the last group
        for (int j = 0; j < whole; ++j)
            out[j] = where (j) - 0.5f;
        const auto exponent = fx::FloatLanes::broadcast (-k * std::numbers::log2e_v<float>);
        for (int j = 0; j < whole; j += fx::FloatLanes::size)
        {
            const auto d = fx::FloatLanes::load (out + j);
            ((fx::lanesExp2 (exponent * (d * d)) - fx::FloatLanes::broadcast (floor)) *
             fx::FloatLanes::broadcast (inverseRange))
                .store (out + j);
        }
        return;
    }
    for (int j = 0; j < count; ++j)
        out[j] = windowValue (family, k, where (j)) * (family == 3 ? rise (age + j) : 1.0f);
}

void GrainEngine::mixVoice (const GrainVoice& v, int bank, int from, int count, const float* samples,
                            const float* window) noexcept
{
    float* sumLeft = chunk.left[static_cast<size_t> (bank)].data() + from;
    float* sumRight = chunk.right[static_cast<size_t> (bank)].data() + from;
    float* sumSend = chunk.send[static_cast<size_t> (bank)].data() + from;
    float* sumFeedback = chunk.feedback.data() + from;
    const float leftGain = v.leftGain, rightGain = v.rightGain, sendGain = v.sendGain;
    const float feedbackGain = bank == 0 ? v.feedbackGain : 0.0f;

    using fx::FloatLanes;
    const auto add = [] (float* sum, FloatLanes y, float gain)
    { (FloatLanes::load (sum) + y * FloatLanes::broadcast (gain)).store (sum); };
    const int whole = lanesIn (count);
    for (int j = 0; j < whole; j += FloatLanes::size)
    {
        const auto y = FloatLanes::load (samples + j) * FloatLanes::load (window + j);
        add (sumLeft + j, y, leftGain);
        add (sumRight + j, y, rightGain);
        add (sumSend + j, y, sendGain);
        add (sumFeedback + j, y, feedbackGain);
    }
    for (int j = whole; j < count; ++j)
    {
        const float y = samples[j] * window[j];
        sumLeft[j] += y * leftGain;
        sumRight[j] += y * rightGain;
        sumSend[j] += y * sendGain;
        sumFeedback[j] += y * feedbackGain;
    }
}
} // namespace qel::mirrel
