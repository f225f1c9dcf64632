/*
 * Connects the page with the preset store in both directions. The page calls native functions,
 * which act on the store and complete with its status object, in several cases extended by the
 * outcome. The other way, a timer tick compares the store's selection with a record of what was
 * last announced and emits an event when they differ. The native functions hold the store by
 * reference, so it must outlive the browser that uses these options.
 */
#include "PresetBridge.h"

#include <cmath>
#include <limits>

namespace qel::plugin
{
namespace
{
    // Fixed here, because presetRandomize ignores the page's arguments.
    constexpr float randomAmount = 0.8f;

    const char* const cannotWriteFactory = "This build cannot write factory presets.";

    juce::var failure (PresetStore& store, const char* message)
    {
        return presetResult (store, juce::Result::fail (message));
    }

    /** The page's step count as an integer: a number is truncated, a text read as an integer; values beyond the
        integer range are held at its ends rather than wrapped. */
    int stepCountOf (const juce::var& argument)
    {
        // The text "3.9" becomes 3.9 here and 3 at the end; a text without a leading number
        // becomes 0.
        const double value =
            argument.isString() ? argument.toString().getDoubleValue() : static_cast<double> (argument);
        // Tested before the limits are applied, since NaN has no place in a range and converting
        // it to an integer is undefined.
        if (! std::isfinite (value))
            return 0;
        // A double holds both ends of the integer range exactly, so the cast after the limit is
        // always defined: 1e12 gives 2147483647 and -2.7 gives -2.
        constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
        return static_cast<int> (std::trunc (juce::jlimit (lowest, highest, value)));
    }
} // namespace

juce::var presetResult (PresetStore& store, const juce::Result& result)
{
    auto answer = store.status();
    // The pointer refers to the object inside the answer, so the two properties appear in what is
    // returned. A status that is not an object goes back without them.
    if (auto* object = answer.getDynamicObject())
    {
        object->setProperty ("ok", result.wasOk());
        object->setProperty ("error", result.getErrorMessage());
    }
    return answer;
}

juce::WebBrowserComponent::Options presetBridge (juce::WebBrowserComponent::Options options, PresetStore& store,
                                                 juce::String factorySourceFolder)
{
    using Arguments = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    return std::move (options)
        .withNativeFunction ("presetList",
                             [&store] (Arguments, Completion done)
                             {
                                 // The scan comes before the status, so that the answer can
                                 // include what it found.
                                 store.scanUserPresets();
                                 done (store.status());
                             })
        .withNativeFunction ("presetLoad",
                             [&store] (Arguments args, Completion done)
                             {
                                 // The count is tested first, so a call with too few arguments
                                 // never reaches the store and gets the same answer as a failed
                                 // load. Any kind other than "user" is taken as factory.
                                 const bool loaded =
                                     args.size() >= 2 &&
                                     store.load (args[0].toString() == "user" ? PresetKind::user : PresetKind::factory,
                                                 args[1].toString());
                                 done (loaded ? presetResult (store, juce::Result::ok())
                                              : failure (store, "That preset is no longer there."));
                             })
        .withNativeFunction ("presetSave",
                             [&store, factorySourceFolder] (Arguments args, Completion done)
                             {
                                 // Only a build that may author factory presets would write there.
                                 juce::ignoreUnused (factorySourceFolder);
                                 // Count, then kind, then the save itself: the arguments "factory"
                                 // and "Init" stop at the second test. The result of saveUser is
                                 // passed on with its own message.
                                 if (args.size() < 2)
                                     done (failure (store, "No preset name."));
                                 else if (args[0].toString() != "user")
                                     done (failure (store, cannotWriteFactory));
                                 else
                                     done (presetResult (store, store.saveUser (args[1].toString())));
                             })
        .withNativeFunction ("presetStep",
                             [&store] (Arguments args, Completion done)
                             {
                                 // No argument means a step of 1, while an argument that is not a
                                 // finite number means a step of 0.
                                 store.step (args.isEmpty() ? 1 : stepCountOf (args[0]));
                                 done (store.status());
                             })
        .withNativeFunction ("presetDelete",
                             [&store] (Arguments args, Completion done)
                             {
                                 const bool deleted = ! args.isEmpty() && store.deleteUser (args[0].toString());
                                 done (deleted ? presetResult (store, juce::Result::ok())
                                               : failure (store, "Could not delete that preset."));
                             })
        .withNativeFunction ("presetUpdateFactory",
                             [&store] (Arguments, Completion done) { done (failure (store, cannotWriteFactory)); })
        .withNativeFunction ("presetDeleteFactory", [&store] (Arguments, Completion done)
                             { done (failure (store, "This build cannot delete factory presets.")); })
        .withNativeFunction ("presetRandomize",
                             [&store] (Arguments, Completion done)
                             {
                                 // The answer is the plain status, without "ok" and "error", as
                                 // for presetList and presetStep.
                                 store.randomize (randomAmount);
                                 done (store.status());
                             });
}

bool takePresetSelectionChange (PresetSelectionRecord& record, PresetStore& store, bool browserShowing)
{
    // Adoption may replace the selection, so it has to run before the kind, name and modified
    // state are read. Its answer is not needed, because the comparison with the record finds the
    // change.
    store.adoptMatchingPreset();
    const int kind = static_cast<int> (store.currentKind());
    const auto name = store.currentPresetName();
    // The reason names what differs; only whether there is one matters here.
    const bool modified = store.modifiedReason().isNotEmpty();

    // With a record of "Init" as unmodified, moving one of its parameters makes the modified state
    // true and the event due, and moving it back makes it due again.
    const bool due = ! record.sent || record.kind != kind || record.name != name || record.modified != modified;
    // Leaving the record untouched while hidden keeps the change due on the following ticks.
    if (! due || ! browserShowing)
        return false;
    record = {true, kind, name, modified};
    return true;
}

void pushPresetSelection (PresetSelectionRecord& record, juce::WebBrowserComponent& browser, PresetStore& store,
                          bool browserShowing)
{
    // The record is already updated when the event goes out, and the browser drops the event if it
    // is not visible. browserShowing must therefore agree with the browser's real visibility, or
    // the change is never announced.
    if (takePresetSelectionChange (record, store, browserShowing))
        browser.emitEventIfBrowserIsVisible ("presetSelection", juce::var());
}
} // namespace qel::plugin
