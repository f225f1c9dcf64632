#pragma once

#include "FuzzTarget.h"
#include "shared/services/processor/ProcessorBase.h"

namespace kestrune::fuzz
{
/** The product's processor that the state targets restore into, made once with the framework running; each state
    target defines it. StateTarget.cpp holds their entry: one restore as a host does it, then a save (what the
    restore installed must still save), and their seeds: the saved state as made and after each of the first few
    factory presets. */
qel::plugin::ProcessorBase& stateProcessor();
} // namespace kestrune::fuzz
