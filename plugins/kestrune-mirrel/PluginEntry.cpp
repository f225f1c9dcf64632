/*
 * Gives the host a new processor, which the caller then owns.
 */
#include "KestruneMirrelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qel::mirrel::KestruneMirrelProcessor();
}
