#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Attributes/AttributeHelperEngine.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/ISerializationCallbackReceiver.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/SetupCoroutine.h"
#include "ScriptAPI/Events/EventGenerics.h"
#include "ScriptAPI/Events/ListenerCall.h"
#include "ScriptAPI/Events/PersistentListener.h"
#include "ScriptAPI/Events/SerializedEvent.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIScriptingClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Coroutines: the yield classes, the handle and the native side's entry.
    RegisterClass<WaitInstruction>(image);
    RegisterClass<WaitForSeconds>(image);
    RegisterClass<WaitForFixedUpdate>(image);
    RegisterClass<WaitForEndOfFrame>(image);
    RegisterClass<Coroutine>(image);
    RegisterClass<SetupCoroutine>(image);

    // The component rules and the engine's questions about them, the inspector's attributes.
    RegisterClass<RequiredComponentsAttribute>(image);
    RegisterClass<SingleComponentAttribute>(image);
    RegisterClass<EditModeScriptAttribute>(image);
    RegisterClass<AttributeHelperEngine>(image);
    RegisterClass<PropertyAttribute>(image);
    RegisterClass<RangeAttribute>(image);
    RegisterClass<TooltipAttribute>(image);
    RegisterClass<AssemblyIsEditorAssembly>(image);
    RegisterClass<Scripting::PreserveAttribute>(image);
    RegisterClass<Scripting::RequiredByNativeCodeAttribute>(image);
    RegisterClass<Scripting::UsedByNativeCodeAttribute>(image);

    // The script attributes.
    RegisterClass<SerializeField>(image);
    RegisterClass<SerializePrivateVariables>(image);
    RegisterClass<RPC>(image);
    RegisterClass<Serialization::FormerlySerializedAsAttribute>(image);
    RegisterClass<ComponentMenuAttribute>(image);
    RegisterClass<GapAttribute>(image);
    RegisterClass<ContextCommandAttribute>(image);
    RegisterClass<ParameterDefaultAttribute>(image);
    RegisterClass<InternalCallMarkerAttribute>(image);
    RegisterClass<EngineMemberMarkerAttribute>(image);

    // Serializable events: the stored listeners, the listener calls and the events, then the
    // generic definitions over their bases.
    RegisterClass<ISerializationCallbackReceiver>(image);
    Mirel::ScriptRuntime::RegisterEnum<ListenerArgumentMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<ListenerCallState>(image);
    RegisterClass<ListenerArguments>(image);
    RegisterClass<PersistentListener>(image);
    RegisterClass<PersistentListenerGroup>(image);
    RegisterClass<ListenerCallBase>(image);
    RegisterClass<ListenerCall>(image);
    RegisterClass<ListenerCallList>(image);
    RegisterClass<SerializedEventBase>(image);
    RegisterClass<SerializedEvent>(image);
    RegisterEventGenericDefinitions(image);
}
} // namespace MirelEngine
