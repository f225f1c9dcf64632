/*
 * A small plug-in whose editor is a web page that runs the test itself. The page calls the native
 * functions added here to read and set parameters and to report its findings line by line into a
 * file. The line "done" ends the run: the state is saved and the host's window is asked to close.
 * Processor and editor share the parameter tree, which the processor owns and must keep alive
 * longer than the editor.
 */
#include "EditorFixture.h"

#include "HostWindow.h"
#include "shared/services/editor/EmbeddedPage.h"

namespace kestrune::test
{
namespace
{
    constexpr int openingWidth = 320, openingHeight = 480;
    constexpr int tickMilliseconds = 22;

    // The processor's constructor looks "gain" up by its identifier, so that one must stay as it
    // is here.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        constexpr float lowestDb = -60, highestDb = 12;
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID{"gain", 1}, "Gain", juce::NormalisableRange<float> (lowestDb, highestDb), 0.0f));
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID{"bypass", 1}, "Bypass", false));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID{"mode", 1}, "Mode",
                                                                  juce::StringArray{"Soft", "Hard", "Wild"}, 0));
        return layout;
    }

    // An unset variable or a relative path gives the empty File, which finish() takes as nothing
    // to save.
    juce::File fileFromEnvironment (const char* name)
    {
        const auto path = juce::SystemStats::getEnvironmentVariable (name, {});
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    qel::plugin::webface::WebEditorSettings fixtureSettings()
    {
        qel::plugin::webface::WebEditorSettings settings;
        settings.defaultWidth = openingWidth;
        settings.defaultHeight = openingHeight;
        settings.timerPeriodMs = tickMilliseconds;
        settings.devPageUrl = "http://localhost:5990/";
        settings.page = qel::plugin::webface::embeddedPage();
        return settings;
    }
} // namespace

// gainDb refers to the value inside the parameter tree, so later changes arrive without a
// listener. The base class has built the tree by the time the reference is bound.
EditorFixtureProcessor::EditorFixtureProcessor()
    : ProcessorBase ({"EditorFixture", "kestrune-editor-fixture"}, createParameterLayout(), {})
    , gainDb (*parameterState().getRawParameterValue ("gain"))
{
}

void EditorFixtureProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The value is read once per block, so a change takes effect at a block's start. The lowest
    // setting, -60 dB, is a factor of 0.001 and not silence.
    buffer.applyGain (juce::Decibels::decibelsToGain (gainDb.load()));
}

juce::AudioProcessorEditor* EditorFixtureProcessor::createEditor()
{
    return new EditorFixtureEditor (*this);
}

EditorFixtureEditor::EditorFixtureEditor (EditorFixtureProcessor& processorToShow)
    : WebEditor (processorToShow, fixtureSettings())
    , fixture (processorToShow)
{
    // Called from the body, when fixture is set and virtual calls reach this class's addNatives;
    // neither holds yet inside the base constructor.
    openPage();
}

EditorFixtureEditor::~EditorFixtureEditor()
{
    // Closes the page while the members that the natives use still exist; in the base destructor
    // they would be gone.
    closePage();
}

EditorFixtureEditor::Options EditorFixtureEditor::addNatives (Options options)
{
    using Arguments = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;
    // The lambdas that capture this reference hold on to the processor's tree itself, so they stay
    // valid after this function returns.
    auto& state = fixture.parameterState();

    options =
        std::move (options)
            .withNativeFunction (
                "testPhase", [] (Arguments, Completion done)
                { done (juce::SystemStats::getEnvironmentVariable ("KESTRUNE_EDITOR_FIXTURE_PHASE", "first")); })
            .withNativeFunction (
                "testReport",
                [this] (Arguments args, Completion done)
                {
                    const auto line = args.isEmpty() ? juce::String() : args[0].toString();
                    // The line is in the file before the page gets its answer, so the reports keep
                    // the order in which the page waits for them.
                    fileFromEnvironment ("KESTRUNE_EDITOR_FIXTURE_REPORT").appendText (line + "\n", false, false, "\n");
                    done (true);
                    if (line == "done")
                        finish();
                })
            .withNativeFunction ("editorSize",
                                 [this] (Arguments, Completion done) {
                                     done (juce::Array<juce::var>{getWidth(), getHeight()});
                                 })
            .withNativeFunction ("parameterValue",
                                 [&state] (Arguments args, Completion done)
                                 {
                                     // Answers with the plain value, such as -6 for the gain, or
                                     // with an empty var when the identifier is unknown.
                                     const auto* value = state.getRawParameterValue (args[0].toString());
                                     done (value != nullptr ? juce::var (value->load()) : juce::var());
                                 })
            .withNativeFunction ("setParameter",
                                 [&state] (Arguments args, Completion done)
                                 {
                                     auto* parameter = state.getParameter (args[0].toString());
                                     if (parameter != nullptr)
                                     {
                                         // The value is taken as normalised, 0 to 1, unlike the
                                         // one parameterValue gives: 0.75 sets the gain to -60 +
                                         // 0.75 x 72 = -6 dB. The gesture around it marks the
                                         // change as one user action for the host.
                                         parameter->beginChangeGesture();
                                         parameter->setValueNotifyingHost (static_cast<float> (args[1]));
                                         parameter->endChangeGesture();
                                     }
                                     done (parameter != nullptr);
                                 });
    return withKnobTexts (std::move (options));
}

void EditorFixtureEditor::finish()
{
    // Without a state file the saving is left out, but the window is still asked to close.
    if (const auto stateFile = fileFromEnvironment ("KESTRUNE_EDITOR_FIXTURE_STATE"); stateFile != juce::File())
    {
        juce::MemoryBlock chunk;
        fixture.getStateInformation (chunk);
        stateFile.replaceWithData (chunk.getData(), chunk.getSize());
    }
    // After the answer has gone back to the page.
    juce::Component::SafePointer<juce::Component> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            // By the time this runs the editor may have been deleted, which clears the pointer, or
            // may have no native window any more.
            if (self != nullptr && self->getPeer() != nullptr)
                askHostWindowToClose (self->getPeer()->getNativeHandle());
        });
}
} // namespace kestrune::test

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper calls this by name, so it stands outside the namespace; the caller owns
    // the processor.
    return new kestrune::test::EditorFixtureProcessor();
}
