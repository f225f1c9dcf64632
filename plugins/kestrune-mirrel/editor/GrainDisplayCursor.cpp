/*
 * Packs a grain record into six array entries that are told apart by position alone, with its
 * floats widened to the doubles juce::var stores.
 */
#include "editor/GrainDisplayCursor.h"

namespace qel::mirrel
{
juce::var GrainDisplayCursor::recordToVar (const GrainDisplayRecord& record)
{
    const auto widened = [] (float value) { return juce::var (static_cast<double> (value)); };
    return juce::Array<juce::var>{widened (record.octaves), widened (record.pan),    widened (record.gain),
                                  widened (record.seconds), record.reversed ? 1 : 0, widened (record.scatter)};
}
} // namespace qel::mirrel
