/*
 * Enters the general-purpose helpers, the sweep types, the state machine and the small containers
 * into the given image. Three kinds of call share the work, picked by what is being registered:
 * RegisterClass for an ordinary class, RegisterEnum for an enum and RegisterGenericClass for a
 * class template. Nothing is stored between calls, so only their order matters.
 */
#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Components/RaycastCollisionDetection.h"
#include "Game/Framework/Utilities/Text/DebugText.h"
#include "Game/Framework/Utilities/Collections/GenericContainers.h"
#include "Game/Framework/Utilities/Math/HalfFloat.h"
#include "Game/Framework/Utilities/Math/LayerWeightGrid.h"
#include "Game/Framework/Utilities/Math/RandomWeightTable.h"
#include "Game/Framework/Utilities/Math/NumericHelpers.h"
#include "Game/Framework/Utilities/Collections/SequenceHelpers.h"
#include "Game/Framework/Utilities/Scene/StateMachine.h"
#include "Game/Framework/Utilities/Math/VectorHelpers.h"
#include "Game/Framework/Utilities/Math/WeightedPicker.h"
#include "Game/Framework/Utilities/Text/XmlText.h"
#include "Game/Framework/Values/EqualityStrategies.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

// Adding a class here takes two edits: an include of the header that declares it, since the
// template argument must be a name the compiler knows, and a call placed below the class's base.
void RegisterFrameworkUtilityClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Numeric utilities.
    RegisterClass<HalfFloat>(image);

    // Numeric, random and vector utilities.
    RegisterClass<ColorHelpers>(image);
    RegisterClass<QuaternionHelpers>(image);
    RegisterClass<Vector2Helpers>(image);
    RegisterClass<Vector3Helpers>(image);
    RegisterClass<Vector4Helpers>(image);
    RegisterClass<FloatBounds>(image);
    RegisterClass<RangeHelpers>(image);
    RegisterClass<MathHelpers>(image);
    RegisterClass<RandomHelpers>(image);
    RegisterClass<CoroutineHelpers>(image);
    RegisterClass<FormatHelpers>(image);

    // The sweep against tunnelling.
    Mirel::ScriptRuntime::RegisterEnum<SweepResponse>(image);
    // The using-declaration above covers RegisterClass alone, which is why the enum call is
    // written with its full namespace and this one is not.
    RegisterClass<SweepHit>(image);
    RegisterClass<ISweepHitHandler>(image);
    RegisterClass<RaycastCollisionDetection>(image);

    // The finite state machine and its view.
    RegisterClass<Transition>(image);
    // A new class derived from State has to be registered below this line.
    RegisterClass<State>(image);
    RegisterClass<StepCountState>(image);
    RegisterClass<TimedState>(image);
    RegisterClass<EventTransition>(image);
    RegisterClass<StateExtensions>(image);
    RegisterClass<StateMachine>(image);
    RegisterClass<AutoStartStateMachine>(image);
    RegisterClass<StateMachineView>(image);

    // Weighted random picks, small containers, queued calls and the layer weight grid.
    Mirel::ScriptRuntime::RegisterGenericClass<WeightedPickerEntry>(image);
    // The template is passed by its bare name, without type arguments, so the call names no
    // particular element type.
    Mirel::ScriptRuntime::RegisterGenericClass<WeightedPicker>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<ReadOnlyDictionary>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<BoundedQueue>(image);
    // The two-argument and three-argument forms are separate templates, not overloads of one name,
    // so each needs its own call.
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedCall2>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<QueuedCall3>(image);
    // These two are complete types with no type parameters, hence the return to RegisterClass.
    RegisterClass<LayerWeightGrid>(image);
    RegisterClass<RandomWeightTable>(image);

    // Debug text, XML text and the mappers' record conversion.
    RegisterClass<DebugText>(image);
    RegisterClass<XmlText>(image);
    RegisterClass<RecordConversion>(image);
    // Equality, sequence, default and array helpers.
    RegisterClass<EqualityStrategies>(image);
    RegisterClass<SequenceExtensions>(image);
    RegisterClass<Defaults>(image);
    RegisterClass<ArrayHelpers>(image);
    RegisterClass<ArrayEdit>(image);
}
} // namespace Tarnwell
