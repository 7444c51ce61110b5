#include "ScriptAPI/Events/SerializedEvent.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstring>
#include <string>
#include <vector>

namespace MirelEngine
{
using Mirel::ScriptRuntime::MethodRecord;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::RuntimeClass;

// --- SerializedEventBase ---------------------------------------------------------------------------

SerializedEventBase::SerializedEventBase()
    : m_Calls(New<ListenerCallList>())
    , m_PersistentGroup(New<PersistentListenerGroup>())
{
    SetEventTypeName();
}

void SerializedEventBase::SetEventTypeName()
{
    m_EventTypeName = GetType()->get_AssemblyQualifiedName();
}

void SerializedEventBase::RebuildPersistentCalls()
{
    m_Calls->ClearPersistentCalls();
    // Stored data may lack the group or hold empty entries; those have nothing to call.
    if (!m_PersistentGroup.IsNull() && !m_PersistentGroup->m_ListenerRecords.IsNull())
    {
        PersistentListenerGroup::ListenerList& records = *m_PersistentGroup->m_ListenerRecords;
        for (int32_t i = 0; i < records.Count(); ++i)
        {
            Ref<PersistentListener> listener = records[i];
            if (listener.IsNull() || !listener->IsCallable())
                continue;
            Ref<ListenerCallBase> call = listener->BuildListenerCall(this);
            if (!call.IsNull())
                m_Calls->AddPersistentCall(call);
        }
    }
    m_PersistentDirty = false;
}

void SerializedEventBase::Invoke(Ref<ObjectArray> arguments)
{
    if (m_PersistentDirty)
        RebuildPersistentCalls();
    m_Calls->Invoke(arguments);
}

void SerializedEventBase::AddListenerCall(Ref<ListenerCallBase> call)
{
    m_Calls->AddRuntimeCall(call);
}

void SerializedEventBase::RemoveRuntimeListener(Ref<System::Object> target, const MethodRecord* method)
{
    m_Calls->RemoveRuntimeCalls(target, method);
}

void SerializedEventBase::RemoveRuntimeAction(System::Delegate* action)
{
    m_Calls->RemoveRuntimeCalls(action);
}

void SerializedEventBase::MarkPersistentDirty()
{
    m_Calls->ClearPersistentCalls();
    m_PersistentDirty = true;
}

void SerializedEventBase::OnAfterDeserialize()
{
    MarkPersistentDirty();
    SetEventTypeName();
}

Ref<System::String> SerializedEventBase::ToString()
{
    const std::string text = System::Object::ToString()->ToUTF8() + " " + GetType()->get_FullName()->ToUTF8();
    return System::String::New(text.c_str(), text.size());
}

const MethodRecord* SerializedEventBase::FindMethodByParameterTypes(Ref<System::Object> target, Ref<System::String> name,
                                                                    std::span<RuntimeClass* const> parameterClasses)
{
    RuntimeClass* klass = target->GetRuntimeClass();
    if (name.IsNull())
        return nullptr;
    const std::string wanted = name->ToUTF8();
    // Method records are named by C strings: a name with a null inside names none of them.
    if (wanted.find('\0') != std::string::npos)
        return nullptr;
    RuntimeClass* systemObject = System::Object::StaticClass();
    std::vector<MethodRecord*> methods;
    for (; klass != nullptr && klass != systemObject; klass = Mirel::ScriptRuntime::RuntimeApiClassGetParent(klass))
    {
        methods.clear();
        Mirel::ScriptRuntime::RuntimeApiClassGetMethods(klass, methods);
        for (const MethodRecord* method : methods)
        {
            if (!Mirel::ScriptRuntime::RuntimeApiMethodIsInstance(method) ||
                std::strcmp(Mirel::ScriptRuntime::RuntimeApiMethodGetName(method), wanted.c_str()) != 0 ||
                Mirel::ScriptRuntime::RuntimeApiMethodGetParameterCount(method) != int32_t(parameterClasses.size()))
                continue;
            // Exactly these parameter classes, by value: equal classes also agree on being
            // primitive, which is what the lookup asks of each parameter besides.
            bool matches = true;
            for (size_t i = 0; i < parameterClasses.size() && matches; ++i)
            {
                const Mirel::ScriptRuntime::RuntimeType* type =
                    Mirel::ScriptRuntime::RuntimeApiMethodGetParameterType(method, int32_t(i));
                matches = type != nullptr && !type->byRef && type->klass == parameterClasses[i];
            }
            // An open method of a generic definition cannot be called.
            if (matches && !Mirel::ScriptRuntime::RuntimeApiMethodIsGenericDefinition(method))
                return method;
        }
    }
    return nullptr;
}

// --- SerializedEvent -------------------------------------------------------------------------------

SerializedEvent::SerializedEvent()
    : m_InvokeArguments(ObjectArray::New(0))
{
}

void SerializedEvent::AddRuntimeListener(Ref<EventAction> action)
{
    AddListenerCall(New<ListenerCall>(action));
}

void SerializedEvent::RemoveRuntimeListener(Ref<EventAction> action)
{
    RemoveRuntimeAction(action.Get());
}

void SerializedEvent::Invoke()
{
    SerializedEventBase::Invoke(m_InvokeArguments);
}

const MethodRecord* SerializedEvent::FindListenerMethod(Ref<System::String> name, Ref<System::Object> target)
{
    return FindMethodByParameterTypes(target, name, {});
}

Ref<ListenerCallBase> SerializedEvent::CreateListenerCall(Ref<System::Object> target, const MethodRecord* method)
{
    return New<ListenerCall>(target, method);
}

} // namespace MirelEngine
