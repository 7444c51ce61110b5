#include "Runtime/Mono/Messages/ScriptMessageDispatch.h"

#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/IPhysics2D.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/Messages/ScriptMessageReceiver.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstdio>
#include <vector>

namespace
{
constexpr int kLineParameterMismatch = 1165;

struct SlotTable
{
    const dynamic_array<MessageDescriptor*>* list = nullptr;
    size_t size = 0;
    std::vector<int32_t> slotByIndex;
};

const SlotTable& GetSlotTable()
{
    static SlotTable s_Table;
    const dynamic_array<MessageDescriptor*>* list = GetMessageIdentifierList();
    if (list != s_Table.list || (list != nullptr && list->size() != s_Table.size))
    {
        s_Table.list = list;
        s_Table.size = list != nullptr ? list->size() : 0;
        s_Table.slotByIndex.clear();
        for (size_t j = 0; j < s_Table.size; ++j)
        {
            const int32_t index = (*list)[j]->messageIndex;
            if (index < 0)
                continue;
            if (size_t(index) >= s_Table.slotByIndex.size())
                s_Table.slotByIndex.resize(size_t(index) + 1, -1);
            s_Table.slotByIndex[size_t(index)] = kScriptMessageSlotBase + int32_t(j);
        }
    }
    return s_Table;
}

MethodRecord* MessageMethod(const MonoBehaviour& behaviour, int32_t messageIndex)
{
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr ? cache->GetMethod(ScriptMessageSlotOfMessageIndex(messageIndex)) : nullptr;
}

class ScriptMessageReceiver final : public IScriptMessageReceiver
{
public:
    bool SendMessageToScripts(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument) override
    {
        return SendScriptMessage(gameObject, methodName, static_cast<ManagedObject*>(argument));
    }
};

ScriptMessageReceiver s_Receiver;
} // namespace

int32_t ScriptMessageSlotOfMessageIndex(int32_t messageIndex)
{
    const SlotTable& table = GetSlotTable();
    if (messageIndex < 0 || size_t(messageIndex) >= table.slotByIndex.size())
        return -1;
    return table.slotByIndex[size_t(messageIndex)];
}

int32_t ScriptMessageSlotOfIdentifier(const MessageDescriptor& message)
{
    return ScriptMessageSlotOfMessageIndex(message.messageIndex);
}

bool ScriptComponentCanHandleMessage(Object& receiver, int32_t, MessagePayload&, int32_t queriedMessageIndex)
{
    const MonoBehaviour& behaviour = static_cast<const MonoBehaviour&>(receiver);
    return behaviour.GetInstance() != nullptr && MessageMethod(behaviour, queriedMessageIndex) != nullptr;
}

void HandleScriptComponentMessage(Object& receiver, int32_t messageIndex, MessagePayload& data)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(receiver);
    ManagedObject* instance = behaviour.GetInstance();
    MethodRecord* method = instance != nullptr ? MessageMethod(behaviour, messageIndex) : nullptr;
    if (method == nullptr || !behaviour.MayCallScript())
        return;
    const MessageRegistry* registry = GetMessageHandler();
    if (registry == nullptr)
        return;
    if (!behaviour.GetEnabled() && (registry->GetMessageByIndex(messageIndex).options & kMessageDontSendToDisabled) != 0)
        return;

    const InstanceID instanceID = behaviour.GetInstanceID();
    ScriptingInvocation invocation(method, instance);
    invocation.instanceID = instanceID;
    ScriptingArguments& arguments = invocation.arguments;
    switch (data.parameterClassId)
    {
        case kMessageParamNone: break;
        case kMessageParamInt: arguments.AddInt(data.value.intValue); break;
        case kMessageParamBool: arguments.AddBoolean(data.value.boolValue); break;
        case kMessageParamFloat: arguments.AddFloat(data.value.floatValue); break;
        case kMessageParamScriptObject:
        {
            ManagedObject* object = static_cast<ManagedObject*>(data.scriptObject);
            if (ScriptingMethodGetParameterCount(method) > 0 && object != nullptr)
            {
                RuntimeClass* expected = ScriptingClassFromType(ScriptingMethodGetParameterType(method, 0));
                RuntimeClass* actual = ScriptingObjectGetClass(object);
                if (expected != nullptr && !ScriptingClassIsSubclassOf(actual, expected))
                {
                    char text[1024];
                    std::snprintf(text, sizeof(text), "%s couldn't be called because the expected parameter %s doesn't match %s.",
                                  ScriptingMethodGetName(method), ScriptingClassGetName(expected),
                                  ScriptingClassGetName(actual));
                    LogMessage(text, 0, "", kLineParameterMismatch, kLogError, instanceID, 0, 0);
                    return;
                }
            }
            arguments.AddObject(object);
            break;
        }
        case kMessageParamCollision:
        {
            IPhysics* physics = GetPhysicsModule();
            arguments.AddObject(physics != nullptr ? static_cast<ManagedObject*>(
                                                         physics->CreateCollisionScriptObject(data.value.pointer))
                                                   : nullptr);
            break;
        }
        case kMessageParamCollision2D:
        {
            IPhysics2D* physics = GetPhysics2DModule();
            arguments.AddObject(physics != nullptr ? static_cast<ManagedObject*>(
                                                         physics->CreateCollision2D(data.value.pointer))
                                                   : nullptr);
            break;
        }
        default: arguments.AddObject(ObjectToScriptingObject(static_cast<Object*>(data.value.pointer))); break;
    }
    invocation.AdjustArgumentCount();
    ManagedObject* exception = nullptr;
    ManagedObject* result = invocation.Invoke(&exception);
    if (exception != nullptr || result == nullptr || !ScriptingObjectHasNativeObject(instance))
        return;
    if (MethodReturnsEnumerator(method))
        CreateCoroutine(&behaviour, result, method);
}

void InstallScriptMessageReceiver()
{
    SetScriptMessageReceiver(&s_Receiver);
}

void UninstallScriptMessageReceiver()
{
    if (GetScriptMessageReceiver() == &s_Receiver)
        SetScriptMessageReceiver(nullptr);
}
