#pragma once

#include "shared/services/editor/WebEditor.h"

#include <cstdint>

class KestruneGlitchenProcessor;

/** Kestrune Glitchen's editor: parameter texts, and a 22 ms tick that streams the compressor's meter history while
    the Comp engine is selected. */
class KestruneGlitchenWebEditor final : public qel::plugin::webface::WebEditor
{
public:
    explicit KestruneGlitchenWebEditor (KestruneGlitchenProcessor& processor);
    ~KestruneGlitchenWebEditor() override;

private:
    Options addNatives (Options options) override;
    void tick (bool showing) override;

    std::uint32_t compMeterReadIndex = 0; // the next compressor meter entry the page has not seen
    KestruneGlitchenProcessor& productProcessor;
};
