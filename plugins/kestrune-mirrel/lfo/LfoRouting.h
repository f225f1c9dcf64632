#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace qel::mirrel
{
struct LfoRoute
{
    juce::String paramId;
    float amount = 0.0f; // -1..1; the sign sets the direction
};

/** The routes' JSON form: an array of {"paramId", "amount"}. */
namespace LfoRouting
{
    [[nodiscard]] juce::String toJson (const std::vector<LfoRoute>& routes);
    /** The routes of a text; none for an empty text; nothing when the text is not a JSON array. A route in the older
        form, with "depth" in place of "amount", gets twice its depth. */
    [[nodiscard]] std::optional<std::vector<LfoRoute>> fromJson (const juce::String& text);
} // namespace LfoRouting

/** A stored amount as a number: finite, clamped to -1..1; a missing value gives 0. */
[[nodiscard]] float routeAmountFromVar (const juce::var& value, float scale);

/** The value a route moves a parameter to: the LFO swings it by up to ±|amount| / 2 of its normalised travel around
    the knob, inside a window moved inward near the ends so that the whole swing fits. */
[[nodiscard]] float routedValue (const juce::NormalisableRange<float>& range, float value, float amount,
                                 float lfoValue) noexcept;

/** Up to 8 routes, swapped in under a lock that the audio thread holds only to look one up. */
class LfoRouteList
{
public:
    static constexpr size_t maximumRoutes = 8;

    /** Any thread but the audio thread. */
    void setRoutes (std::vector<LfoRoute> routes);
    [[nodiscard]] std::vector<LfoRoute> routes() const;

    /** Audio thread: the lock is tried once; while a writer holds it there are no routes for that sub-block. */
    [[nodiscard]] bool hasRoutes() const noexcept;
    [[nodiscard]] float amountFor (const juce::String& paramId) const noexcept;

private:
    mutable juce::SpinLock lock;
    std::vector<LfoRoute> list;
};
} // namespace qel::mirrel
