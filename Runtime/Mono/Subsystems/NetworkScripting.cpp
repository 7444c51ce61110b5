/*
 * Lets the native network code run script methods: state serialization, instantiation messages and
 * remote calls by name. For a remote call, the scripts of the view's object are tried in component
 * order; each is searched for the method, and the arguments are then read from the bit stream as
 * the method's own parameter types dictate. The stream's read position is shared by these attempts
 * and is put back before each one. Scripts are remembered by instance ID and looked up again
 * before use, since a called script may destroy others. InstallNetworkScripting hands these
 * functions to the network code as hooks.
 */
#include "Runtime/Mono/Subsystems/NetworkScripting.h"

#include "Platform/ScriptRuntime/RuntimeTypes.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Network/Multiplayer/NetworkStatePacker.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LinearBlockAllocator.h"

#include <cstdio>
#include <cstring>
#include <string>

using Mirel::Net::BitStream;
using Mirel::ScriptRuntime::MethodRecord;

namespace
{
void LogFor(InstanceID instanceID, uint32_t mode, const std::string& text)
{
    LogMessage(text.c_str(), 0, __FILE__, __LINE__, mode, instanceID, 0, 0);
}

// The format may hold one or two %s; with one, the second text is ignored. Results longer than
// 1023 characters are cut to fit the buffer.
std::string Formatted(const char* format, const char* a, const char* b = "")
{
    char text[1024];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

ScriptNetworkMessageInfo ToScript(const NetworkMessageInfo& info)
{
    ScriptNetworkMessageInfo script;
    script.timestamp = info.timestamp;
    script.sender.index = info.sender;
    script.viewID = ScriptNetworkViewID{info.viewID.levelPrefix, info.viewID.id, info.viewID.type};
    return script;
}

// The size of one element of a supported array, 0 for any other element class.
int ArrayElementSize(RuntimeClass* element)
{
    if (element == nullptr)
        return 0;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // Primitive elements are settled by their type code. Value types fall through to the class
    // comparisons below, because the code alone does not tell a vector from any other struct.
    switch (ScriptingTypeGetType(ScriptingClassGetType(element)))
    {
        case Mirel::ScriptRuntime::kTypeBoolean:
        case Mirel::ScriptRuntime::kTypeU1: return 1;
        case Mirel::ScriptRuntime::kTypeI4:
        case Mirel::ScriptRuntime::kTypeR4: return 4;
        default: break;
    }
    // The common classes may be null when they were not found. Since element is known to be set by
    // now, such a class matches nothing and its arrays count as unsupported.
    if (element == common.vector3 && element != nullptr)
        return sizeof(Vector3f);
    if (element == common.quaternion && element != nullptr)
        return sizeof(Quaternionf);
    if (element == common.networkPlayer && element != nullptr)
        return sizeof(ScriptNetworkPlayer);
    if (element == common.networkViewID && element != nullptr)
        return sizeof(ScriptNetworkViewID);
    return 0;
}

// The result tells whether the script's method was called, not what it did. False is returned
// before the packer is touched: for an inactive object, a script without a managed instance or one
// that lacks the method.
bool SerializeScriptState(Component& component, NetworkStatePacker& packer, const NetworkMessageInfo& info)
{
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    GameObject* gameObject = script.GetGameObjectPtr();
    RuntimeClass* bitStreamClass = GetCommonScriptingClasses().bitStream;
    MethodRecord* method = script.GetMethod(kScriptSerializeNetView);
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || script.GetInstance() == nullptr ||
        method == nullptr || bitStreamClass == nullptr)
        return false;
    // The managed bit stream reaches the packer, through its first field, only while the method
    // runs.
    ManagedObject* stream = ScriptingObjectNew(bitStreamClass);
    SetPointerHolderField(stream, &packer);
    ScriptNetworkMessageInfo scriptInfo = ToScript(info);
    ScriptingInvocation invocation(method, script.GetInstance());
    invocation.instanceID = script.GetInstanceID();
    invocation.Arguments().AddObject(stream);
    invocation.Arguments().AddStruct(&scriptInfo);
    invocation.Invoke();
    // A script can keep the stream object beyond this call, while the packer belongs to the
    // caller. Emptying the field ensures that a kept stream no longer points at it.
    SetPointerHolderField(stream, nullptr);
    return true;
}

// Appends an object's own scripts first and then those of its children, depth first. A root with
// scripts A and B and a child with C gives A, B, C. IDs are stored because the scripts run later
// and may destroy one another.
void CollectScripts(GameObject& gameObject, std::vector<InstanceID>& scripts)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (IsDerivedFrom(component, MonoBehaviour::kClassID))
            scripts.push_back(component.GetInstanceID());
    }
    if (Transform* transform = gameObject.QueryComponent<Transform>())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            CollectScripts(transform->GetChild(i).GetGameObject(), scripts);
    }
}

void CallNetworkInstantiate(GameObject& root, const NetworkMessageInfo& info)
{
    std::vector<InstanceID> scripts;
    CollectScripts(root, scripts);
    for (InstanceID id : scripts)
    {
        auto* script = static_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(id));
        // A script called earlier in this loop may have destroyed this one; it is then skipped
        // without a message.
        if (script == nullptr)
            continue;
        // The component exists but its script class does not. The error names the owning object,
        // and the remaining scripts still get their call.
        if (script->GetClass() == nullptr)
        {
            GameObject& owner = script->GetGameObject();
            LogFor(owner.GetInstanceID(), kLogError,
                   Formatted("Network instantiated object, %s, has a missing script component attached", owner.GetName()));
            continue;
        }
        if (MethodRecord* method = script->GetMethod(kScriptNetworkInstantiate))
        {
            // A message info parameter is filled from info and not from the stream, so a method
            // that takes just that, or nothing, needs no bytes.
            BitStream empty;
            UnpackAndInvokeRPC(*script, method, empty, info, script->GetInstanceID());
        }
    }
}

void DestroyAsScript(GameObject& gameObject)
{
    DestroyObjectFromScript(gameObject.GetInstanceID(), 0.0f);
}
} // namespace

void InstallNetworkScripting()
{
    NetworkScriptHooks hooks;
    hooks.serializeState = &SerializeScriptState;
    hooks.callRPCOnScripts = &CallRPCOnScripts;
    hooks.networkInstantiate = &CallNetworkInstantiate;
    hooks.destroy = &DestroyAsScript;
    SetNetworkScriptHooks(hooks);
    SetRPCRegistrationHook(&NetworkView::RegisterRPCName);
}

// Sorts a script into three outcomes. kNotHere is silent, because another script on the object may
// have the method; kFailed has already been logged. Test the result and not the method pointer:
// when only the attribute is missing, the pointer is set although the lookup failed.
RPCMethodLookup FindRPCMethod(MonoBehaviour& script, const char* name, MethodRecord*& method, NetworkView& view)
{
    method = nullptr;
    const InstanceID viewID = view.GetInstanceID();
    RuntimeClass* klass = script.GetClass();
    if (klass == nullptr)
    {
        LogFor(viewID, kLogError, "RPC call failed because the observed object is not a script.");
        return RPCMethodLookup::kFailed;
    }
    if (script.GetInstance() == nullptr)
    {
        LogFor(viewID, kLogError, Formatted("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
        return RPCMethodLookup::kFailed;
    }
    method = script.FindMethod(name);
    if (method == nullptr)
        return RPCMethodLookup::kNotHere;
    RuntimeClass* rpc = GetCommonScriptingClasses().rpc;
    // A method is callable from the network only if it carries the attribute. If the attribute
    // class itself was not found, every method is refused.
    if (rpc != nullptr && ScriptingMethodHasAttribute(method, rpc))
        return RPCMethodLookup::kFound;
    LogFor(viewID, kLogError,
           Formatted("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add "
                     "the RPC attribute in front of the function declaration",
                     name, ScriptingClassGetName(klass)));
    return RPCMethodLookup::kFailed;
}

// Reads one value per parameter, in declaration order, then invokes the method. The stream must
// stand at the first argument. False means that the parameters did not match or that the method
// raised an exception; in the first case the script was not called.
bool UnpackAndInvokeRPC(MonoBehaviour& script, MethodRecord* method, BitStream& stream, const NetworkMessageInfo& info,
                        InstanceID viewInstanceID)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    NetworkStatePacker packer(stream, true);
    ScriptingInvocation invocation(method, script.GetInstance());
    invocation.instanceID = script.GetInstanceID();
    ScriptingArguments& arguments = invocation.Arguments();
    // Value-type arguments are passed by address, from storage freed in one step after the call.
    LinearBlockAllocator storage(1024, kMemTempAlloc);
    // One string per parameter keeps each pointer passed to AddString valid and unchanged until
    // after the call; a single shared string would be overwritten by the next text parameter.
    core::string texts[ScriptingArguments::kMaxArguments];
    const int32_t count = ScriptingMethodGetParameterCount(method);
    // With more parameters than the argument list holds, the loop never starts and the mismatch is
    // logged below. The limit also keeps the index into texts in range.
    bool matched = count <= ScriptingArguments::kMaxArguments;
    for (int32_t i = 0; matched && i < count; ++i)
    {
        RuntimeType* type = ScriptingMethodGetParameterType(method, i);
        void* slot = nullptr;
        switch (ScriptingTypeGetType(type))
        {
            case Mirel::ScriptRuntime::kTypeBoolean:
            {
                bool value = false;
                packer.SerializeBool(value);
                arguments.AddBoolean(value);
                break;
            }
            case Mirel::ScriptRuntime::kTypeI4:
            {
                int32_t value = 0;
                packer.SerializeInt(value);
                arguments.AddInt(value);
                break;
            }
            case Mirel::ScriptRuntime::kTypeR4:
            {
                float value = 0.0f;
                packer.SerializeFloat(value, -1.0f);
                arguments.AddFloat(value);
                break;
            }
            case Mirel::ScriptRuntime::kTypeString:
                packer.SerializeString(texts[i]);
                arguments.AddString(texts[i].c_str());
                break;
            case Mirel::ScriptRuntime::kTypeValueType:
            {
                RuntimeClass* klass = ScriptingClassFromType(type);
                if (klass != nullptr && klass == common.vector3)
                {
                    Vector3f value(0.0f, 0.0f, 0.0f);
                    packer.SerializeVector3(value, -1.0f);
                    slot = storage.Allocate(sizeof(value), alignof(decltype(value)));
                    std::memcpy(slot, &value, sizeof(value));
                }
                else if (klass != nullptr && klass == common.quaternion)
                {
                    Quaternionf value(0.0f, 0.0f, 0.0f, 1.0f);
                    packer.SerializeQuaternion(value, -1.0f);
                    slot = storage.Allocate(sizeof(value), alignof(decltype(value)));
                    std::memcpy(slot, &value, sizeof(value));
                }
                else if (klass != nullptr && klass == common.networkPlayer)
                {
                    ScriptNetworkPlayer value;
                    packer.SerializeInt(value.index);
                    slot = storage.Allocate(sizeof(value), alignof(decltype(value)));
                    std::memcpy(slot, &value, sizeof(value));
                }
                else if (klass != nullptr && klass == common.networkViewID)
                {
                    NetworkViewID value;
                    packer.SerializeNetworkViewID(value);
                    // The value read has the network code's type, so it is rebuilt in the script's
                    // layout, and the size and alignment of that layout are used for the storage.
                    const ScriptNetworkViewID script{value.levelPrefix, value.id, value.type};
                    slot = storage.Allocate(sizeof(script), alignof(ScriptNetworkViewID));
                    std::memcpy(slot, &script, sizeof(script));
                }
                else if (klass != nullptr && klass == common.networkMessageInfo)
                {
                    // This parameter consumes nothing from the stream. For a method taking an int,
                    // a message info and a float, the float is read directly after the int.
                    const ScriptNetworkMessageInfo value = ToScript(info);
                    slot = storage.Allocate(sizeof(value), alignof(decltype(value)));
                    std::memcpy(slot, &value, sizeof(value));
                }
                else
                {
                    matched = false;
                    // This leaves only the switch, which skips AddStruct with its empty slot; the
                    // loop then ends because its condition tests matched.
                    break;
                }
                arguments.AddStruct(slot);
                break;
            }
            case Mirel::ScriptRuntime::kTypeSZArray:
            {
                RuntimeClass* element = ScriptingTypeGetElementClass(type);
                const int size = ArrayElementSize(element);
                int32_t length = 0;
                packer.SerializeInt(length);
                // The count is bounded by the bytes that remain before anything is made for it.
                if (size == 0 || length < 0 ||
                    static_cast<uint64_t>(length) * static_cast<uint64_t>(size) > stream.GetNumberOfUnreadBits() / 8)
                {
                    matched = false;
                    break;
                }
                ScriptingArray* array = ScriptingArrayNew(element, size, length);
                // An empty array has no element 0 whose address could be taken, so it is passed on
                // as created.
                if (length > 0)
                    packer.SerializeBytes(static_cast<uint8_t*>(ScriptingArrayElementPtr(array, 0, size)),
                                          static_cast<size_t>(length) * static_cast<size_t>(size));
                arguments.AddArray(array);
                break;
            }
            default: matched = false; break;
        }
    }
    // Read errors are checked once, after the last parameter. That is enough because the values
    // have only been collected so far and no script has seen them.
    if (!matched || !packer.IsReadOk())
    {
        LogFor(viewInstanceID, kLogError,
               Formatted("Failed to invoke arriving RPC method because the parameters didn't match the function "
                         "declaration. '%s' of '%s'.",
                         ScriptingMethodGetName(method), ScriptingClassGetName(ScriptingMethodGetClass(method))));
        return false;
    }
    ManagedObject* exception = nullptr;
    ManagedObject* result = invocation.Invoke(&exception);
    // The caller sees the same false as for a mismatch, so CallRPCOnScripts goes on to the next
    // script with a method of this name.
    if (exception != nullptr)
        return false;
    // Calling an enumerator method only yields the enumerator; its body runs as a coroutine on the
    // script. The instance is tested again because the call itself may have removed it.
    if (result != nullptr && MethodReturnsEnumerator(method) && script.GetInstance() != nullptr)
        CreateCoroutine(&script, result, method);
    return true;
}

// Delivers one remote call to the first script that accepts it. After a success no further script
// is tried, even if it has a method of the same name.
void CallRPCOnScripts(NetworkView& view, const char* name, BitStream& stream, const NetworkMessageInfo& info)
{
    GameObject& gameObject = view.GetGameObject();
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    // Each attempt starts from here. If the arguments begin at bit 96 and a failed attempt read up
    // to bit 160, the next script still reads from 96.
    const size_t start = stream.GetReadOffset();
    bool found = false;
    // A script may change the component list: it is read again before each turn.
    std::vector<InstanceID> scripts;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        // Only scripts on the view's own object take part; unlike the instantiation message, a
        // remote call does not descend to the children.
        if (component.GetClassID() == MonoBehaviour::kClassID)
            scripts.push_back(component.GetInstanceID());
    }
    for (InstanceID id : scripts)
    {
        auto* script = static_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(id));
        if (script == nullptr)
            continue;
        MethodRecord* method = nullptr;
        const RPCMethodLookup lookup = FindRPCMethod(*script, name, method, view);
        // A failed lookup ends the whole delivery. If the first script has the method without the
        // attribute, a second script with a proper one is not reached.
        if (lookup == RPCMethodLookup::kFailed)
            return;
        if (lookup == RPCMethodLookup::kNotHere)
            continue;
        found = true;
        stream.SetReadOffset(start);
        if (UnpackAndInvokeRPC(*script, method, stream, info, view.GetInstanceID()))
            return;
    }
    // found is set as soon as a method qualifies, so a call whose arguments did not match is not
    // reported a second time as a missing function.
    if (!found)
    {
        const GameObject* owner = static_cast<GameObject*>(FindObjectInInstanceIDMap(gameObjectID));
        // The owner's name is left empty if the object can no longer be found by its ID.
        LogFor(view.GetInstanceID(), kLogError,
               Formatted("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                         owner != nullptr ? owner->GetName() : ""));
    }
}
