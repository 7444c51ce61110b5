#pragma once

#include "Game/Framework/Values/SourceValues.h"

// The logical or of two bool values bound by name. Main thread.
namespace Tarnwell
{

class OrValue : public CombinedValue<bool, bool, bool>
{
    using CombinedBase = CombinedValue<bool, bool, bool>;
    MIREL_CLASS(OrValue, CombinedBase, "Tarnwell", "OrValue")
    bool Combine(bool a, bool b) override { return a || b; }
    MIREL_METHOD(Combine)
};

} // namespace Tarnwell
