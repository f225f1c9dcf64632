#pragma once

#include "plugins/kestrune-pasquin/song/Song.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace qel::pasquin
{
/** One pattern as a dice or mutation left it, or as it was just before one. */
struct HistoryEntry
{
    int id = 0;
    int slot = 0; // the pattern it was made in
    juce::String label;
    Pattern pattern;
};

/** The edit history of a running processor: at most 32 entries, oldest first, with ids that are never reused. It
    is not part of the state or of presets. */
class EditHistory
{
public:
    static constexpr std::size_t maxEntries = 32;

    void pushHistory (const Pattern& pattern, int slot, const juce::String& label);

    /** Records a "Before" entry unless the newest entry already holds this pattern of this slot. */
    void snapshotBefore (int slot, const Pattern& pattern);

    [[nodiscard]] const HistoryEntry* find (int id) const noexcept;
    [[nodiscard]] const std::vector<HistoryEntry>& entries() const noexcept { return historyEntries; }
    [[nodiscard]] int nextId() const noexcept { return nextHistoryId; }

    /** The page's view: id, slot, label and the notes (flags and degrees) over each entry's note-lane length. */
    [[nodiscard]] juce::var historyToVar() const;

private:
    std::vector<HistoryEntry> historyEntries;
    int nextHistoryId = 1;
};
} // namespace qel::pasquin
