#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/Framework/Persistence/SavedBool.h"
#include "Game/Framework/Persistence/SavedString.h"
#include "Game/Framework/Routines/Operation.h"
#include "Game/Framework/Routines/OperationCombinators.h"
#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Game/Framework/Routines/SortedQueue.h"
#include "Game/Framework/Routines/StepWaits.h"
#include "Game/Framework/Utilities/Diagnostics/MemberAttributes.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkRoutineClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Operations: anything that can be waited for.
    Mirel::ScriptRuntime::RegisterEnum<OperationState>(image);
    RegisterClass<IOperation>(image);

    // Strings: quoting, type names and hierarchy paths for messages.
    RegisterClass<StringHelpers>(image);

    // Owned routines and the pooled lists they walk.
    RegisterClass<PooledCompositeList>(image);
    RegisterClass<IRoutineHost>(image);
    RegisterClass<RoutineFlattener>(image);
    RegisterClass<FlatteningEnumerator>(image);
    RegisterClass<RoutineRunner>(image);
    RegisterClass<RoutineStepper>(image);

    // Operation combinators: all, any, by hand, signals.
    RegisterClass<AllOperations>(image);
    RegisterClass<AnyOperation>(image);
    RegisterClass<ManualOperation>(image);
    RegisterClass<SignalOperation>(image);

    // Wait objects and stepped routines.
    RegisterClass<IStepWait>(image);
    RegisterClass<EventRelay>(image);
    RegisterClass<SteppedRoutine>(image);
    RegisterClass<WaitForEvent>(image);
    RegisterClass<WaitForAnyEventResult>(image);
    RegisterClass<WaitForAnyEvent>(image);
    RegisterClass<WaitSteps>(image);
    RegisterClass<WaitTime>(image);

    // The sorted queue under the deferred calls.
    RegisterClass<SortedQueueHandle>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SortedQueueNode>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SortedQueue>(image);

    // Run-time object names.
    RegisterClass<GameObjectHelpers>(image);

    // Dependency sets.
    RegisterClass<IOptionalValue>(image);

    // Notes on members for tools.
    RegisterClass<ObsoleteNoteAttribute>(image);
    RegisterClass<ContextMenuCommandAttribute>(image);

    // Saved switches the framework reads.
    RegisterClass<OptionalBool>(image);
    RegisterClass<SavedBool>(image);
    RegisterClass<SavedString>(image);
    RegisterClass<FrameworkSwitches>(image);
}
} // namespace Tarnwell
