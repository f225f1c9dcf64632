#pragma once

#include "editor/MirrelPageFeed.h"
#include "shared/services/editor/FeedWebEditor.h"

namespace qel::mirrel
{
class KestruneMirrelProcessor;

/** Kestrune Mirrel's editor: the page of the grain field, the LFO editor and the freeze loop, with the header's
    tuner and EQ spectrum, the LFO and loop natives, the knob texts, and a 33 ms tick of tempo, LFO phase, grains
    and meters. */
class KestruneMirrelWebEditor final : public plugin::webface::FeedWebEditor<MirrelPageFeed>
{
public:
    explicit KestruneMirrelWebEditor (KestruneMirrelProcessor& processor);

    static constexpr int designWidth = 990, designHeight = 563;
};
} // namespace qel::mirrel
