/*
 * Adds one area of the framework's script classes to an assembly image, from assertions and
 * singletons to platform activation and analytics. The single function is a straight run of
 * registration calls with no branches and no result, and the image it is given is the only state
 * the calls share. Plain classes, class templates and enums each go through their own registration
 * call. The order of the lines matters, because a base has to be in the image before a class that
 * derives from it.
 */
#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Components/LegacyActivationUpgrader.h"
#include "Game/Framework/Components/PersistentSingletonFactory.h"
#include "Game/Framework/Components/PlatformActivator.h"
#include "Game/Framework/Components/PlatformInfo.h"
#include "Game/Framework/Components/PreventSleeping.h"
#include "Game/Framework/Injection/PersistentSingleton.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Routines/ActionDispatcher.h"
#include "Game/Framework/Routines/RoutineTask.h"
#include "Game/Framework/Routines/UpdateForwarder.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsDispatcher.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsJournalSink.h"
#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"
#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Game/Framework/Utilities/Diagnostics/Assert.h"
#include "Game/Framework/Utilities/Text/InvariantText.h"
#include "Game/Framework/Utilities/Diagnostics/LogCallbackHook.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

// The image goes unchecked to each call, so the caller must supply a live one. Areas that come
// earlier in the calling order must already have run, since bases used here may be registered
// there. A new class goes below its bases.
void RegisterFrameworkApplicationClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Singletons, the application's lifecycle, tasks and dispatchers, the log hook, sleeping,
    // device classes, invariant text, and the utilities they call.
    RegisterClass<Game::AssertionException>(image);
    RegisterClass<Game::Assert>(image);
    RegisterClass<Game::PlatformList>(image);
    RegisterClass<Game::PlatformExclusion>(image);
    RegisterClass<ISingletonCandidate>(image);
    // The template is named without type arguments, so the call receives the template itself and
    // not one instance of it.
    Mirel::ScriptRuntime::RegisterGenericClass<Singleton>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SingletonComponent>(image);
    RegisterClass<PersistentSingleton>(image);
    RegisterClass<InvariantParse>(image);
    RegisterClass<CurrencyRates>(image);
    RegisterClass<DateFormat>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SingletonBehaviour>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ApplicationBehaviour>(image);
    RegisterClass<RoutineTask>(image);
    RegisterClass<UpdateForwarder>(image);
    RegisterClass<IFlushable>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<InvokeResult>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<InvokeRequest>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedCall>(image);
    RegisterClass<ActionDispatcher>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedHandler>(image);
    RegisterClass<Dispatchers>(image);
    RegisterClass<LogMessageFilter>(image);
    RegisterClass<LogCallbackHook>(image);
    RegisterClass<PreventSleeping>(image);
    // Enums have no bases to wait for; this one is placed ahead of the class registered next.
    Mirel::ScriptRuntime::RegisterEnum<DeviceClass>(image);
    RegisterClass<PlatformInfo>(image);

    // The persistent singleton factory with its marker, and the platform activator with the
    // upgrader of its older prefab list.
    RegisterClass<PersistentObject>(image);
    RegisterClass<PersistentSingletonFactory>(image);
    // The mode and the entry are registered before the activator, and the upgrader follows all
    // three.
    Mirel::ScriptRuntime::RegisterEnum<PlatformActivationMode>(image);
    RegisterClass<PlatformActivationEntry>(image);
    RegisterClass<PlatformActivator>(image);
    RegisterClass<Game::LegacyActivationUpgrader>(image);

    // Analytics dispatch, the analytics service and the sink over the platform's stand-in journal.
    RegisterClass<IAnalyticsSink>(image);
    RegisterClass<AnalyticsDispatcher>(image);
    RegisterClass<AnalyticsService>(image);
    // Stays below the sink interface that opens this group.
    RegisterClass<AnalyticsJournalSink>(image);
}
} // namespace Tarnwell
