#pragma once

#include "shared/services/editor/WebEditor.h"
#include "shared/services/processor/ProcessorBase.h"

namespace kestrune::test
{
/** The web editor's test plug-in: a gain ("gain", dB), a switch ("bypass") and a choice ("mode"), with the
    family's processor base, so that presets and the face record work as in a product. */
class EditorFixtureProcessor final : public qel::plugin::ProcessorBase
{
public:
    EditorFixtureProcessor();

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlock;
    double getTailLengthSeconds() const override { return 0; }

    juce::AudioProcessorEditor* createEditor() override;

private:
    std::atomic<float>& gainDb;
};

/** The family's web editor on the test page. Besides the shared natives the page gets "testPhase" (the run it is
    in), "testReport" (one line for the test to read), "editorSize", "parameterValue" and "setParameter". The report
    "done" saves the processor's state for a later run and closes the host's window.

    The environment names the files: KESTRUNE_EDITOR_FIXTURE_REPORT (the report lines, appended),
    KESTRUNE_EDITOR_FIXTURE_STATE (the state written at "done") and KESTRUNE_EDITOR_FIXTURE_PHASE. */
class EditorFixtureEditor final : public qel::plugin::webface::WebEditor
{
public:
    explicit EditorFixtureEditor (EditorFixtureProcessor& processor);
    ~EditorFixtureEditor() override;

private:
    Options addNatives (Options options) override;
    void finish();

    EditorFixtureProcessor& fixture;
};
} // namespace kestrune::test
