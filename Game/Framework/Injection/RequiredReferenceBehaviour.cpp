/*
 * Builds and logs the missing-reference warning outside the class template, so one body serves
 * every pair of type arguments.
 */
#include "Game/Framework/Injection/RequiredReferenceBehaviour.h"

#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{

void RequiredReferenceDetail::WarnMissing(InjectableBehaviour* behaviour)
{
    Ref<InjectableBehaviour> self(behaviour);
    Ref<System::String> message =
        System::String::Concat(System::String::New("Required reference is missing: "), self->ToString());
    MirelEngine::Debug::DebugLogWarningWithContext(message, self);
}

} // namespace Tarnwell
