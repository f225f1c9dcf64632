#include "Platform.h"

namespace qel::plugin::platform
{
std::unique_ptr<WarmBrowserEnvironment> startWarmBrowserEnvironment (const std::string&)
{
    // The Linux browser keeps its page storage in its own place and starts its own helper process for every
    // view, so there is nothing to keep running: the holder only gives the module the same life cycle here.
    return std::make_unique<WarmBrowserEnvironment>();
}
} // namespace qel::plugin::platform
