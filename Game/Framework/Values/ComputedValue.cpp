/*
 * Backs the ComputedValue templates with two non-template helpers: one logs a failed computation
 * as a warning, after which Refresh keeps the old value; the other raises when Compute isn't
 * overridden.
 */
#include "Game/Framework/Values/ComputedValue.h"

#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace ComputedValueDetail
{

void WarnComputeFailed(const Mirel::ScriptRuntime::ManagedException& raised, InjectableBehaviour* behaviour)
{
    MirelEngine::Debug::DebugLogWarningWithContext(Ref<System::Object>(raised.GetException()),
                                                   Ref<MirelEngine::Object>(behaviour));
}

void ThrowNotImplemented()
{
    Mirel::ScriptRuntime::Raise<System::NotImplementedException>();
}

} // namespace ComputedValueDetail
} // namespace Tarnwell
