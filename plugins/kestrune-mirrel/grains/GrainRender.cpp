#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "shared/engines/dsp/FloatLanes.h"
#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

// Rendering a grain voice over a chunk in three passes: its samples (interpolation, sample hold, band layer and tilt,
// whose one-poles run sample by sample), its window, and then both into the chunk's four sums, four samples at a time.
// Voices that play through the whole chunk take the first two passes four voices at a time, a voice a lane, with the
// same operations in the same order as one voice alone, so that each gives the same samples either way.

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
    // Voices that play on through the whole chunk are read, coloured and windowed four at a time; a voice that
    // starts, ends or was taken over inside the chunk renders on its own. All are mixed in the bank's order, as one
    // by one.
    auto& voices = banks[static_cast<size_t> (bank)].voices;
    std::array<int, VoiceBank::size> whole;
    int wholeCount = 0;
    for (int k = 0; k < VoiceBank::size; ++k)
    {
        const auto& v = voices[static_cast<size_t> (k)];
        if (v.active && v.renderFrom == 0 && v.length - v.age >= n)
            whole[static_cast<size_t> (wholeCount++)] = k;
    }
    for (int g = 0; g < wholeCount; g += fx::FloatLanes::size)
        readVoiceGroup (bank, whole.data() + g, std::min (fx::FloatLanes::size, wholeCount - g), n);

    int next = 0;
    for (int k = 0; k < VoiceBank::size; ++k)
    {
        auto& v = voices[static_cast<size_t> (k)];
        if (next < wholeCount && whole[static_cast<size_t> (next)] == k)
        {
            ++next;
            mixVoice (v, bank, 0, n, voiceSamples[static_cast<size_t> (k)].data(), nullptr);
            v.age += n;
            if (v.age >= v.length)
                v.active = false;
        }
        else if (v.active)
            renderVoice (v, bank, n);
        v.renderFrom = 0;
    }
}

void GrainEngine::readVoiceGroup (int bank, const int* indices, int lanes, int n) noexcept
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
    alignas (16) LaneRows y;
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        const auto& t0 = taps[0][j];
        const auto& t1 = taps[1][j];
        const auto& t2 = taps[2][j];
        const auto& t3 = taps[3][j];
        auto a = FloatLanes::load (t0.data()), b = FloatLanes::load (t1.data()), c = FloatLanes::load (t2.data()),
             d = FloatLanes::load (t3.data());
        transpose (a, b, c, d);
        const auto t = FloatLanes::of (t0[fractionAt], t1[fractionAt], t2[fractionAt], t3[fractionAt]);
        catmullRom (a, b, c, d, t).store (y[j].data());
    }

    if (const int hold = holdFactor; hold >= 2)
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

    // The band layers and the tilt, the voices' own states and settings side by side.
    alignas (16) std::array<float, size> layer{3.0f, 3.0f, 3.0f, 3.0f}, lowState{}, midState{}, tiltState{},
        tiltAmount{}, tiltCoefficient{}, tiltNormaliser{1.0f, 1.0f, 1.0f, 1.0f};
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto& v = voices[static_cast<size_t> (indices[lane])];
        const auto at = static_cast<size_t> (lane);
        layer[at] = static_cast<float> (v.layer);
        lowState[at] = v.lowState;
        midState[at] = v.midState;
        tiltState[at] = v.tiltState;
        tiltAmount[at] = v.tiltAmount;
        tiltCoefficient[at] = v.tiltCoefficient;
        tiltNormaliser[at] = v.tiltNormaliser;
    }
    const auto lanesOf = [] (const std::array<float, size>& x) { return FloatLanes::load (x.data()); };
    const auto bandLayer = lanesOf (layer), amount = lanesOf (tiltAmount), coefficient = lanesOf (tiltCoefficient),
               normaliser = lanesOf (tiltNormaliser), keep = FloatLanes::broadcast (1.0f) - coefficient;
    const auto lowPass = FloatLanes::broadcast (1.0f - lowCrossover),
               midPass = FloatLanes::broadcast (1.0f - highCrossover);
    const auto lowKeep = FloatLanes::broadcast (lowCrossover), midKeep = FloatLanes::broadcast (highCrossover);
    const auto half = FloatLanes::broadcast (0.5f), zero = FloatLanes::broadcast (0.0f);
    const auto untilted = abs (amount);
    auto low = lanesOf (lowState), mid = lanesOf (midState), tilt = lanesOf (tiltState);
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        const auto x = FloatLanes::load (y[j].data());
        low = lowKeep * low + lowPass * x;
        const auto residual = x - low;
        mid = midKeep * mid + midPass * residual;
        const auto layered =
            whereBelow (bandLayer, half, low,
                        whereBelow (bandLayer, FloatLanes::broadcast (1.5f), mid,
                                    whereBelow (bandLayer, FloatLanes::broadcast (2.5f), residual - mid, x)));
        tilt = keep * tilt + coefficient * layered;
        const auto tilted = (layered + (tilt - layered) * amount) * normaliser;
        whereBelow (zero, untilted, tilted, layered).store (y[j].data());
    }
    low.store (lowState.data());
    mid.store (midState.data());
    tilt.store (tiltState.data());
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

    // The samples back to a voice a row, four samples at a time.
    const int whole = lanesIn (n);
    for (int j = 0; j < whole; j += size)
    {
        const auto k = static_cast<size_t> (j);
        std::array<FloatLanes, size> rows{FloatLanes::load (y[k].data()), FloatLanes::load (y[k + 1].data()),
                                          FloatLanes::load (y[k + 2].data()), FloatLanes::load (y[k + 3].data())};
        transpose (rows[0], rows[1], rows[2], rows[3]);
        for (int lane = 0; lane < lanes; ++lane)
            rows[static_cast<size_t> (lane)].store (voiceSamples[static_cast<size_t> (indices[lane])].data() + j);
    }
    for (int lane = 0; lane < lanes; ++lane)
    {
        auto& out = voiceSamples[static_cast<size_t> (indices[lane])];
        for (size_t j = static_cast<size_t> (whole); j < static_cast<size_t> (n); ++j)
            out[j] = y[j][static_cast<size_t> (lane)];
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
    alignas (16) std::array<float, size> decayGain{}, decayMultiplier{}, expSteepness{}, inverseDecayRange{},
        voicePunch{}, inverseRest{}, holdFraction{}, inverseRelease{}, sinceAttack{};
    std::array<bool, size> inLane{};
    for (int lane = 0; lane < lanes; ++lane)
    {
        const auto& v = voices[static_cast<size_t> (indices[lane])];
        const auto at = static_cast<size_t> (lane);
        inLane[at] = v.family == 0 && v.age >= v.attack;
        decayGain[at] = v.decayGain;
        decayMultiplier[at] = v.decayMultiplier;
        expSteepness[at] = v.expSteepness;
        inverseDecayRange[at] = v.inverseDecayRange;
        voicePunch[at] = v.punch;
        inverseRest[at] = v.inverseRest;
        holdFraction[at] = v.holdFraction;
        inverseRelease[at] = v.inverseRelease;
        sinceAttack[at] = static_cast<float> (v.age - v.attack);
    }
    const auto lanesOf = [] (const std::array<float, size>& x) { return FloatLanes::load (x.data()); };
    const auto multiplier = lanesOf (decayMultiplier), floor = lanesOf (expSteepness),
               range = lanesOf (inverseDecayRange), punch = lanesOf (voicePunch), rest = lanesOf (inverseRest),
               hold = lanesOf (holdFraction), release = lanesOf (inverseRelease), since = lanesOf (sinceAttack);
    const auto zero = FloatLanes::broadcast (0.0f), one = FloatLanes::broadcast (1.0f);
    auto gain = lanesOf (decayGain);
    alignas (16) LaneRows window;
    // Without punch in any lane the hold and line would only be worked out to be left unused.
    const auto shape = [&] (auto punched)
    {
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            auto envelope = (gain - floor) * range;
            gain = gain * multiplier;
            if constexpr (punched)
            {
                const auto u = min (max ((since + FloatLanes::broadcast (static_cast<float> (j))) * rest, zero), one);
                const auto line = whereBelow (u, hold, one, (one - u) * release);
                envelope = whereBelow (zero, punch, envelope + (line - envelope) * punch, envelope);
            }
            max (envelope, zero).store (window[j].data());
        }
    };
    if (std::any_of (voicePunch.begin(), voicePunch.end(), [] (float p) { return p > 0.0f; }))
        shape (std::true_type{});
    else
        shape (std::false_type{});
    gain.store (decayGain.data());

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
    const float leftGain = v.leftGain, rightGain = v.rightGain;
    const float sendGain = (leftGain + rightGain) * 0.5f * v.sendFactor;
    const float feedbackGain = bank == 0 ? (leftGain + rightGain) * 0.5f * v.feedbackFactor : 0.0f;

    using fx::FloatLanes;
    const auto add = [] (float* sum, FloatLanes y, float gain)
    { (FloatLanes::load (sum) + y * FloatLanes::broadcast (gain)).store (sum); };
    const auto windowed = [samples, window] (int j)
    {
        return window != nullptr ? FloatLanes::load (samples + j) * FloatLanes::load (window + j)
                                 : FloatLanes::load (samples + j);
    };
    const int whole = lanesIn (count);
    for (int j = 0; j < whole; j += FloatLanes::size)
    {
        const auto y = windowed (j);
        add (sumLeft + j, y, leftGain);
        add (sumRight + j, y, rightGain);
        add (sumSend + j, y, sendGain);
        add (sumFeedback + j, y, feedbackGain);
    }
    for (int j = whole; j < count; ++j)
    {
        const float y = window != nullptr ? samples[j] * window[j] : samples[j];
        sumLeft[j] += y * leftGain;
        sumRight[j] += y * rightGain;
        sumSend[j] += y * sendGain;
        sumFeedback[j] += y * feedbackGain;
    }
}
} // namespace qel::mirrel
