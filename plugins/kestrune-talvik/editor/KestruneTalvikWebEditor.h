#pragma once

#include "editor/TalvikPageFeed.h"
#include "shared/services/editor/WebEditor.h"

namespace qel::talvik
{
class KestruneTalvikProcessor;

/** Kestrune Talvik's editor: the page of four units, with the header's tuner and EQ spectrum, the pitch-wave
    catalogue, the delay times and knob texts, and a 22 ms tick of the delay, modulation and compressor meters. */
class KestruneTalvikWebEditor final : public plugin::webface::WebEditor
{
public:
    explicit KestruneTalvikWebEditor (KestruneTalvikProcessor& processor);
    ~KestruneTalvikWebEditor() override;

    static constexpr int designWidth = 910, designHeight = 651;

    [[nodiscard]] juce::String formatKnobValue (const juce::String& parameterId) const override;

private:
    Options addHeaderTools (Options options) override;
    Options addNatives (Options options) override;
    void tick (bool showing) override;

    TalvikPageFeed feed;
};
} // namespace qel::talvik
