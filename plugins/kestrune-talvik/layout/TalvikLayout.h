#pragma once

#include "shared/engines/parameters/ModuleFamilies.h"

namespace qel::talvik
{
/** The namings of the three module families within the multi-effect: "gln.ring.freq", "mod.trem.rate", ... */
[[nodiscard]] fx::ParameterNaming glitchenNaming();
[[nodiscard]] fx::ParameterNaming modulationNaming();
[[nodiscard]] fx::ParameterNaming reverbNaming();

/** Every parameter of the multi-effect, 222 in their fixed order, which is also the order of the parameter
    indices that hosts store. */
[[nodiscard]] fx::ParameterLayout createTalvikParameterLayout();
} // namespace qel::talvik
