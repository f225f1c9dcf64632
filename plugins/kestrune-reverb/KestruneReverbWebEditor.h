#pragma once

#include "shared/services/editor/WebEditor.h"

class KestruneReverbProcessor;

/** Kestrune Reverb's editor: parameter texts only. It has no tick, so its page learns the preset state from the
    answers of the preset natives. */
class KestruneReverbWebEditor final : public qel::plugin::webface::WebEditor
{
public:
    explicit KestruneReverbWebEditor (KestruneReverbProcessor& processor);
    ~KestruneReverbWebEditor() override;

private:
    Options addNatives (Options options) override;
};
