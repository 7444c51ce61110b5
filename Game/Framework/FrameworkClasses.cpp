#include "Game/Framework/FrameworkClasses.h"

#include "Game/Framework/FrameworkClassAreas.h"

namespace Tarnwell
{
// The one list of the framework's classes, bases before the classes that derive from them. Each
// area's classes, in their order, are registered by a unit of their own (FrameworkClassAreas.h).
void RegisterFrameworkClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    RegisterFrameworkRoutineClasses(image);
    RegisterFrameworkInjectionClasses(image);
    RegisterFrameworkUtilityClasses(image);
    RegisterFrameworkValueClasses(image);
    RegisterFrameworkObjectClasses(image);
    RegisterFrameworkApplicationClasses(image);
    RegisterFrameworkPoolClasses(image);
    RegisterFrameworkViewClasses(image);
    RegisterFrameworkComponentClasses(image);
}
} // namespace Tarnwell
