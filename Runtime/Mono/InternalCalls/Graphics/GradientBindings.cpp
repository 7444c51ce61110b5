#include "Runtime/Mono/InternalCalls/Graphics/GradientBindings.h"

#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

namespace
{
void Gradient_Init(ManagedObject* self)
{
    AdoptPointerHolderNative<Gradient, kMemDefault>(self, MIREL_NEW(Gradient, kMemDefault));
}

// Called from the managed finaliser; the field is cleared with the gradient.
void Gradient_Cleanup(ManagedObject* self)
{
    ReleasePointerHolderNative<Gradient>(self, kMemDefault);
}
} // namespace

void RegisterGradientBindings()
{
    RegisterInternalCall("MirelEngine.Gradient::Init", &Gradient_Init);
    RegisterInternalCall("MirelEngine.Gradient::Cleanup", &Gradient_Cleanup);
}
