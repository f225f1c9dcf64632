#pragma once

#include "PresetStore.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace qel::plugin
{
/** What the editor last told the page about the selection; "presetSelection" goes out when it no longer holds. */
struct PresetSelectionRecord
{
    bool sent = false;
    int kind = 0; // PresetKind
    juce::String name;
    bool modified = false;
};

/** Adds the eight preset natives to the browser options: presetList, presetLoad, presetSave, presetStep,
    presetDelete, presetUpdateFactory, presetDeleteFactory and presetRandomize. `factorySourceFolder` is where a
    build that may author factory presets would write them; these builds never do. */
[[nodiscard]] juce::WebBrowserComponent::Options presetBridge (juce::WebBrowserComponent::Options options,
                                                               PresetStore& store, juce::String factorySourceFolder);

/** The store's status object with "ok" and "error" (the failure's message, or empty) added. */
[[nodiscard]] juce::var presetResult (PresetStore& store, const juce::Result& result);

/** Brings the record up to date and answers true when "presetSelection" is due: nothing was sent yet, or the
    kind, name or modified state changed. While the browser is not showing the record is left alone, so the event
    follows as soon as it shows. */
bool takePresetSelectionChange (PresetSelectionRecord& record, PresetStore& store, bool browserShowing);

/** Run first on every tick of the editor's timer: sends "presetSelection" (no payload) when it is due. */
void pushPresetSelection (PresetSelectionRecord& record, juce::WebBrowserComponent& browser, PresetStore& store,
                          bool browserShowing);
} // namespace qel::plugin
