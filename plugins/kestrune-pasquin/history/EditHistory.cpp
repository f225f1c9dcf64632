/*
 * Keeps copies of patterns in a list that is limited in size, to be looked up by id or listed for
 * the page. Entries made by snapshotBefore also go through pushHistory, so both kinds share one id
 * counter and one limit.
 */
#include "EditHistory.h"

namespace qel::pasquin
{
void EditHistory::pushHistory (const Pattern& pattern, int slot, const juce::String& label)
{
    historyEntries.push_back ({nextHistoryId++, slot, label, pattern});
    // The 33rd entry drops the oldest, so an id handed out earlier can stop resolving and a
    // pointer from find does not outlive the next push.
    if (historyEntries.size() > maxEntries)
        historyEntries.erase (historyEntries.begin());
}

void EditHistory::snapshotBefore (int slot, const Pattern& pattern)
{
    // A second dice with no edit in between finds its own last result here and adds no copy of it.
    if (historyEntries.empty() || historyEntries.back().slot != slot ||
        ! patternsMatch (historyEntries.back().pattern, pattern))
        pushHistory (pattern, slot, "Before");
}

const HistoryEntry* EditHistory::find (int id) const noexcept
{
    for (const auto& entry : historyEntries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

juce::var EditHistory::historyToVar() const
{
    juce::Array<juce::var> view;
    for (const auto& entry : historyEntries)
    {
        juce::Array<juce::var> on, degree;
        // The stored length is clamped because it bounds the indexing of both step arrays.
        const int length = juce::jlimit (0, numSteps, static_cast<int> (entry.pattern.lengths[notesLane]));
        for (int step = 0; step < length; ++step)
        {
            on.add (entry.pattern.on[static_cast<std::size_t> (step)]);
            degree.add (static_cast<int> (entry.pattern.degree[static_cast<std::size_t> (step)]));
        }
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", entry.id);
        object->setProperty ("slot", entry.slot);
        object->setProperty ("label", entry.label);
        object->setProperty ("on", on);
        object->setProperty ("degree", degree);
        view.add (juce::var (object));
    }
    return view;
}
} // namespace qel::pasquin
