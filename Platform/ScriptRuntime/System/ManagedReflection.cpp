// Member objects of reflection, the member lookups of System.Type and Delegate.CreateDelegate's checks.
#include "Platform/ScriptRuntime/System/ManagedReflection.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using namespace Mirel::ScriptRuntime;
using System::Reflection::FieldInfo;
using System::Reflection::MethodInfo;
using System::Reflection::PropertyInfo;

// One member object per record (or accessor pair), each held by a strong handle for the process.
template <class Key>
class MemberObjectCache
{
public:
    template <class Make>
    System::Object* Get(const Key& key, Make make)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto found = m_Handles.find(key);
        if (found != m_Handles.end())
            return RuntimeApiGCHandleGetTarget(found->second);
        // Made under the lock: a collection while it allocates may stop this thread, but no other
        // thread waits for the lock inside one.
        System::Object* made = make();
        m_Handles.emplace(key, RuntimeApiGCHandleNew(made, false));
        return made;
    }

private:
    struct Hash
    {
        size_t operator()(const Key& key) const { return std::hash<std::string_view>()(std::string_view(
                                                      reinterpret_cast<const char*>(&key), sizeof(Key))); }
    };
    std::mutex m_Mutex;
    std::unordered_map<Key, GCHandle, Hash> m_Handles;
};

struct AccessorPair
{
    const MethodRecord* getter;
    const MethodRecord* setter;
    bool operator==(const AccessorPair&) const = default;
};

MemberObjectCache<const MethodRecord*>& MethodInfos()
{
    static MemberObjectCache<const MethodRecord*> cache;
    return cache;
}
MemberObjectCache<const FieldRecord*>& FieldInfos()
{
    static MemberObjectCache<const FieldRecord*> cache;
    return cache;
}
MemberObjectCache<AccessorPair>& PropertyInfos()
{
    static MemberObjectCache<AccessorPair> cache;
    return cache;
}

Ref<System::Type> TypeOfSignature(const RuntimeType* type)
{
    if (type == nullptr)
        return nullptr;
    if (type->klass == nullptr && type->code == kTypeVoid)
        return System::Type::FromClass(GetCoreClasses().voidClass);
    return System::Type::FromClass(type->klass);
}

Ref<System::Type> TypeOfResolver(TypeResolver resolver)
{
    return TypeOfSignature(resolver != nullptr ? resolver() : nullptr);
}

bool IsPublic(const MethodRecord* method)
{
    return (method->flags & kMethodAccessMask) == kMethodPublic;
}

bool SameParameters(const MethodRecord* a, const MethodRecord* b)
{
    if (a->parameterTypes.size() != b->parameterTypes.size())
        return false;
    for (size_t i = 0; i < a->parameterTypes.size(); ++i)
    {
        const RuntimeType* x = a->parameterTypes[i] ? a->parameterTypes[i]() : nullptr;
        const RuntimeType* y = b->parameterTypes[i] ? b->parameterTypes[i]() : nullptr;
        if (x == nullptr || y == nullptr || x->klass != y->klass || x->byRef != y->byRef || x->code != y->code)
            return false;
    }
    return true;
}

bool TakesExactly(const MethodRecord* method, const std::vector<RuntimeClass*>& classes)
{
    if (method->parameterTypes.size() != classes.size())
        return false;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        const RuntimeType* type = method->parameterTypes[i] ? method->parameterTypes[i]() : nullptr;
        if (type == nullptr || type->byRef || type->klass != classes[i])
            return false;
    }
    return true;
}

// The public methods of that name the class answers, nearest first; a base's method that a
// nearer one overrides or hides (the same parameters) is not listed again.
std::vector<const MethodRecord*> PublicMethodsNamed(const RuntimeClass* klass, const char* name)
{
    std::vector<const MethodRecord*> found;
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        const bool inBase = c != klass;
        for (const MethodRecord* method : c->methods)
        {
            if (std::strcmp(method->name, name) != 0 || !IsPublic(method) || (inBase && !method->IsInstance()))
                continue;
            bool hidden = false;
            for (const MethodRecord* nearer : found)
                hidden = hidden || SameParameters(nearer, method);
            if (!hidden)
                found.push_back(method);
        }
    }
    return found;
}

std::string CheckedName(const Ref<System::String>& name)
{
    if (name.IsNull())
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: name");
    return name->ToUTF8();
}

const MethodRecord* SingleMethodNamed(const RuntimeClass* klass, const char* name, int32_t parameterCount)
{
    const MethodRecord* chosen = nullptr;
    for (const MethodRecord* method : PublicMethodsNamed(klass, name))
    {
        if (parameterCount >= 0 && method->parameterTypes.size() != static_cast<size_t>(parameterCount))
            continue;
        if (chosen != nullptr)
            Raise<System::Reflection::AmbiguousMatchException>();
        chosen = method;
    }
    return chosen;
}
} // namespace

namespace System::Reflection
{

MethodInfo* MethodInfo::FromRecord(const MethodRecord* record)
{
    if (record == nullptr)
        return nullptr;
    return static_cast<MethodInfo*>(MethodInfos().Get(record, [record] {
        MethodInfo* info = New<MethodInfo>();
        info->m_Record.value = const_cast<MethodRecord*>(record);
        return info;
    }));
}

Ref<String> MethodInfo::get_Name()
{
    return String::New(GetRecord()->name);
}

Ref<Type> MethodInfo::get_DeclaringType()
{
    return Type::FromClass(GetRecord()->klass);
}

Ref<Type> MethodInfo::get_ReturnType()
{
    return TypeOfResolver(GetRecord()->returnType);
}

bool MethodInfo::get_IsStatic()
{
    return !GetRecord()->IsInstance();
}

bool MethodInfo::get_IsPublic()
{
    return IsPublic(GetRecord());
}

Ref<TypeArrayOf<Type>> MethodInfo::GetParameterTypes()
{
    const std::vector<TypeResolver>& parameters = GetRecord()->parameterTypes;
    Ref<TypeArrayOf<Type>> types = TypeArrayOf<Type>::New(static_cast<int32_t>(parameters.size()));
    for (size_t i = 0; i < parameters.size(); ++i)
        (*types)[static_cast<int32_t>(i)] = TypeOfResolver(parameters[i]);
    return types;
}

FieldInfo* FieldInfo::FromRecord(const FieldRecord* record)
{
    if (record == nullptr)
        return nullptr;
    return static_cast<FieldInfo*>(FieldInfos().Get(record, [record] {
        FieldInfo* info = New<FieldInfo>();
        info->m_Record.value = const_cast<FieldRecord*>(record);
        return info;
    }));
}

Ref<String> FieldInfo::get_Name()
{
    return String::New(GetRecord()->name);
}

Ref<Type> FieldInfo::get_DeclaringType()
{
    return Type::FromClass(GetRecord()->parent);
}

Ref<Type> FieldInfo::get_FieldType()
{
    return TypeOfSignature(GetRecord()->GetType());
}

bool FieldInfo::get_IsStatic()
{
    return GetRecord()->offset < 0;
}

PropertyInfo* PropertyInfo::FromAccessors(const MethodRecord* getter, const MethodRecord* setter)
{
    if (getter == nullptr && setter == nullptr)
        return nullptr;
    return static_cast<PropertyInfo*>(PropertyInfos().Get(AccessorPair{getter, setter}, [getter, setter] {
        Ref<PropertyInfo> info = New<PropertyInfo>();
        info->m_Getter = MethodInfo::FromRecord(getter);
        info->m_Setter = MethodInfo::FromRecord(setter);
        return info.Get();
    }));
}

Ref<String> PropertyInfo::get_Name()
{
    // The accessor's name without its "get_" or "set_".
    return String::New(Accessor()->GetRecord()->name + 4);
}

Ref<Type> PropertyInfo::get_DeclaringType()
{
    return Accessor()->get_DeclaringType();
}

Ref<Type> PropertyInfo::get_PropertyType()
{
    if (!m_Getter.IsNull())
        return m_Getter->get_ReturnType();
    return TypeOfResolver(m_Setter->GetRecord()->parameterTypes[0]);
}

} // namespace System::Reflection

namespace System
{

Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name)
{
    const std::string text = CheckedName(name);
    return MethodInfo::FromRecord(SingleMethodNamed(GetRuntimeClassOfType(), text.c_str(), -1));
}

Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, Ref<TypeArrayOf<Type>> types)
{
    const std::string text = CheckedName(name);
    if (types.IsNull())
        Raise<ArgumentNullException>("Value cannot be null.\nParameter name: types");
    std::vector<RuntimeClass*> classes;
    for (int32_t i = 0; i < types->GetLength(); ++i)
    {
        if ((*types)[i].IsNull())
            Raise<ArgumentNullException>("Value cannot be null.\nParameter name: types");
        classes.push_back((*types)[i]->GetRuntimeClassOfType());
    }
    for (const MethodRecord* method : PublicMethodsNamed(GetRuntimeClassOfType(), text.c_str()))
    {
        if (TakesExactly(method, classes))
            return MethodInfo::FromRecord(method);
    }
    return nullptr;
}

Ref<Reflection::FieldInfo> Type::GetField(Ref<String> name)
{
    const std::string text = CheckedName(name);
    return FieldInfo::FromRecord(RuntimeApiClassGetFieldWithBindingFlags(
        GetRuntimeClassOfType(), text.c_str(), kBindingPublic | kBindingInstance | kBindingStatic));
}

Ref<Reflection::PropertyInfo> Type::GetProperty(Ref<String> name)
{
    const std::string text = CheckedName(name);
    const RuntimeClass* klass = GetRuntimeClassOfType();
    const MethodRecord* getter = SingleMethodNamed(klass, ("get_" + text).c_str(), 0);
    const MethodRecord* setter = SingleMethodNamed(klass, ("set_" + text).c_str(), 1);
    // A setter belongs to the property only when it takes what the getter gives.
    if (getter != nullptr && setter != nullptr)
    {
        const RuntimeType* result = getter->returnType ? getter->returnType() : nullptr;
        const RuntimeType* value = setter->parameterTypes[0] ? setter->parameterTypes[0]() : nullptr;
        if (result == nullptr || value == nullptr || result->klass != value->klass)
            setter = nullptr;
    }
    return PropertyInfo::FromAccessors(getter, setter);
}

} // namespace System

namespace Mirel::ScriptRuntime
{

void CheckDelegateCreation(const Ref<System::Type>& delegateType, const Ref<System::Reflection::MethodInfo>& method,
                           RuntimeClass* delegateClass)
{
    if (delegateType.IsNull())
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: type");
    if (method.IsNull())
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: method");
    RuntimeClass* klass = delegateType->GetRuntimeClassOfType();
    if (!RuntimeApiClassIsSubclassOf(klass, GetCoreClasses().multicastDelegate, false))
        Raise<System::ArgumentException>("Type must derive from Delegate.\nParameter name: type");
    if (klass != delegateClass)
        Raise<System::ArgumentException>("method arguments are incompatible");
}

void RegisterReflectionClasses(AssemblyImage* image)
{
    RegisterClass<System::Reflection::AmbiguousMatchException>(image);
    RegisterClass<System::Reflection::MemberInfo>(image);
    RegisterClass<System::Reflection::MethodInfo>(image);
    RegisterClass<System::Reflection::FieldInfo>(image);
    RegisterClass<System::Reflection::PropertyInfo>(image);
}

} // namespace Mirel::ScriptRuntime
