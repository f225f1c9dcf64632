/*
 * Checks the link between the processor's parameters and the page's controls. The constructor
 * sorts parameters into slider, toggle and combo box relays by kind, bridge() announces them in
 * the browser options, and attach() ties each relay to its parameter so that values flow. Both
 * tests use the fixed parameter set of TestProcessor.
 */
#include "shared/services/editor/ParameterRelays.h"

#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace qel::plugin::webface
{
namespace
{
    template <typename Relay>
    juce::StringArray names (const ParameterRelays::Named<Relay>& relays)
    {
        juce::StringArray result;
        for (const auto& [identifier, relay] : relays)
            result.add (identifier);
        return result;
    }

    // Keeps the order of the options' data, and the tests compare that order too.
    juce::StringArray initialised (const juce::WebBrowserComponent::Options& options, const char* kind)
    {
        juce::StringArray result;
        for (const auto& [key, value] : options.getInitialisationData())
            if (key == kind)
                result.add (value.toString());
        return result;
    }
} // namespace

TEST (ParameterRelays, OneRelayOfTheParametersKindUnderItsIdentifier)
{
    test::TestProcessor processor;
    ParameterRelays relays (*processor.state);

    // The unranged parameter has no relay; the integer one is a slider.
    EXPECT_EQ (names (relays.sliders), juce::StringArray ({"dly.time", "eq.pos"}));
    EXPECT_EQ (names (relays.toggles), juce::StringArray ({"dly.sync"}));
    EXPECT_EQ (names (relays.comboBoxes), juce::StringArray ({"gln.engine"}));
    EXPECT_EQ (relays.controlParameterIndex(), -1);

    // What the page sees: each name under its kind only, and an event channel per relay.
    const auto options = relays.bridge ({});
    EXPECT_EQ (initialised (options, "__juce__sliders"), juce::StringArray ({"dly.time", "eq.pos"}));
    EXPECT_EQ (initialised (options, "__juce__toggles"), juce::StringArray ({"dly.sync"}));
    EXPECT_EQ (initialised (options, "__juce__comboBoxes"), juce::StringArray ({"gln.engine"}));
    // Channel names join a singular prefix and the identifier, as in "__juce__slider" +
    // "dly.time", while the initialisation keys are plural.
    juce::StringArray events;
    for (const auto& [identifier, listener] : options.getEventListeners())
        events.add (identifier.toString());
    for (const char* event :
         {"__juce__sliderdly.time", "__juce__slidereq.pos", "__juce__toggledly.sync", "__juce__comboBoxgln.engine"})
        EXPECT_TRUE (events.contains (event)) << event;
}

TEST (ParameterRelays, AttachingBringsEachKnownRelayToItsParameter)
{
    test::TestProcessor processor;
    ParameterRelays relays (*processor.state);
    // Added before attach() so that it meets a relay without a parameter. It lands at index 2,
    // after "dly.time" and "eq.pos".
    relays.sliders.emplace_back ("gone.param", std::make_unique<juce::WebSliderRelay> ("gone.param"));
    relays.attach (*processor.state);

    EXPECT_FLOAT_EQ (relays.sliders[0].second->getValue(), 250.0f);
    EXPECT_FLOAT_EQ (relays.sliders[2].second->getValue(), 0.0f); // unknown to the state: left alone

    // The host value is normalised: 0.5 of the range 0 to 2000 reaches the relay as 1000.
    processor.state->getParameter ("dly.time")->setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (relays.sliders[0].second->getValue(), 1000.0f);
}
} // namespace qel::plugin::webface
