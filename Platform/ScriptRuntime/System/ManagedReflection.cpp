// Member objects of reflection, the member lookups of System.Type and Delegate.CreateDelegate's checks.
#include "Platform/ScriptRuntime/System/ManagedReflection.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstring>
#include <mutex>
#include <span>
#include <strings.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using namespace Mirel::ScriptRuntime;
using System::Reflection::FieldInfo;
using System::Reflection::MemberInfo;
using System::Reflection::MethodInfo;
using System::Reflection::ParameterInfo;
using System::Reflection::PropertyInfo;

// One member object per record (or accessor pair), each held by a strong handle for the process.
template <class Key>
class MemberObjectCache
{
public:
    // Returns the object already made for the key, or calls make once and keeps what it gives.
    // Entries are not removed, so repeated lookups of one record give the same object and scripts
    // can compare members by reference.
    template <class Make>
    System::Object* Get(const Key& key, Make make)
    {
        // The mutex is not recursive, so make must not ask this same cache for anything. Asking
        // another cache is fine, as PropertyInfo::FromAccessors does with the method cache.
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
    // Hashes the raw bytes of the key. This holds only for keys whose equal values have equal
    // bytes, such as a pointer or two pointers side by side; a key type with padding could put
    // equal keys in different buckets.
    struct Hash
    {
        size_t operator()(const Key& key) const { return std::hash<std::string_view>()(std::string_view(
                                                      reinterpret_cast<const char*>(&key), sizeof(Key))); }
    };
    std::mutex m_Mutex;
    std::unordered_map<Key, GCHandle, Hash> m_Handles;
};

// Identifies a property by its accessors, either of which may be null. A getter alone and the same
// getter with a setter are different keys, and so get different PropertyInfo objects.
struct AccessorPair
{
    const MethodRecord* getter;
    const MethodRecord* setter;
    bool operator==(const AccessorPair&) const = default;
};

// Each cache is a static inside its function, built on first use, so a lookup made during static
// initialization still finds it constructed. The language makes that first construction
// thread-safe.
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

// Void may come without a class of its own, so it is recognised by its type code and mapped to the
// core void class. A missing signature gives a null reference rather than an exception.
Ref<System::Type> TypeOfSignature(const RuntimeType* type)
{
    if (type == nullptr)
        return nullptr;
    if (type->klass == nullptr && type->code == kTypeVoid)
        return System::Type::FromClass(GetCoreClasses().voidClass);
    return System::Type::FromClass(type->klass);
}

// Records hold their types as functions that are called when the type is wanted. A record with no
// resolver in that place gives a null type.
Ref<System::Type> TypeOfResolver(TypeResolver resolver)
{
    return TypeOfSignature(resolver != nullptr ? resolver() : nullptr);
}

// The access level is a value spread over the masked bits, so it is compared as a whole after
// masking.
bool IsPublic(const MethodRecord* method)
{
    return (method->flags & kMethodAccessMask) == kMethodPublic;
}

// Decides whether one method hides another. By-reference is part of the comparison, so a method
// taking int and one taking ref int stand side by side; the return type is not looked at. A
// parameter whose type cannot be resolved counts as different, so in doubt both methods are
// listed.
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

// Matches classes by identity, with no conversion: a request for string does not find a method
// that takes object. By-reference parameters never match, because the list of classes has no way
// to ask for one.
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
        // Static methods are taken from the class itself but not from its bases; instance methods
        // are taken from the whole chain.
        const bool inBase = c != klass;
        for (const MethodRecord* method : c->methods)
        {
            if (std::strcmp(method->name, name) != 0 || !IsPublic(method) || (inBase && !method->IsInstance()))
                continue;
            // The walk goes from the class towards its root, so whatever is already in the list is
            // at least as near as this method. Reversing the walk would let a base's method
            // displace its override.
            bool hidden = false;
            for (const MethodRecord* nearer : found)
                hidden = hidden || SameParameters(nearer, method);
            if (!hidden)
                found.push_back(method);
        }
    }
    return found;
}

// Gives the callers a UTF-8 copy to compare with the names in the records. They keep the string in
// a local because the lookups receive its c_str().
std::string CheckedName(const Ref<System::String>& name)
{
    if (name.IsNull())
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: name");
    return name->ToUTF8();
}

// A negative parameterCount accepts methods of all counts. The count is tested before the
// ambiguity, so overloads of other lengths do no harm: with Run() and Run(int), asking for 1 gives
// the second, while asking for -1 raises AmbiguousMatchException. No match gives null.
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

// Builds the name used in exception messages: "System" and "Random" give "System.Random", while a
// class without a namespace gives its bare name with no leading dot.
std::string ClassName(const RuntimeClass* klass)
{
    if (klass == nullptr)
        return "null";
    const std::string space = klass->nameSpace != nullptr ? klass->nameSpace : "";
    return space.empty() ? std::string(klass->name) : space + "." + klass->name;
}

// Whether a value of the object's class passes for the type: an instance of a reference type
// (null included), the value type's own box, or an enumeration for its underlying type and back.
bool FitsValueType(RuntimeClass* valueClass, RuntimeClass* objectClass)
{
    if (objectClass == valueClass)
        return true;
    // Enumerations are reduced to their underlying type on both sides, so an enumeration over int
    // accepts a boxed int, and so does the reverse. There is no widening: a boxed int does not
    // pass for a long. The null test keeps two enumerations without a known base from matching
    // each other.
    const RuntimeClass* a = valueClass->isEnum ? valueClass->enumBase : valueClass;
    const RuntimeClass* b = objectClass->isEnum ? objectClass->enumBase : objectClass;
    return a != nullptr && a == b;
}

[[noreturn]] void RaiseCannotConvert(RuntimeClass* from, RuntimeClass* to)
{
    Raise<System::ArgumentException>("Object of type '%s' cannot be converted to type '%s'.", ClassName(from).c_str(),
                                     ClassName(to).c_str());
}

// The invoker's pointer for a value of the type: the object itself for a reference type, else the
// box's data, or zeroes (from the scratch buffer) for null.
void* ArgumentPointer(const RuntimeType* type, System::Object* value, std::vector<uint64_t>& zeroes)
{
    // With no class to check against, the value is passed on as it is, without a type check.
    RuntimeClass* klass = type != nullptr ? type->klass : nullptr;
    if (klass == nullptr)
        return value;
    if (!klass->isValueType)
    {
        // Null passes for every reference type, and must be tested first because the class is read
        // from the object.
        if (value != nullptr && !RuntimeApiClassIsSubclassOf(value->GetRuntimeClass(), klass, true))
            RaiseCannotConvert(value->GetRuntimeClass(), klass);
        return value;
    }
    if (value == nullptr)
    {
        // Rounds the size up to whole 8-byte words and adds one: 12 bytes give 19 / 8 + 1 = 3
        // words, and a size of 0 still gives one, so data() has storage to point to. The pointer
        // leads into the caller's buffer, which must outlive its use.
        zeroes.assign((klass->valueSize + 7) / 8 + 1, 0);
        return zeroes.data();
    }
    if (!FitsValueType(klass, value->GetRuntimeClass()))
        RaiseCannotConvert(value->GetRuntimeClass(), klass);
    return RuntimeApiObjectUnbox(value);
}

// The object a member of the declaring class is read on: null for a static member, else the
// target, which must be an instance of the class.
System::Object* CheckedTarget(const Ref<System::Object>& target, RuntimeClass* declaring, bool isStatic)
{
    // A static member ignores the target altogether, so a script may pass null or an unrelated
    // object. For an instance member the null test comes before the class is read from the target.
    if (isStatic)
        return nullptr;
    if (target.IsNull())
        Raise<System::Reflection::TargetException>();
    RuntimeClass* klass = target->GetRuntimeClass();
    if (!RuntimeApiClassIsSubclassOf(klass, declaring, true))
        Raise<System::ArgumentException>("Object of type '%s' does not match the member's declaring type '%s'.",
                                         ClassName(klass).c_str(), ClassName(declaring).c_str());
    return target.Get();
}

// The common path for MethodInfo::Invoke and the property accessors: it checks the count, then the
// target, then each argument, and calls the method only when all have passed. A failed check
// therefore raises before the method has run.
System::Object* InvokeRecord(const MethodRecord* method, const Ref<System::Object>& target,
                             std::span<System::Object* const> arguments)
{
    if (arguments.size() != method->parameterTypes.size())
        Raise<System::Reflection::TargetParameterCountException>();
    System::Object* self = CheckedTarget(target, method->klass, !method->IsInstance());
    // One scratch buffer for each argument, so two null value-type arguments do not share storage.
    // Both vectors get their full size here and do not grow afterwards, which keeps the pointers
    // into the buffers valid until the call.
    std::vector<std::vector<uint64_t>> zeroes(arguments.size());
    std::vector<void*> pointers(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const RuntimeType* type = method->parameterTypes[i] ? method->parameterTypes[i]() : nullptr;
        pointers[i] = ArgumentPointer(type, arguments[i], zeroes[i]);
    }
    // A method on a boxed value type runs on the box's data.
    void* receiver = self;
    if (self != nullptr && self->GetRuntimeClass()->isValueType)
        receiver = RuntimeApiObjectUnbox(self);
    return RuntimeApiInvokeMethod(method, receiver, pointers.data(), nullptr);
}

bool IsFieldPublic(const FieldRecord* field)
{
    return (field->flags & kFieldAccessMask) == kFieldPublic;
}

// Takes one bit from each pair: access, and static or instance. Public alone admits nothing,
// because neither Static nor Instance is set; Public with Instance admits public instance members
// and no others.
bool Admits(uint32_t flags, bool isPublic, bool isStatic)
{
    return (flags & (isPublic ? kBindingPublic : kBindingNonPublic)) != 0 &&
           (flags & (isStatic ? kBindingStatic : kBindingInstance)) != 0;
}

// Whether a member of a base is seen from the class: never its private ones, its static ones only
// with FlattenHierarchy.
bool SeenFromDerived(uint32_t flags, bool isPrivate, bool isStatic)
{
    return !isPrivate && (!isStatic || (flags & kBindingFlattenHierarchy) != 0);
}

// Visits the class first and then its bases, telling the visitor whether it stands in a base. With
// DeclaredOnly the walk ends after the class itself. The visitors rely on this order to let nearer
// members hide farther ones.
template <class Record, class Visit>
void WalkClasses(const RuntimeClass* klass, uint32_t flags, Visit visit)
{
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        visit(c, c != klass);
        if ((flags & kBindingDeclaredOnly) != 0)
            break;
    }
}

// Backs both GetMethod with flags and GetMethods; a null name lists methods of all names.
std::vector<const MethodRecord*> MethodsWithFlags(const RuntimeClass* klass, uint32_t flags, const char* name)
{
    std::vector<const MethodRecord*> found;
    WalkClasses<MethodRecord>(klass, flags, [&](const RuntimeClass* c, bool inBase) {
        for (const MethodRecord* method : c->methods)
        {
            if (name != nullptr && ((flags & kBindingIgnoreCase) != 0 ? strcasecmp(method->name, name) != 0
                                                                       : std::strcmp(method->name, name) != 0))
                continue;
            const bool isPublic = IsPublic(method);
            const bool isStatic = !method->IsInstance();
            // The private test concerns bases alone: a private method of the class itself is
            // listed when NonPublic is asked for, but a base's private method is not.
            if (!Admits(flags, isPublic, isStatic) ||
                (inBase && !SeenFromDerived(flags, (method->flags & kMethodAccessMask) == kMethodPrivate, isStatic)))
                continue;
            // Methods are compared with those already admitted, so a nearer method that the flags
            // rejected hides nothing. Names are compared exactly here even under IgnoreCase: "Run"
            // and "run" with the same parameters both stay, and GetMethod then finds the name
            // ambiguous.
            bool hidden = false;
            for (const MethodRecord* nearer : found)
                hidden = hidden || (std::strcmp(nearer->name, method->name) == 0 && SameParameters(nearer, method));
            if (!hidden)
                found.push_back(method);
        }
    });
    return found;
}

// Unlike the method and property lists, this one has no hiding: a base's field that shares its
// name with a nearer one is listed as well, after the nearer one.
std::vector<const FieldRecord*> FieldsWithFlags(const RuntimeClass* klass, uint32_t flags)
{
    std::vector<const FieldRecord*> found;
    WalkClasses<FieldRecord>(klass, flags, [&](const RuntimeClass* c, bool inBase) {
        for (const FieldRecord* field : c->fields)
        {
            const bool isStatic = (field->flags & kFieldStatic) != 0;
            if (!Admits(flags, IsFieldPublic(field), isStatic) ||
                (inBase && !SeenFromDerived(flags, (field->flags & kFieldAccessMask) == kFieldPrivate, isStatic)))
                continue;
            found.push_back(field);
        }
    });
    return found;
}

bool AccessorIsPublic(const MethodRecord* accessor)
{
    return accessor != nullptr && IsPublic(accessor);
}

std::vector<const PropertyRecord*> PropertiesWithFlags(const RuntimeClass* klass, uint32_t flags)
{
    std::vector<const PropertyRecord*> found;
    WalkClasses<PropertyRecord>(klass, flags, [&](const RuntimeClass* c, bool inBase) {
        for (const PropertyRecord* property : RuntimeApiClassGetProperties(c))
        {
            // A property is as visible as its most visible accessor. With a public getter and a
            // private setter it counts as public, and it is still seen from derived classes, since
            // isPrivate needs each existing accessor to be private.
            const bool isPublic = AccessorIsPublic(property->getter) || AccessorIsPublic(property->setter);
            const bool isStatic = property->IsStatic();
            bool isPrivate = true;
            for (const MethodRecord* accessor : {property->getter, property->setter})
                isPrivate = isPrivate && (accessor == nullptr || (accessor->flags & kMethodAccessMask) == kMethodPrivate);
            if (!Admits(flags, isPublic, isStatic) || (inBase && !SeenFromDerived(flags, isPrivate, isStatic)))
                continue;
            // Properties hide by name alone. A nearer property removes a base's property of the
            // same name even when their types or index parameters differ.
            bool hidden = false;
            for (const PropertyRecord* nearer : found)
                hidden = hidden || std::strcmp(nearer->name, property->name) == 0;
            if (!hidden)
                found.push_back(property);
        }
    });
    return found;
}

// Turns records into their cached member objects, keeping the order of the list. No records give
// an empty array rather than null, so scripts can loop over the result without a test.
template <class Info, class Record, class Make>
Ref<System::TypeArrayOf<Info>> InfoArray(const std::vector<const Record*>& records, Make make)
{
    Ref<System::TypeArrayOf<Info>> array = System::TypeArrayOf<Info>::New(static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = make(records[i]);
    return array;
}
} // namespace

namespace System::Reflection
{

// The unnamed flag has no effect on the result. Each call creates new attribute instances, so a
// change a script makes to one is not seen by the next call.
Ref<Array> MemberInfo::GetCustomAttributes(Ref<Type> attributeType, bool)
{
    return NewAttributeArray(GetAttributeRecords(), attributeType);
}

// Answers from the records without creating an attribute instance. An attribute derived from the
// requested type counts too, and a member without a record list gives false. The unnamed flag is
// ignored here as well.
bool MemberInfo::IsDefined(Ref<Type> attributeType, bool)
{
    if (attributeType.IsNull())
        Raise<ArgumentNullException>("Value cannot be null.\nParameter name: attributeType");
    const std::vector<AttributeRecord>* records = GetAttributeRecords();
    if (records == nullptr)
        return false;
    RuntimeClass* attributeClass = attributeType->GetRuntimeClassOfType();
    for (const AttributeRecord& record : *records)
    {
        if (RuntimeApiClassIsSubclassOf(record.klass(), attributeClass, false))
            return true;
    }
    return false;
}

// Null in gives null out, so the lookups can hand on a failed search directly and the script sees
// null.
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

// The ParameterInfo objects are made anew on each call and not cached, so two calls give objects
// that differ by reference although they describe the same parameters.
Ref<TypeArrayOf<ParameterInfo>> MethodInfo::GetParameters()
{
    const int32_t count = static_cast<int32_t>(GetRecord()->parameterTypes.size());
    Ref<TypeArrayOf<ParameterInfo>> parameters = TypeArrayOf<ParameterInfo>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*parameters)[i] = ParameterInfo::Make(this, i);
    return parameters;
}

Ref<Object> MethodInfo::Invoke(Ref<Object> target, Ref<TypeArrayOf<Object>> arguments)
{
    // A null array stands for no arguments. For a method that has parameters, InvokeRecord then
    // raises TargetParameterCountException.
    std::vector<Object*> values;
    if (!arguments.IsNull())
    {
        for (int32_t i = 0; i < arguments->GetLength(); ++i)
            values.push_back((*arguments)[i].Get());
    }
    // The array holds the arguments for the call; out and ref parameters are not written back.
    return InvokeRecord(GetRecord(), target, values);
}

// The position is not checked here. It must be below the method's parameter count, because
// get_ParameterType uses it as an index without a test; GetParameters keeps to that range.
ParameterInfo* ParameterInfo::Make(Ref<MethodInfo> method, int32_t position)
{
    ParameterInfo* parameter = New<ParameterInfo>();
    parameter->m_Method = method;
    parameter->m_Position = position;
    return parameter;
}

// Not every parameter has a recorded name. One without it is named after its zero-based position,
// so the third becomes "arg2".
Ref<String> ParameterInfo::get_Name()
{
    const char* name = RuntimeApiParameterGetName(m_Method->GetRecord(), m_Position);
    if (name != nullptr)
        return String::New(name);
    return String::New(("arg" + std::to_string(m_Position)).c_str());
}

Ref<Type> ParameterInfo::get_ParameterType()
{
    return TypeOfResolver(m_Method->GetRecord()->parameterTypes[static_cast<size_t>(m_Position)]);
}

const std::vector<AttributeRecord>* ParameterInfo::GetAttributeRecords()
{
    // This list is separate from parameterTypes and can be shorter. A position beyond its end
    // means that the parameter has no attributes; the null returned then becomes an empty array in
    // NewAttributeArray.
    const std::vector<ParameterRecord>& parameters = m_Method->GetRecord()->parameters;
    if (static_cast<size_t>(m_Position) >= parameters.size())
        return nullptr;
    return &parameters[static_cast<size_t>(m_Position)].attributes;
}

Ref<Array> ParameterInfo::GetCustomAttributes(Ref<Type> attributeType, bool)
{
    return NewAttributeArray(GetAttributeRecords(), attributeType);
}

// Goes through GetCustomAttributes, so the matching attributes are really created, and a null
// attributeType raises from there.
bool ParameterInfo::IsDefined(Ref<Type> attributeType, bool inherit)
{
    return GetCustomAttributes(attributeType, inherit)->GetLength() > 0;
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

bool FieldInfo::get_IsPublic()
{
    return IsFieldPublic(GetRecord());
}

namespace
{
// Resolves where a field's value lives, for reading and writing alike. The target is checked
// first, so a wrong or missing object raises before an address is formed. An instance field's
// offset counts from the start of the object.
void* FieldAddress(const FieldRecord* field, const Ref<Object>& target)
{
    const bool isStatic = (field->flags & kFieldStatic) != 0;
    Object* self = CheckedTarget(target, field->parent, isStatic);
    if (isStatic)
    {
        if (field->staticAddress == nullptr)
            Raise<NotSupportedException>("The field has no storage of its own.");
        return field->staticAddress;
    }
    return reinterpret_cast<char*>(self) + field->offset;
}
} // namespace

Ref<Object> FieldInfo::GetValue(Ref<Object> target)
{
    const FieldRecord* field = GetRecord();
    void* address = FieldAddress(field, target);
    const RuntimeType* type = field->GetType();
    // Value types have to be boxed to leave as an object. In the other cases, a field without a
    // resolved type included, the storage is read as an object pointer.
    if (type != nullptr && type->klass != nullptr && type->klass->isValueType)
        return RuntimeApiObjectBox(type->klass, address);
    return *static_cast<Object**>(address);
}

void FieldInfo::SetValue(Ref<Object> target, Ref<Object> value)
{
    const FieldRecord* field = GetRecord();
    // Tested before the address is looked up, so a constant gets this message and not the one
    // about missing storage.
    if ((field->flags & kFieldLiteral) != 0)
        Raise<NotSupportedException>("Cannot set a constant field.");
    void* address = FieldAddress(field, target);
    const RuntimeType* type = field->GetType();
    // Must live until the copy below is done, since source may point into it. Setting a value-type
    // field to null thus stores zeroes: an int field becomes 0.
    std::vector<uint64_t> zeroes;
    void* source = ArgumentPointer(type, value.Get(), zeroes);
    // A value type is copied into the field byte by byte for its full size, while a reference
    // field takes the pointer itself. ArgumentPointer has already raised if the value does not
    // fit.
    if (type != nullptr && type->klass != nullptr && type->klass->isValueType)
        std::memmove(address, source, type->klass->valueSize);
    else
        *static_cast<Object**>(address) = static_cast<Object*>(source);
}

PropertyInfo* PropertyInfo::FromAccessors(const MethodRecord* getter, const MethodRecord* setter)
{
    if (getter == nullptr && setter == nullptr)
        return nullptr;
    // The accessors' own objects are fetched while this cache's lock is held, so the property lock
    // is taken before the method lock. Code that makes a MethodInfo must not ask for a
    // PropertyInfo, or two threads could wait for each other.
    return static_cast<PropertyInfo*>(PropertyInfos().Get(AccessorPair{getter, setter}, [getter, setter] {
        Ref<PropertyInfo> info = New<PropertyInfo>();
        info->m_Getter = MethodInfo::FromRecord(getter);
        info->m_Setter = MethodInfo::FromRecord(setter);
        const MethodRecord* accessor = getter != nullptr ? getter : setter;
        // Looks for the record that has exactly these two accessors. A pair put together by
        // GetProperty may have none, for instance when its setter was dropped or comes from
        // another class; m_Record is then left as it was made.
        for (const PropertyRecord* record : RuntimeApiClassGetProperties(accessor->klass))
        {
            if (record->getter == getter && record->setter == setter)
                info->m_Record.value = const_cast<PropertyRecord*>(record);
        }
        return info.Get();
    }));
}

PropertyInfo* PropertyInfo::FromRecord(const PropertyRecord* record)
{
    if (record == nullptr)
        return nullptr;
    return FromAccessors(record->getter, record->setter);
}

// Passes no arguments, so a getter that takes an index raises TargetParameterCountException in
// InvokeRecord.
Ref<Object> PropertyInfo::GetValue(Ref<Object> target)
{
    if (m_Getter.IsNull())
        Raise<ArgumentException>("Get Method not found for '%s'", get_Name()->ToUTF8().c_str());
    return InvokeRecord(m_Getter->GetRecord(), target, {});
}

void PropertyInfo::SetValue(Ref<Object> target, Ref<Object> value)
{
    if (m_Setter.IsNull())
        Raise<ArgumentException>("Set Method not found for '%s'", get_Name()->ToUTF8().c_str());
    // The span covers this one local, which lives until the call returns. InvokeRecord does the
    // checking and unboxing of the value.
    Object* argument = value.Get();
    InvokeRecord(m_Setter->GetRecord(), target, std::span<Object* const>(&argument, 1));
}

// Either accessor will do, because both prefixes are four characters long: "get_Count" and
// "set_Count" both give "Count". Accessor names must therefore start with one of them.
Ref<String> PropertyInfo::get_Name()
{
    // The accessor's name without its "get_" or "set_".
    return String::New(Accessor()->GetRecord()->name + 4);
}

Ref<Type> PropertyInfo::get_DeclaringType()
{
    return Accessor()->get_DeclaringType();
}

// The getter's return type is preferred; a property without a getter takes its type from the
// setter's first parameter, so such a setter must have one.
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

// Picks an overload by its exact parameter classes, and the nearest match wins. There is no search
// for a best fit: when no method takes precisely these types the result is null. A null entry in
// the array raises just as a null array does.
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

// Finds the property through its accessor methods rather than through property records. The counts
// 0 and 1 leave out indexers. Only public accessors are found, so a property with a private setter
// comes back without one and its SetValue raises. The getter and setter may come from different
// classes of the chain.
Ref<Reflection::PropertyInfo> Type::GetProperty(Ref<String> name)
{
    const std::string text = CheckedName(name);
    const RuntimeClass* klass = GetRuntimeClassOfType();
    const MethodRecord* getter = SingleMethodNamed(klass, ("get_" + text).c_str(), 0);
    const MethodRecord* setter = SingleMethodNamed(klass, ("set_" + text).c_str(), 1);
    // A setter belongs to the property only when it takes what the getter gives.
    if (getter != nullptr && setter != nullptr)
    {
        // Without this test an unrelated one-parameter method named set_X in a base would make the
        // property writable. On a mismatch, or when a type cannot be resolved, the property
        // becomes read-only and is still returned.
        const RuntimeType* result = getter->returnType ? getter->returnType() : nullptr;
        const RuntimeType* value = setter->parameterTypes[0] ? setter->parameterTypes[0]() : nullptr;
        if (result == nullptr || value == nullptr || result->klass != value->klass)
            setter = nullptr;
    }
    return PropertyInfo::FromAccessors(getter, setter);
}

Ref<Reflection::MethodInfo> Type::GetMethod(Ref<String> name, Reflection::BindingFlags bindingAttr)
{
    const std::string text = CheckedName(name);
    const std::vector<const MethodRecord*> found =
        MethodsWithFlags(GetRuntimeClassOfType(), static_cast<uint32_t>(bindingAttr), text.c_str());
    // Overloads are not told apart here, so two admitted methods of the name raise, even if one is
    // in a base. No match gives null.
    if (found.size() > 1)
        Raise<Reflection::AmbiguousMatchException>();
    return MethodInfo::FromRecord(found.empty() ? nullptr : found.front());
}

Ref<Reflection::FieldInfo> Type::GetField(Ref<String> name, Reflection::BindingFlags bindingAttr)
{
    const std::string text = CheckedName(name);
    return FieldInfo::FromRecord(RuntimeApiClassGetFieldWithBindingFlags(GetRuntimeClassOfType(), text.c_str(),
                                                                         static_cast<uint32_t>(bindingAttr)));
}

Ref<Reflection::PropertyInfo> Type::GetProperty(Ref<String> name, Reflection::BindingFlags bindingAttr)
{
    const std::string text = CheckedName(name);
    // FromRecord goes by the accessor pair, so this gives the same object as GetProperty by name
    // when both arrive at the same two accessors.
    return PropertyInfo::FromRecord(RuntimeApiClassGetPropertyWithBindingFlags(GetRuntimeClassOfType(), text.c_str(),
                                                                               static_cast<uint32_t>(bindingAttr)));
}

Ref<TypeArrayOf<Reflection::MethodInfo>> Type::GetMethods(Reflection::BindingFlags bindingAttr)
{
    return InfoArray<MethodInfo>(MethodsWithFlags(GetRuntimeClassOfType(), static_cast<uint32_t>(bindingAttr), nullptr),
                                 [](const MethodRecord* record) { return MethodInfo::FromRecord(record); });
}

Ref<TypeArrayOf<Reflection::FieldInfo>> Type::GetFields(Reflection::BindingFlags bindingAttr)
{
    return InfoArray<FieldInfo>(FieldsWithFlags(GetRuntimeClassOfType(), static_cast<uint32_t>(bindingAttr)),
                                [](const FieldRecord* record) { return FieldInfo::FromRecord(record); });
}

Ref<TypeArrayOf<Reflection::PropertyInfo>> Type::GetProperties(Reflection::BindingFlags bindingAttr)
{
    return InfoArray<PropertyInfo>(PropertiesWithFlags(GetRuntimeClassOfType(), static_cast<uint32_t>(bindingAttr)),
                                   [](const PropertyRecord* record) { return PropertyInfo::FromRecord(record); });
}

// Lists fields, then properties, then methods, each group in the order its own lookup gives.
// Accessors are methods of their class too, so a property can appear once as itself and again
// through get_ and set_ methods.
Ref<TypeArrayOf<Reflection::MemberInfo>> Type::GetMembers(Reflection::BindingFlags bindingAttr)
{
    Ref<TypeArrayOf<Reflection::FieldInfo>> fields = GetFields(bindingAttr);
    Ref<TypeArrayOf<Reflection::PropertyInfo>> properties = GetProperties(bindingAttr);
    Ref<TypeArrayOf<Reflection::MethodInfo>> methods = GetMethods(bindingAttr);
    // The size is the sum of the three lists, so the single running index below fills the array
    // exactly.
    Ref<TypeArrayOf<Reflection::MemberInfo>> members = TypeArrayOf<Reflection::MemberInfo>::New(
        fields->GetLength() + properties->GetLength() + methods->GetLength());
    int32_t next = 0;
    for (const Ref<Reflection::FieldInfo>& field : *fields)
        (*members)[next++] = field;
    for (const Ref<Reflection::PropertyInfo>& property : *properties)
        (*members)[next++] = property;
    for (const Ref<Reflection::MethodInfo>& method : *methods)
        (*members)[next++] = method;
    return members;
}

} // namespace System

namespace Mirel::ScriptRuntime
{

// Checks a delegate type named by a script against the class the caller is about to create. The
// null tests come first because the type is read right after them.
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
    // The class must be the very same one; a different delegate type with an identical signature
    // is refused.
    if (klass != delegateClass)
        Raise<System::ArgumentException>("method arguments are incompatible");
}

// Shared by members and parameters. A null record list gives an empty array, never null. Asking
// for a base attribute class also returns attributes derived from it.
Ref<System::Array> NewAttributeArray(const std::vector<AttributeRecord>* attributes, const Ref<System::Type>& attributeType)
{
    if (attributeType.IsNull())
        Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: attributeType");
    RuntimeClass* attributeClass = attributeType->GetRuntimeClassOfType();
    // The matches are collected before anything is created, because the array needs its final
    // length up front.
    std::vector<const AttributeRecord*> found;
    if (attributes != nullptr)
    {
        for (const AttributeRecord& attribute : *attributes)
        {
            if (RuntimeApiClassIsSubclassOf(attribute.klass(), attributeClass, false))
                found.push_back(&attribute);
        }
    }
    // The element type is the requested attribute class, so a script can cast the result to an
    // array of that class.
    Ref<System::Array> result = RuntimeApiArrayNew(attributeClass, static_cast<int32_t>(found.size()));
    // Each instance is stored as soon as it is made: the array keeps the earlier ones reachable.
    auto* elements = static_cast<System::Object**>(result->GetData());
    for (size_t i = 0; i < found.size(); ++i)
        elements[i] = found[i]->create();
    return result;
}

// MemberInfo is registered ahead of MethodInfo, FieldInfo and PropertyInfo, whose objects are
// handled as MemberInfo in GetMembers.
void RegisterReflectionClasses(AssemblyImage* image)
{
    RegisterEnum<System::Reflection::BindingFlags>(image);
    RegisterEnum<System::Reflection::MemberTypes>(image);
    RegisterClass<System::Reflection::AmbiguousMatchException>(image);
    RegisterClass<System::Reflection::TargetException>(image);
    RegisterClass<System::Reflection::TargetParameterCountException>(image);
    RegisterClass<System::Reflection::MemberInfo>(image);
    RegisterClass<System::Reflection::MethodInfo>(image);
    RegisterClass<System::Reflection::ParameterInfo>(image);
    RegisterClass<System::Reflection::FieldInfo>(image);
    RegisterClass<System::Reflection::PropertyInfo>(image);
}

} // namespace Mirel::ScriptRuntime
