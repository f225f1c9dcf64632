#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace qel::plugin::webface
{
/** An object for a page, as a native's answer or an event's payload: pageObject ({{"name", value}, ...}). */
inline juce::var pageObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}
} // namespace qel::plugin::webface
