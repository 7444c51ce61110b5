/*
 * Adds the injection core's classes to the image the caller passes in, one call per class. The
 * function keeps no state and returns nothing, so the order of its calls is what a maintainer has
 * to preserve: a base stands above whatever derives from it.
 */
#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Injection/NamedService.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Values/ObservableSource.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkInjectionClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The injection core: the base, change tracking, the manager, lookup and the deferred calls.
    RegisterClass<IObservableSource>(image);
    RegisterClass<DependencyReadFilter>(image);
    RegisterClass<IInjectable>(image);
    RegisterClass<IServiceSource>(image);
    RegisterClass<INestedServiceSource>(image);
    RegisterClass<INamedService>(image);
    // CachedComponentBehaviour derives from this class and is registered in
    // RegisterFrameworkViewClasses, so this function has to run before that one for the base to
    // come first.
    RegisterClass<InjectableBehaviour>(image);
    RegisterClass<NestingCounterToken>(image);
    RegisterClass<NestingCounter>(image);
    RegisterClass<InjectionManager>(image);
    RegisterClass<DefaultServiceSource>(image);
    RegisterClass<ServiceRegistry>(image);
    RegisterClass<ServiceProvider>(image);
    RegisterClass<DeferredCallKey>(image);
    RegisterClass<DeferredCallEntry>(image);
    RegisterClass<DeferredCallQueue>(image);
    RegisterClass<DeferredCallGroup>(image);
}
} // namespace Tarnwell
