/*
 * Stores which parameters the LFO moves and by how much, and works out the moved values. fromJson
 * and toJson convert the routes, with routeAmountFromVar bounding each amount as it is read.
 * LfoRouteList holds the list in use behind a spin lock: setRoutes replaces it whole, while
 * hasRoutes and amountFor give up at once if the lock is taken. routedValue needs no shared state
 * and can be called for any range.
 */
#include "plugins/kestrune-mirrel/lfo/LfoRouting.h"

#include "shared/services/state/SafeParsing.h"

#include <algorithm>
#include <cmath>

namespace qel::mirrel
{
juce::String LfoRouting::toJson (const std::vector<LfoRoute>& routes)
{
    juce::Array<juce::var> items;
    for (const auto& r : routes)
    {
        auto* item = new juce::DynamicObject();
        item->setProperty ("paramId", r.paramId);
        item->setProperty ("amount", static_cast<double> (r.amount));
        items.add (juce::var (item));
    }
    return juce::JSON::toString (
        juce::var (items),
        juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::singleLine).withMaxDecimalPlaces (15));
}

std::optional<std::vector<LfoRoute>> LfoRouting::fromJson (const juce::String& text)
{
    std::vector<LfoRoute> routes;
    if (text.trim().isEmpty())
        return routes;
    const auto parsed = plugin::parseJsonSafely (text);
    const auto* items = parsed.getArray();
    if (items == nullptr)
        return std::nullopt;
    for (const auto& item : *items)
    {
        const auto* object = item.getDynamicObject();
        if (object == nullptr)
            continue;
        LfoRoute route;
        route.paramId = item["paramId"].toString();
        // "amount" wins when both are present. A depth of 0.3 becomes 0.6, and 0.8 becomes 1.6,
        // clamped to 1.
        route.amount = object->hasProperty ("amount") ? routeAmountFromVar (item["amount"], 1.0f)
                                                      : routeAmountFromVar (item["depth"], 2.0f);
        // Routes without an ID are dropped; repeated IDs are kept, and amountFor then uses the
        // first.
        if (route.paramId.isNotEmpty())
            routes.push_back (route);
    }
    return routes;
}

float routeAmountFromVar (const juce::var& value, float scale)
{
    if (value.isVoid() || value.isUndefined())
        return 0.0f;
    const float amount = static_cast<float> (static_cast<double> (value)) * scale;
    return std::isfinite (amount) ? std::clamp (amount, -1.0f, 1.0f) : 0.0f;
}

float routedValue (const juce::NormalisableRange<float>& range, float value, float amount, float lfoValue) noexcept
{
    // An early exit, so that an unrouted value comes back exactly, without conversion or snapping.
    if (amount == 0.0f)
        return value;
    const float normalised = range.convertTo0to1 (value);
    const float half = std::min (std::abs (amount), 1.0f) * 0.5f;
    // With a knob at 0.9 and an amount of 0.4, half is 0.2 and the centre moves to 0.8, so the
    // swing covers 0.6 to 1.0.
    const float base = normalised < half ? half : std::min (1.0f - half, normalised);
    const float swung = std::clamp (base + (amount < 0.0f ? -lfoValue : lfoValue) * half, 0.0f, 1.0f);
    return range.snapToLegalValue (range.convertFrom0to1 (swung));
}

void LfoRouteList::setRoutes (std::vector<LfoRoute> routes)
{
    // Routes past the limit are cut from the end. This happens before the lock, which then covers
    // only the swap.
    if (routes.size() > maximumRoutes)
        routes.resize (maximumRoutes);
    {
        const juce::SpinLock::ScopedLockType held (lock);
        list.swap (routes);
    }
}

std::vector<LfoRoute> LfoRouteList::routes() const
{
    const juce::SpinLock::ScopedLockType held (lock);
    return list;
}

bool LfoRouteList::hasRoutes() const noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    return held.isLocked() && ! list.empty();
}

float LfoRouteList::amountFor (const juce::String& paramId) const noexcept
{
    const juce::SpinLock::ScopedTryLockType held (lock);
    if (! held.isLocked())
        return 0.0f;
    for (const auto& r : list)
        if (r.paramId == paramId)
            return r.amount;
    return 0.0f;
}
} // namespace qel::mirrel
