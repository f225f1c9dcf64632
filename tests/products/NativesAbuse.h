#pragma once

#include "shared/services/editor/WebEditor.h"
#include "tests/support/Instrumented.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace kestrune::test
{
/** One argument list that a broken or hostile page could send to a native. */
struct AbusiveCall
{
    const char* what;
    juce::Array<juce::var> args;
};

/** Missing, mistyped (a string for a number, an object for an array, null, a number for a text) and huge
    arguments (a 10 MB text, an array nested 5000 deep, a thousand arguments). */
inline std::vector<AbusiveCall> abusiveCalls()
{
    constexpr int hugeTextBytes = 10 * 1024 * 1024;
    constexpr int deepNesting = 5000;
    constexpr int manyArguments = 1000;

    juce::var object (new juce::DynamicObject());
    object.getDynamicObject()->setProperty ("name", juce::var (juce::Array<juce::var>{1, 2}));
    juce::var deep = juce::Array<juce::var>{};
    for (int i = 0; i < deepNesting; ++i)
        deep = juce::Array<juce::var>{deep};
    const auto huge = juce::String::repeatedString ("A", hugeTextBytes);
    juce::Array<juce::var> many;
    for (int i = 0; i < manyArguments; ++i)
        many.add (i);
    const auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    return {
        {"no argument", {}},
        {"null", {juce::var()}},
        {"undefined", {juce::var::undefined()}},
        {"nulls", {juce::var(), juce::var(), juce::var(), juce::var()}},
        {"text for a number", {"twelve", "1e999", "-", "NaN"}},
        {"number for a text", {42, -1, 1.0e308, -0.0}},
        {"non-finite numbers", {nan, inf, -inf, nan}},
        {"extreme integers",
         {std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min(),
          std::numeric_limits<int>::min(), 2147483648.0}},
        {"object for an array", {object, object}},
        {"array for an object", {juce::Array<juce::var>{1, "x"}, juce::Array<juce::var>{}}},
        {"booleans", {true, false, true}},
        {"binary", {juce::var (juce::MemoryBlock (64, true))}},
        {"path-like texts", {"../../../etc/passwd", "CON", "~", "/"}},
        {"JSON texts", {"{\"a\": [1, 2]}", "[[[[[[", "{'\"': ["}},
        {"10 MB text", {huge, huge}},
        {"array 5000 deep", {deep, deep}},
        {"a thousand arguments", many},
    };
}

/** Calls every native of the options with every abusive argument list and checks that each answers at once with
    a value or an error text: exactly one completion, before the call returns, within a few seconds, and without a
   crash. */
inline void expectEveryNativeAnswers (const juce::WebBrowserComponent::Options& options)
{
    constexpr auto slowest = std::chrono::seconds (5) * instrumentedSlowdown;
    const auto natives = options.getNativeFunctions();
    ASSERT_FALSE (natives.empty());
    for (const auto& [name, native] : natives)
    {
        for (const auto& call : abusiveCalls())
        {
            int answers = 0;
            const auto start = std::chrono::steady_clock::now();
            native (call.args, [&answers] (juce::var) { ++answers; });
            EXPECT_LT (std::chrono::steady_clock::now() - start, slowest) << name.toString() << ", " << call.what;
            EXPECT_EQ (answers, 1) << name.toString() << ", " << call.what;
        }
    }
}

/** The same for every native of a product's editor, taken from the options that its browser was built from (the
    editor opens without a display; its page never loads, and nothing here needs it to). The processor is made by
    `make` in a home folder of its own, with the message thread running. */
inline void expectEveryEditorNativeAnswers (
    const std::function<std::unique_ptr<juce::AudioProcessor> (const juce::File& home)>& make)
{
    const juce::ScopedJuceInitialiser_GUI messageThread;
    const TestHome home;
    const auto processor = make (home.folder());
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    auto* web = dynamic_cast<qel::plugin::webface::WebEditor*> (editor.get());
    ASSERT_NE (web, nullptr) << "the editor is no web editor";
    expectEveryNativeAnswers (web->buildOptions());
}

/** The same for a product whose processor is made without arguments. */
template <typename Processor>
void expectEveryEditorNativeAnswers()
{
    expectEveryEditorNativeAnswers ([] (const juce::File&) { return std::make_unique<Processor>(); });
}
} // namespace kestrune::test
