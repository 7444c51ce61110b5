/*
 * Puts the value abstractions, the behaviours that hold values and the dependency waits into the
 * given image. Most entries are class templates and go through RegisterGenericClass; the plain
 * classes among them use RegisterClass, and the two kinds are interleaved because position follows
 * derivation, not kind.
 */
#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Routines/CompletionHandle.h"
#include "Game/Framework/Routines/DependencyWaits.h"
#include "Game/Framework/Utilities/Scene/InputStateProviderBase.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Values/SettableValues.h"
#include "Game/Framework/Values/SmallValues.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Framework/Values/ValueBehaviour.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkValueClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Computed values.
    Mirel::ScriptRuntime::RegisterGenericClass<IValue>(image);
    // A template deriving from IValue belongs below the IValue call, whichever group it would
    // otherwise fit.
    Mirel::ScriptRuntime::RegisterGenericClass<ComputedValue>(image);
    RegisterClass<OptionalValueExtensions>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SourceValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<CombinedValue>(image);
    // CombinedValue3 is a template in its own right, so registering CombinedValue does not cover
    // it.
    Mirel::ScriptRuntime::RegisterGenericClass<CombinedValue3>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KeyedValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SourceKeyedValue>(image);
    // Its counterpart OrValue is not in this list; RegisterFrameworkComponentClasses registers it.
    RegisterClass<AndValue>(image);
    RegisterClass<ReferenceHolder>(image);
    RegisterClass<SourceReferenceValue>(image);
    // The behaviour holding one pushed value.
    Mirel::ScriptRuntime::RegisterGenericClass<ValueBehaviour>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<SettableValue>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ServiceValueDeclaration>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ServiceValue>(image);
    // The plain component under the input-state providers, before them.
    RegisterClass<InputStateProviderBase>(image);
    // The provider is a template while its base is a plain class, so the pair needs two different
    // calls.
    Mirel::ScriptRuntime::RegisterGenericClass<InputStateProvider>(image);

    // Dependency wait routines, retries and results.
    RegisterClass<IHasState>(image);
    RegisterClass<IResultOperation>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<WaitForDependency>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<WaitForCompletion>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<RetryRoutine>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<CompletedResult>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ResultBox>(image);
    // Unlike the waits and results above, the handle has no type parameter.
    RegisterClass<CompletionHandle>(image);
}
} // namespace Tarnwell
