#include "shared/services/editor/CompressorMeterEvent.h"

namespace qel::plugin::webface
{
juce::var buildCompMeterEvent (std::uint32_t& readIndex, const fx::CompressorEngine& compressor, bool showing,
                               float thr)
{
    return buildCompMeterEvent<fx::CompressorEngine> (readIndex, compressor, showing, thr);
}
} // namespace qel::plugin::webface
