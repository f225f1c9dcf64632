// Talvik's restore: the shared checks and repair, its preset selection, face and its delay's tempo-synced state.

#include "StateTarget.h"
#include "plugins/kestrune-talvik/KestruneTalvikProcessor.h"

qel::plugin::ProcessorBase& kestrune::fuzz::stateProcessor()
{
    startFramework();
    static qel::talvik::KestruneTalvikProcessor instance (scratchHome().getChildFile ("maker"));
    return instance;
}
