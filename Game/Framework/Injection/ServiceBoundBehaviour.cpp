/*
 * Raises the error for a mode without a variant, outside the template that checks the range.
 */
#include "Game/Framework/Injection/ServiceBoundBehaviour.h"

namespace Tarnwell
{

void VariantSelectorDetail::ThrowModeOutOfRange(int32_t mode)
{
    Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("No behaviour variant for the mode %d.",
                                                                    static_cast<int>(mode));
}

} // namespace Tarnwell
