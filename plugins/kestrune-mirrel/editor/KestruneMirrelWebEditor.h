#pragma once

#include "editor/MirrelPageFeed.h"
#include "shared/services/editor/WebEditor.h"

namespace qel::mirrel
{
class KestruneMirrelProcessor;

/** Kestrune Mirrel's editor: the page of the grain field, the LFO editor and the freeze loop, with the header's
    tuner and EQ spectrum, the LFO and loop natives, the knob texts, and a 33 ms tick of tempo, LFO phase, grains
    and meters. */
class KestruneMirrelWebEditor final : public plugin::webface::WebEditor
{
public:
    explicit KestruneMirrelWebEditor (KestruneMirrelProcessor& processor);
    ~KestruneMirrelWebEditor() override;

    static constexpr int designWidth = 990, designHeight = 563;

    [[nodiscard]] juce::String formatKnobValue (const juce::String& parameterId) const override;

private:
    Options addHeaderTools (Options options) override;
    Options addNatives (Options options) override;
    void tick (bool showing) override;

    MirrelPageFeed feed;
};
} // namespace qel::mirrel
