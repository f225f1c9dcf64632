#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace qel::plugin::webface
{
/** The readings a page last heard, by event: the web view spends about a millisecond on every event, so a reading
    that stands still goes out once. forget() makes every reading go out afresh (for a page that was hidden). */
class ChangedReadings
{
public:
    using Emit = std::function<void (const juce::Identifier&, const juce::var&)>;

    /** Sends the payload unless the page last heard exactly this for the event. */
    void emit (const Emit& send, const juce::Identifier& event, const juce::var& payload)
    {
        auto& last = lastSent[event.toString()];
        if (last.has_value() && same (*last, payload))
            return;
        last = payload;
        send (event, payload);
    }

    [[nodiscard]] bool heard (const juce::Identifier& event) const { return lastSent.contains (event.toString()); }

    void forget() { lastSent.clear(); }

    /** Equal in type and value, arrays element by element and objects property by property, in order. */
    [[nodiscard]] static bool same (const juce::var& a, const juce::var& b)
    {
        if (const auto* x = a.getArray(), *y = b.getArray(); x != nullptr || y != nullptr)
            return x != nullptr && y != nullptr && std::equal (x->begin(), x->end(), y->begin(), y->end(), same);

        const auto* p = a.getDynamicObject();
        const auto* q = b.getDynamicObject();
        if (p == nullptr || q == nullptr)
            return p == q && a.equalsWithSameType (b);
        const auto& left = p->getProperties();
        const auto& right = q->getProperties();
        if (left.size() != right.size())
            return false;
        for (int i = 0; i < left.size(); ++i)
            if (left.getName (i) != right.getName (i) || ! same (*left.getVarPointerAt (i), *right.getVarPointerAt (i)))
                return false;
        return true;
    }

private:
    // Each event's last payload. The feeds build a new payload on every tick, so the one kept is never changed.
    std::map<juce::String, std::optional<juce::var>> lastSent;
};
} // namespace qel::plugin::webface
