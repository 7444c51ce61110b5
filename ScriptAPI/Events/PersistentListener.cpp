#include "ScriptAPI/Events/PersistentListener.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Events/SerializedEvent.h"

#include <string_view>

namespace MirelEngine
{
using Mirel::ScriptRuntime::MethodRecord;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::ResolveClass;
using Mirel::ScriptRuntime::RuntimeClass;

namespace
{
bool IsNullOrEmpty(const Ref<System::String>& text)
{
    return text.IsNull() || Mirel::ScriptRuntime::RuntimeApiStringLength(text.Get()) == 0;
}

std::u16string_view UnitsOf(const System::String* text)
{
    return std::u16string_view(Mirel::ScriptRuntime::RuntimeApiStringChars(text),
                               size_t(Mirel::ScriptRuntime::RuntimeApiStringLength(text)));
}

constexpr const char* kEngineAssemblySuffix = ", MirelEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
} // namespace

// --- ListenerArguments -----------------------------------------------------------------------------

void ListenerArguments::TrimObjectValueTypeName()
{
    if (IsNullOrEmpty(m_ObjectValueTypeName))
        return;
    const std::u16string_view name = UnitsOf(m_ObjectValueTypeName.Get());
    size_t cut = std::u16string_view::npos;
    for (std::u16string_view part : {std::u16string_view(u", Version"), std::u16string_view(u", Culture"),
                                     std::u16string_view(u", PublicKeyToken")})
    {
        const size_t at = name.find(part);
        if (at < cut)
            cut = at;
    }
    if (cut != std::u16string_view::npos)
        m_ObjectValueTypeName = System::String::NewUTF16(name.data(), int32_t(cut));
}

// --- PersistentListener ----------------------------------------------------------------------------

PersistentListener::PersistentListener()
    : m_ArgumentMode(ListenerArgumentMode::EventDefined)
    , m_ArgumentValues(New<ListenerArguments>())
    , m_ListenerState(ListenerCallState::RuntimeOnly)
{
}

bool PersistentListener::IsCallable() const
{
    // The engine-object comparison: a destroyed target counts as null.
    return EngineObjectIsAlive(m_TargetObject) && !IsNullOrEmpty(m_Method);
}

RuntimeClass* PersistentListener::ResolveObjectParameterClass(Ref<ListenerArguments> arguments)
{
    RuntimeClass* engineObject = MirelEngine::Object::StaticClass();
    Ref<System::String> name = arguments->m_ObjectValueTypeName;
    if (IsNullOrEmpty(name))
        return engineObject;
    if (UnitsOf(name.Get()).find(u',') == std::u16string_view::npos)
    {
        Ref<System::String> qualified = System::String::New((name->ToUTF8() + kEngineAssemblySuffix).c_str());
        if (Ref<System::Type> type = System::Type::GetType(qualified))
            return type->GetRuntimeClassOfType();
    }
    if (Ref<System::Type> type = System::Type::GetType(name))
        return type->GetRuntimeClassOfType();
    return engineObject;
}

const MethodRecord* PersistentListener::FindMethod(SerializedEventBase& event)
{
    Ref<System::Object> target(m_TargetObject);
    switch (m_ArgumentMode)
    {
        case ListenerArgumentMode::EventDefined: return event.FindListenerMethod(m_Method, target);
        case ListenerArgumentMode::Void: return SerializedEventBase::FindMethodByParameterTypes(target, m_Method, {});
        case ListenerArgumentMode::Object:
        {
            RuntimeClass* const classes[] = {ResolveObjectParameterClass(m_ArgumentValues)};
            return SerializedEventBase::FindMethodByParameterTypes(target, m_Method, classes);
        }
        case ListenerArgumentMode::Int:
        {
            RuntimeClass* const classes[] = {ResolveClass<int32_t>()};
            return SerializedEventBase::FindMethodByParameterTypes(target, m_Method, classes);
        }
        case ListenerArgumentMode::Float:
        {
            RuntimeClass* const classes[] = {ResolveClass<float>()};
            return SerializedEventBase::FindMethodByParameterTypes(target, m_Method, classes);
        }
        case ListenerArgumentMode::String:
        {
            RuntimeClass* const classes[] = {ResolveClass<Ref<System::String>>()};
            return SerializedEventBase::FindMethodByParameterTypes(target, m_Method, classes);
        }
        case ListenerArgumentMode::Bool:
        {
            RuntimeClass* const classes[] = {ResolveClass<bool>()};
            return SerializedEventBase::FindMethodByParameterTypes(target, m_Method, classes);
        }
    }
    // Stored data may hold any value: the others name no signature.
    return nullptr;
}

Ref<ListenerCallBase> PersistentListener::BuildListenerCall(SerializedEventBase* event)
{
    if (m_ListenerState == ListenerCallState::Off || event == nullptr)
        return nullptr;
    const MethodRecord* method = FindMethod(*event);
    if (method == nullptr)
        return nullptr;
    Ref<System::Object> target(m_TargetObject);
    switch (m_ArgumentMode)
    {
        case ListenerArgumentMode::EventDefined: return event->CreateListenerCall(target, method);
        case ListenerArgumentMode::Void: return New<ListenerCall>(target, method);
        case ListenerArgumentMode::Object: return CreateObjectArgumentCall(target, method, m_ArgumentValues);
        case ListenerArgumentMode::Int:
            return New<CachedArgumentCall<int32_t>>(target, method, m_ArgumentValues->m_IntValue);
        case ListenerArgumentMode::Float:
            return New<CachedArgumentCall<float>>(target, method, m_ArgumentValues->m_FloatValue);
        case ListenerArgumentMode::String:
            return New<CachedArgumentCall<Ref<System::String>>>(target, method, m_ArgumentValues->m_StringValue);
        case ListenerArgumentMode::Bool:
            return New<CachedArgumentCall<bool>>(target, method, m_ArgumentValues->m_BoolValue);
    }
    return nullptr;
}

Ref<ListenerCallBase> PersistentListener::CreateObjectArgumentCall(Ref<System::Object> target, const MethodRecord* method,
                                                                   Ref<ListenerArguments> arguments)
{
    RuntimeClass* parameterClass = ResolveObjectParameterClass(arguments);
    // A stored object is never a value: a name that resolves to a value type calls nothing.
    if (Mirel::ScriptRuntime::RuntimeApiClassIsValueType(parameterClass))
        return nullptr;
    Ref<System::Object> argument;
    Ref<MirelEngine::Object> stored = arguments->m_ObjectValue;
    if (EngineObjectIsAlive(stored) &&
        Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(stored->GetRuntimeClass(), parameterClass, true))
        argument = Ref<System::Object>(stored);
    return New<CachedArgumentCall<Ref<System::Object>>>(target, method, parameterClass, argument);
}

// --- PersistentListenerGroup -----------------------------------------------------------------------

PersistentListenerGroup::PersistentListenerGroup()
    : m_ListenerRecords(ListenerList::New())
{
}

} // namespace MirelEngine
