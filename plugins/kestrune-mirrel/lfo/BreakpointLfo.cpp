/*
 * Turns a drawn list of breakpoints into a repeating modulation value. setPoints cleans and sorts
 * the list before swapping it in under a spin lock, and advance moves the phase by one sub-block
 * and evaluates the list there. With sync on, the phase is pulled towards the one the host's beat
 * implies; with sync off, it runs on at the period alone. evaluate finds the segment around a
 * phase, and segmentValue bends and scales it. toJson and fromJson carry the shape as text,
 * without range checks.
 */
#include "plugins/kestrune-mirrel/lfo/BreakpointLfo.h"

#include "shared/services/state/SafeParsing.h"

#include <algorithm>
#include <cmath>

namespace qel::mirrel
{
namespace
{
    // Together with the share below, this cap takes over once the phase error exceeds 0.04 cycle,
    // as 0.15 * 0.04 = 0.006.
    constexpr double largestCorrection = 0.006; // cycle per sub-block
    constexpr double correctionShare = 0.15;
    // Largest gap, in quarter notes, between the predicted and the reported beat that still counts
    // as continuous playback.
    constexpr double jumpBeats = 0.25;

    float finiteOr (float x, float fallback) noexcept
    {
        return std::isfinite (x) ? x : fallback;
    }

    double fraction (double v) noexcept
    {
        return v - std::floor (v);
    }
} // namespace

// One point at 0 keeps the list from starting empty, so the LFO gives 0 until a shape is set.
BreakpointLfo::BreakpointLfo()
    : list{LfoPoint{}}
{
}

std::vector<LfoPoint> BreakpointLfo::defaultShape()
{
    // The alternating curves round off the peaks: at phase 0.125 the first segment is half done
    // and already gives 0.875.
    return {{0.0f, 0.0f, -0.5f, false},
            {0.25f, 1.0f, 0.5f, false},
            {0.5f, 0.0f, -0.5f, false},
            {0.75f, -1.0f, 0.5f, false}};
}

void BreakpointLfo::setPoints (std::vector<LfoPoint> points)
{
    for (auto& p : points)
    {
        // The finite check comes first because clamp would let a NaN through; an infinity becomes
        // 0, not the nearer limit.
        p.x = std::clamp (finiteOr (p.x, 0.0f), 0.0f, 1.0f);
        p.y = std::clamp (finiteOr (p.y, 0.0f), -1.0f, 1.0f);
        // Only made finite: the bend, unlike x and y, has no range limit.
        p.curve = finiteOr (p.curve, 0.0f);
    }
    if (points.empty())
        points.push_back ({});
    // Stable, so points sharing an x keep their given order and a vertical step keeps its
    // direction.
    std::stable_sort (points.begin(), points.end(), [] (const LfoPoint& a, const LfoPoint& b) { return a.x < b.x; });
    {
        const juce::SpinLock::ScopedLockType held (lock);
        list.swap (points);
    }
    // The old list is freed here, outside the lock.
}

std::vector<LfoPoint> BreakpointLfo::points() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    // The copy is made while the lock is held; an advance in that time keeps its previous value.
    return list;
}

void BreakpointLfo::resetPhase() noexcept
{
    currentPhase = 0.0;
    expectedBeat = 0.0;
    // With wasPlaying cleared, the next synced advance jumps straight to the host's phase instead
    // of gliding there.
    hadPosition = wasPlaying = false;
    shownPhase.store (0.0f, std::memory_order_relaxed);
}

void BreakpointLfo::advance (int n, const LfoTransport& transport) noexcept
{
    if (n < 1)
        return;
    // A period of 0 gives an infinite step, which becomes 0: the phase then stands still.
    double increment = 1.0 / (static_cast<double> (period) * sampleRate);
    if (! std::isfinite (increment) || increment < 0.0)
        increment = 0.0;
    increment = std::min (increment, 1.0);

    if (transport.synced)
    {
        const double target = fraction (transport.beat * transport.cyclesPerBeat);
        // Also true when sync is switched on during playback: no beat is predicted yet, so the
        // phase glides to the host's.
        if (wasPlaying && (! hadPosition || std::abs (transport.beat - expectedBeat) <= jumpBeats))
        {
            double e = target - currentPhase;
            // Takes the shorter way round the cycle: from 0.98 to 0.02 the difference of -0.96
            // becomes +0.04, a correction of 0.006 forwards.
            e -= std::round (e);
            currentPhase += std::clamp (correctionShare * e, -largestCorrection, largestCorrection);
        }
        else
            currentPhase = target; // playback started, or the host jumped (a loop, a seek)
        // The beat the next call should report if playback simply continues.
        expectedBeat = transport.beat + n * transport.beatsPerSample;
        hadPosition = true;
    }
    else
        hadPosition = false;
    wasPlaying = transport.playing;
    // A beat that is not finite ends up in the phase, and without this reset it would stay there.
    if (! std::isfinite (currentPhase))
        currentPhase = 0.0;
    currentPhase = fraction (currentPhase + n * increment);

    const juce::SpinLock::ScopedTryLockType held (lock);
    if (held.isLocked())
        lastValue = evaluate (list, static_cast<float> (currentPhase));
    // Stored even when the list was locked, so the shown phase keeps moving while the value waits.
    shownPhase.store (static_cast<float> (currentPhase), std::memory_order_relaxed);
}

float BreakpointLfo::valueAt (float p) const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return evaluate (list, p);
}

float BreakpointLfo::evaluate (const std::vector<LfoPoint>& points, float p) noexcept
{
    if (points.empty())
        return 0.0f;
    if (points.size() == 1)
        return points.front().y;
    const float q = p - std::floor (p);
    // The first match wins: at an x shared by two segments the earlier one decides, so a held
    // value still applies exactly at the next point's x.
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i - 1].x <= q && q <= points[i].x)
            return segmentValue (points[i - 1], points[i], q);

    // The wrap-around segment, from the last point to the first one a cycle later; the last point's curve shapes it.
    auto first = points.front();
    first.x += 1.0f;
    return segmentValue (points.back(), first, q < points.front().x ? q + 1.0f : q);
}

float BreakpointLfo::segmentValue (const LfoPoint& a, const LfoPoint& b, float t) noexcept
{
    if (a.hold)
        return a.y;
    const float span = b.x - a.x;
    // Two points at the same x have no length to divide by; the start value is used.
    float u = span <= 0.0f ? 0.0f : std::clamp ((t - a.x) / span, 0.0f, 1.0f);
    if (a.curve != 0.0f)
    {
        // A curve of 0.5 gives the exponent 3: halfway through, u becomes 0.125, or 0.875 for
        // -0.5.
        const float e = std::abs (a.curve) * 4.0f + 1.0f;
        u = a.curve > 0.0f ? std::pow (u, e) : 1.0f - std::pow (1.0f - u, e);
    }
    return a.y + (b.y - a.y) * u;
}

juce::String BreakpointLfo::toJson (const std::vector<LfoPoint>& points)
{
    juce::Array<juce::var> items;
    for (const auto& p : points)
    {
        // The var built from this pointer shares ownership by reference count, so nothing here
        // deletes the object.
        auto* item = new juce::DynamicObject();
        item->setProperty ("x", static_cast<double> (p.x));
        item->setProperty ("y", static_cast<double> (p.y));
        item->setProperty ("curve", static_cast<double> (p.curve));
        item->setProperty ("hold", p.hold);
        items.add (juce::var (item));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("points", items);
    return juce::JSON::toString (
        juce::var (root),
        juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::singleLine).withMaxDecimalPlaces (15));
}

std::vector<LfoPoint> BreakpointLfo::fromJson (const juce::String& text)
{
    std::vector<LfoPoint> points;
    const auto parsed = plugin::parseJsonSafely (text);
    if (! parsed.isObject())
        return points;
    const auto* items = parsed["points"].getArray();
    if (items == nullptr)
        return points;
    for (const auto& item : *items)
    {
        if (! item.isObject())
            continue;
        // A missing number reads as 0 and a missing hold as false; setPoints later does the range
        // checks and sorting.
        points.push_back ({static_cast<float> (item["x"]), static_cast<float> (item["y"]),
                           static_cast<float> (item["curve"]), static_cast<bool> (item["hold"])});
    }
    return points;
}
} // namespace qel::mirrel
