/*
 * Gives the host a new processor, which the host then owns.
 */
#include "KestruneTalvikProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qel::talvik::KestruneTalvikProcessor();
}
