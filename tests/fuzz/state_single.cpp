// The single effects' restore through the single-engine shell, with the modulation effect as its product.

#include "StateTarget.h"
#include "plugins/kestrune-modulation/KestruneModulationProcessor.h"

qel::plugin::ProcessorBase& kestrune::fuzz::stateProcessor()
{
    scratchHome();
    startFramework();
    static KestruneModulationProcessor instance;
    return instance;
}
