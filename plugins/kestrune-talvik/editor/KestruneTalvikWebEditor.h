#pragma once

#include "editor/TalvikPageFeed.h"
#include "shared/services/editor/FeedWebEditor.h"

namespace qel::talvik
{
class KestruneTalvikProcessor;

/** Kestrune Talvik's editor: the page of four units, with the header's tuner and EQ spectrum, the pitch-wave
    catalogue, the delay times and knob texts, and a 22 ms tick of the delay, modulation and compressor meters. */
class KestruneTalvikWebEditor final : public plugin::webface::FeedWebEditor<TalvikPageFeed>
{
public:
    explicit KestruneTalvikWebEditor (KestruneTalvikProcessor& processor);

    static constexpr int designWidth = 910, designHeight = 651;
};
} // namespace qel::talvik
