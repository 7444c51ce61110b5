// Class, field, method and type records: building them at registration, and every query the
// bridge makes of them.
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedHeapInternal.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/ReportHandler.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace Mirel::ScriptRuntime
{

namespace
{
std::recursive_mutex& MetadataMutex()
{
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

// The top-level classes of each image by namespace and name, filled as classes are published: a
// class found by name is one probe instead of a walk over every class of its image. The first class
// published under a name keeps it, as the walk found it. Like the images and their classes, the
// index lives as long as the process: freeing its thousands of entries at exit only costs time.
using ClassNameIndex = std::unordered_map<std::string, RuntimeClass*>;

std::unordered_map<const AssemblyImage*, ClassNameIndex>& TopLevelClasses()
{
    static auto* s_Index = new std::unordered_map<const AssemblyImage*, ClassNameIndex>;
    return *s_Index;
}

// Namespace and name joined by a character that neither holds.
std::string ClassNameKey(std::string_view nameSpace, std::string_view name)
{
    std::string key;
    key.reserve(nameSpace.size() + 1 + name.size());
    key.append(nameSpace);
    key.push_back('\0');
    key.append(name);
    return key;
}

std::vector<FieldRecord*>& StaticFieldList()
{
    static std::vector<FieldRecord*> s_Fields;
    return s_Fields;
}

const char* CopyText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
} // namespace

const std::vector<FieldRecord*>& AllStaticFields()
{
    return StaticFieldList();
}

void ReportRegistrationError(const char* className, const char* message)
{
    Report(ReportSeverity::Error, "Script class '%s' not registered: %s\n", className ? className : "?", message);
}

RuntimeType* FieldRecord::GetType() const
{
    return typeResolver ? typeResolver() : nullptr;
}

FieldRecord* AddFieldRecord(RuntimeClass* klass, const char* name, uint32_t flags, int32_t offset, void* staticAddress,
                            TypeResolver type)
{
    auto* field = new FieldRecord;
    field->name = name;
    field->parent = klass;
    field->flags = flags;
    field->offset = (flags & kFieldStatic) ? -1 : offset;
    field->staticAddress = staticAddress;
    field->typeResolver = type;
    klass->fields.push_back(field);
    if ((flags & kFieldStatic) && staticAddress != nullptr && (flags & kFieldLiteral) == 0)
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        StaticFieldList().push_back(field);
    }
    return field;
}

void ResolveMemberTypes(AssemblyImage* image)
{
    std::vector<RuntimeClass*> classes;
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        classes = image->classes;
    }
    for (const RuntimeClass* klass : classes)
    {
        for (const FieldRecord* field : klass->fields)
            (void)field->GetType();
        for (const MethodRecord* method : klass->methods)
        {
            if (method->returnType != nullptr)
                (void)method->returnType();
            for (TypeResolver parameter : method->parameterTypes)
            {
                if (parameter != nullptr)
                    (void)parameter();
            }
        }
    }
}

MethodRecord* AddMethodRecord(RuntimeClass* klass, const char* name, uint32_t flags, TypeResolver returnType,
                              std::vector<TypeResolver> parameters, MethodInvoker invoker)
{
    auto* method = new MethodRecord;
    method->name = name;
    method->klass = klass;
    method->flags = flags;
    method->returnType = returnType;
    method->parameterTypes = std::move(parameters);
    method->invoker = invoker;
    klass->methods.push_back(method);
    return method;
}

MethodRecord* FindOwnMethod(const RuntimeClass* klass, const char* name, int32_t parameterCount)
{
    for (auto it = klass->methods.rbegin(); it != klass->methods.rend(); ++it)
    {
        if (std::strcmp((*it)->name, name) == 0 &&
            (parameterCount < 0 || static_cast<size_t>(parameterCount) == (*it)->parameterTypes.size()))
            return *it;
    }
    return nullptr;
}

PropertyRecord* AddPropertyRecord(RuntimeClass* klass, const char* name, MethodRecord* getter, MethodRecord* setter)
{
    auto* property = new PropertyRecord;
    property->name = name;
    property->parent = klass;
    property->getter = getter;
    property->setter = setter;
    klass->properties.push_back(property);
    return property;
}

RuntimeType* PropertyRecord::GetType() const
{
    if (getter != nullptr)
        return getter->returnType ? getter->returnType() : nullptr;
    return setter != nullptr && !setter->parameterTypes.empty() && setter->parameterTypes[0] ? setter->parameterTypes[0]()
                                                                                            : nullptr;
}

bool PropertyRecord::IsStatic() const
{
    const MethodRecord* accessor = getter != nullptr ? getter : setter;
    return accessor != nullptr && !accessor->IsInstance();
}

bool ClassHasOwnMethod(const RuntimeClass* klass, const char* name)
{
    for (const MethodRecord* method : klass->methods)
    {
        if (std::strcmp(method->name, name) == 0)
            return true;
    }
    return false;
}

RuntimeClass* NewClassRecord(AssemblyImage* image, const char* nameSpace, const char* name, RuntimeClass* parent,
                             RuntimeClass* declaringClass)
{
    auto* klass = new RuntimeClass;
    klass->name = name;
    klass->nameSpace = nameSpace ? nameSpace : "";
    klass->image = image;
    klass->parent = parent;
    klass->declaringClass = declaringClass;
    if (parent != nullptr)
        klass->isEngineTwin = parent->isEngineTwin;
    return klass;
}

void DiscardClassRecord(RuntimeClass* klass)
{
    delete klass;
}

void PublishClass(RuntimeClass* klass, int32_t typeCode)
{
    klass->byValType = RuntimeType{typeCode, false, klass};
    klass->byRefType = RuntimeType{typeCode, true, klass};
    if (klass->image != nullptr)
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        klass->image->classes.push_back(klass);
        if (klass->declaringClass == nullptr && klass->elementClass == nullptr)
            TopLevelClasses()[klass->image].try_emplace(ClassNameKey(klass->nameSpace, klass->name), klass);
    }
}

RuntimeClass* RegisterEnumRecord(AssemblyImage* image, EnumInfo& info, RuntimeClass* underlying, uint32_t size,
                                 TypeResolver enumType, const EnumValueRecord* values, size_t valueCount)
{
    if (info.klass != nullptr)
        return info.klass;
    RuntimeClass* klass = NewClassRecord(image, info.nameSpace, info.name, GetCoreClasses().enumClass, nullptr);
    klass->flags = kTypePublic | kTypeSealed;
    klass->isValueType = true;
    klass->isEnum = true;
    klass->hasReferences = false;
    klass->enumBase = underlying;
    klass->valueSize = size;
    klass->instanceSize = 16 + size;
    klass->constructUninitialized = [](void* memory) { new (memory) BoxedValue(UninitializedTag{}); };
    AddFieldRecord(klass, "value__", kFieldPublic | kFieldSpecialName | kFieldRTSpecialName, 16, nullptr, nullptr);
    // Each named value is also a literal static field of the enumeration's own type, whose storage
    // holds the value in the underlying width (little-endian, so the low bytes come first).
    klass->enumValues.reserve(valueCount);
    for (size_t i = 0; i < valueCount; ++i)
        klass->enumValues.emplace_back(values[i].name, values[i].value);
    for (auto& value : klass->enumValues)
        AddFieldRecord(klass, value.first, kFieldPublic | kFieldStatic | kFieldLiteral | kFieldHasDefault, -1,
                       &value.second, enumType);
    info.klass = klass;
    PublishClass(klass, kTypeValueType);
    return klass;
}

// --- Class queries --------------------------------------------------------------------------------

RuntimeClass* RuntimeApiFindClass(const AssemblyImage* image, const char* nameSpace, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    // "Outer/Inner" names a nested class: the top-level class first, then each nesting level.
    const char* slash = std::strchr(name, '/');
    const std::string_view outerName = slash ? std::string_view(name, size_t(slash - name)) : std::string_view(name);
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    RuntimeClass* found = nullptr;
    const auto index = TopLevelClasses().find(image);
    if (index != TopLevelClasses().end())
    {
        const auto entry = index->second.find(ClassNameKey(nameSpace ? nameSpace : "", outerName));
        if (entry != index->second.end())
            found = entry->second;
    }
    while (found != nullptr && slash != nullptr)
    {
        const char* part = slash + 1;
        slash = std::strchr(part, '/');
        const std::string innerName = slash ? std::string(part, slash) : std::string(part);
        RuntimeClass* outer = found;
        found = nullptr;
        for (RuntimeClass* klass : image->classes)
        {
            if (klass->declaringClass == outer && innerName == klass->name)
            {
                found = klass;
                break;
            }
        }
    }
    return found;
}

const char* RuntimeApiClassGetName(const RuntimeClass* klass)
{
    return klass->name;
}
const char* RuntimeApiClassGetNamespace(const RuntimeClass* klass)
{
    return klass->nameSpace;
}
const char* RuntimeApiClassGetAssemblyName(const RuntimeClass* klass)
{
    return klass->image ? klass->image->name : "";
}
RuntimeClass* RuntimeApiClassGetParent(const RuntimeClass* klass)
{
    return klass->parent;
}
RuntimeClass* RuntimeApiClassGetDeclaringClass(const RuntimeClass* klass)
{
    return klass->declaringClass;
}
AssemblyImage* RuntimeApiClassGetImage(const RuntimeClass* klass)
{
    return klass->image;
}
RuntimeType* RuntimeApiClassGetType(RuntimeClass* klass)
{
    return klass ? &klass->byValType : nullptr;
}
uint32_t RuntimeApiClassGetFlags(const RuntimeClass* klass)
{
    return klass->flags;
}
bool RuntimeApiClassIsValueType(const RuntimeClass* klass)
{
    return klass->isValueType;
}
bool RuntimeApiClassIsEnum(const RuntimeClass* klass)
{
    return klass->isEnum;
}
bool RuntimeApiClassIsInterface(const RuntimeClass* klass)
{
    // Generic parameters answer as interfaces: callers use the test to refuse both alike.
    return klass->isInterface || klass->genericParameterOwner != nullptr;
}
bool RuntimeApiClassIsGenericParameter(const RuntimeClass* klass)
{
    return klass->genericParameterOwner != nullptr;
}
bool RuntimeApiClassIsAbstract(const RuntimeClass* klass)
{
    return (klass->flags & kTypeAbstract) != 0;
}
bool RuntimeApiClassIsGeneric(const RuntimeClass* klass)
{
    return klass->genericDefinition != nullptr || klass->isGenericDefinition;
}
bool RuntimeApiClassHasGenericParameters(const RuntimeClass* klass)
{
    return klass->isGenericDefinition;
}
RuntimeType* RuntimeApiClassGetEnumBaseType(const RuntimeClass* klass)
{
    return klass->isEnum && klass->enumBase ? &klass->enumBase->byValType : nullptr;
}
int32_t RuntimeApiClassGetElementSize(const RuntimeClass* klass)
{
    return static_cast<int32_t>(klass->isValueType ? klass->valueSize : sizeof(void*));
}
int32_t RuntimeApiClassGetInstanceSize(const RuntimeClass* klass)
{
    return static_cast<int32_t>(klass->instanceSize);
}
int32_t RuntimeApiClassGetValueSize(const RuntimeClass* klass)
{
    return static_cast<int32_t>(klass->isValueType ? klass->valueSize : sizeof(void*));
}
RuntimeClass* RuntimeApiClassGetElementClass(RuntimeClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->elementClass != nullptr)
        return klass->elementClass;
    if (klass->isEnum && klass->enumBase != nullptr)
        return klass->enumBase;
    return klass;
}
RuntimeClass* RuntimeApiTypeGetElementClass(const RuntimeType* type)
{
    return type && type->klass ? type->klass->elementClass : nullptr;
}
int32_t RuntimeApiClassGetArrayRank(const RuntimeClass* klass)
{
    return klass->rank;
}
int32_t RuntimeApiArrayClassGetElementSize(const RuntimeClass* arrayClass)
{
    if (arrayClass == nullptr || arrayClass->elementClass == nullptr)
        return 0;
    return RuntimeApiClassGetElementSize(arrayClass->elementClass);
}

// --- Generic classes and methods ------------------------------------------------------------------

void RuntimeApiClassGetGenericArguments(const RuntimeClass* klass, std::vector<RuntimeClass*>& out)
{
    const std::vector<RuntimeClass*>& arguments =
        klass->genericDefinition != nullptr ? klass->genericArguments : klass->genericParameters;
    out.insert(out.end(), arguments.begin(), arguments.end());
}
RuntimeClass* RuntimeApiClassGetGenericDefinition(RuntimeClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (klass->genericDefinition != nullptr)
        return klass->genericDefinition;
    return klass->isGenericDefinition ? klass : nullptr;
}
RuntimeClass* RuntimeApiClassGetGenericParameterOwner(const RuntimeClass* klass)
{
    return klass->genericParameterOwner;
}
int32_t RuntimeApiClassGetGenericParameterIndex(const RuntimeClass* klass)
{
    return klass->genericParameterIndex;
}
MethodRecord* RuntimeApiMethodGetGenericDefinition(MethodRecord* method)
{
    if (method == nullptr)
        return nullptr;
    if (method->genericDefinition != nullptr)
        return method->genericDefinition;
    return method->klass->isGenericDefinition ? method : nullptr;
}
bool RuntimeApiMethodIsGenericDefinition(const MethodRecord* method)
{
    return method->klass->isGenericDefinition;
}

RuntimeClass* DefineGenericParameter(RuntimeClass* definition, const char* name)
{
    RuntimeClass* parameter = NewClassRecord(definition->image, "", name, GetCoreClasses().object, nullptr);
    parameter->valueSize = sizeof(void*);
    parameter->genericParameterOwner = definition;
    parameter->genericParameterIndex = static_cast<int32_t>(definition->genericParameters.size());
    parameter->byValType = RuntimeType{kTypeVar, false, parameter};
    parameter->byRefType = RuntimeType{kTypeVar, true, parameter};
    definition->genericParameters.push_back(parameter);
    return parameter;
}

// --- Enumerations ---------------------------------------------------------------------------------

int32_t RuntimeApiEnumGetValueCount(const RuntimeClass* klass)
{
    return klass && klass->isEnum ? static_cast<int32_t>(klass->enumValues.size()) : 0;
}
const char* RuntimeApiEnumGetValueName(const RuntimeClass* klass, int32_t index)
{
    if (index < 0 || index >= RuntimeApiEnumGetValueCount(klass))
        return nullptr;
    return klass->enumValues[index].first;
}
int64_t RuntimeApiEnumGetValue(const RuntimeClass* klass, int32_t index)
{
    if (index < 0 || index >= RuntimeApiEnumGetValueCount(klass))
        return 0;
    return static_cast<int64_t>(klass->enumValues[index].second);
}
const char* RuntimeApiEnumGetNameOfValue(const RuntimeClass* klass, int64_t value)
{
    const int32_t count = RuntimeApiEnumGetValueCount(klass);
    for (int32_t i = 0; i < count; ++i)
    {
        if (static_cast<int64_t>(klass->enumValues[i].second) == value)
            return klass->enumValues[i].first;
    }
    return nullptr;
}
bool RuntimeApiEnumGetValueOfName(const RuntimeClass* klass, const char* name, int64_t* value)
{
    const int32_t count = name ? RuntimeApiEnumGetValueCount(klass) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (std::strcmp(klass->enumValues[i].first, name) == 0)
        {
            if (value != nullptr)
                *value = static_cast<int64_t>(klass->enumValues[i].second);
            return true;
        }
    }
    return false;
}
int64_t ReadIntegerOfTypeCode(int32_t code, const void* data)
{
    switch (code)
    {
    case kTypeI1: return *static_cast<const int8_t*>(data);
    case kTypeU1: return *static_cast<const uint8_t*>(data);
    case kTypeI2: return *static_cast<const int16_t*>(data);
    case kTypeU2: return *static_cast<const uint16_t*>(data);
    case kTypeI4: return *static_cast<const int32_t*>(data);
    case kTypeU4: return *static_cast<const uint32_t*>(data);
    default: return *static_cast<const int64_t*>(data);
    }
}

int64_t RuntimeApiEnumReadValue(const RuntimeClass* klass, const void* data)
{
    const RuntimeClass* base = klass->enumBase;
    return ReadIntegerOfTypeCode(base ? base->byValType.code : kTypeI4, data);
}

// Whether the class or a base lists the interface, directly or through the interfaces it lists.
// complete is cleared when a listed interface's class could not be made (its assembly is not open
// yet): then a "no" may turn into a "yes" later.
static bool ImplementsInterface(const RuntimeClass* klass, const RuntimeClass* interface, bool& complete)
{
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        for (ClassResolver resolve : c->interfaces)
        {
            const RuntimeClass* implemented = resolve();
            if (implemented == nullptr)
                complete = false;
            else if (implemented == interface || ImplementsInterface(implemented, interface, complete))
                return true;
        }
    }
    return false;
}

static bool ImplementsInterfaceRemembered(const RuntimeClass* klass, const RuntimeClass* interface)
{
    constexpr size_t kSlots = std::extent_v<decltype(RuntimeClass::interfaceAnswers)>;
    const auto key = reinterpret_cast<uintptr_t>(interface);
    std::atomic<uintptr_t>& slot = const_cast<RuntimeClass*>(klass)->interfaceAnswers[(key >> 4) % kSlots];
    const uintptr_t answer = slot.load(std::memory_order_relaxed);
    if ((answer & ~uintptr_t(1)) == key)
        return (answer & 1) != 0;
    bool complete = true;
    const bool implements = ImplementsInterface(klass, interface, complete);
    if (implements || complete)
        slot.store(key | (implements ? 1 : 0), std::memory_order_relaxed);
    return implements;
}

bool RuntimeApiClassIsSubclassOf(const RuntimeClass* klass, const RuntimeClass* base, bool checkInterfaces)
{
    if (klass == nullptr || base == nullptr)
        return false;
    // No class's chain of bases holds an interface: interfaces are listed, never parents.
    if (base->isInterface)
        return klass == base || (checkInterfaces && ImplementsInterfaceRemembered(klass, base));
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        if (c == base)
            return true;
    }
    return false;
}

static bool HasAttribute(const std::vector<AttributeRecord>& attributes, const RuntimeClass* attributeClass)
{
    for (const AttributeRecord& attribute : attributes)
    {
        if (RuntimeApiClassIsSubclassOf(attribute.klass(), attributeClass, false))
            return true;
    }
    return false;
}

namespace
{
bool NamesEqual(const char* a, const char* b, uint32_t bindingFlags)
{
    return (bindingFlags & kBindingIgnoreCase) != 0 ? strcasecmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

bool SameSignatureType(TypeResolver a, TypeResolver b)
{
    const RuntimeType* x = a != nullptr ? a() : nullptr;
    const RuntimeType* y = b != nullptr ? b() : nullptr;
    return x != nullptr && y != nullptr && x->klass == y->klass && x->byRef == y->byRef;
}

bool IsAccessorOfAProperty(const RuntimeClass* klass, const MethodRecord* method)
{
    for (const PropertyRecord* property : klass->properties)
    {
        if (property->getter == method || property->setter == method)
            return true;
    }
    return false;
}

// The properties of the class's accessor methods that no declared property covers: "get_X" of no
// parameter and "set_X" of one, paired when the setter takes what the getter gives. A missing
// accessor of an instance property comes from the nearest base's property of that name, so that
// an override of one accessor keeps the other.
void CompleteProperties(RuntimeClass* klass)
{
    if (klass->parent != nullptr)
        RuntimeApiClassGetProperties(klass->parent);
    for (MethodRecord* method : klass->methods)
    {
        const bool isGetter = std::strncmp(method->name, "get_", 4) == 0 && method->parameterTypes.empty();
        const bool isSetter = std::strncmp(method->name, "set_", 4) == 0 && method->parameterTypes.size() == 1;
        if ((!isGetter && !isSetter) || method->name[4] == '\0' || IsAccessorOfAProperty(klass, method))
            continue;
        MethodRecord* getter = isGetter ? method : nullptr;
        MethodRecord* setter = isSetter ? method : nullptr;
        const char* name = method->name + 4;
        // The other accessor among the class's own methods.
        for (MethodRecord* other : klass->methods)
        {
            if (other == method || std::strncmp(other->name, isGetter ? "set_" : "get_", 4) != 0 || std::strcmp(other->name + 4, name) != 0 ||
                other->parameterTypes.size() != (isGetter ? 1u : 0u) || IsAccessorOfAProperty(klass, other) ||
                other->IsInstance() != method->IsInstance())
                continue;
            (isGetter ? setter : getter) = other;
            break;
        }
        if (getter != nullptr && setter != nullptr && !SameSignatureType(getter->returnType, setter->parameterTypes[0]))
        {
            // A setter of another type is a property of its own.
            AddPropertyRecord(klass, name, method, nullptr);
            continue;
        }
        if (method->IsInstance() && (getter == nullptr || setter == nullptr))
        {
            for (const RuntimeClass* base = klass->parent; base != nullptr; base = base->parent)
            {
                const PropertyRecord* inherited = nullptr;
                for (const PropertyRecord* property : base->properties)
                {
                    if (std::strcmp(property->name, name) == 0 && !property->IsStatic())
                        inherited = property;
                }
                if (inherited == nullptr)
                    continue;
                if (getter == nullptr && inherited->getter != nullptr &&
                    SameSignatureType(inherited->getter->returnType, setter->parameterTypes[0]))
                    getter = inherited->getter;
                if (setter == nullptr && inherited->setter != nullptr &&
                    SameSignatureType(getter->returnType, inherited->setter->parameterTypes[0]))
                    setter = inherited->setter;
                break;
            }
        }
        AddPropertyRecord(klass, name, getter, setter);
    }
}

bool PropertyIsPublic(const PropertyRecord* property)
{
    for (const MethodRecord* accessor : {property->getter, property->setter})
    {
        if (accessor != nullptr && (accessor->flags & kMethodAccessMask) == kMethodPublic)
            return true;
    }
    return false;
}

bool PropertyIsPrivate(const PropertyRecord* property)
{
    for (const MethodRecord* accessor : {property->getter, property->setter})
    {
        if (accessor != nullptr && (accessor->flags & kMethodAccessMask) != kMethodPrivate)
            return false;
    }
    return true;
}
} // namespace

const std::vector<PropertyRecord*>& RuntimeApiClassGetProperties(const RuntimeClass* klass)
{
    auto* mutableClass = const_cast<RuntimeClass*>(klass);
    if (!klass->propertiesComplete.load(std::memory_order_acquire))
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        if (!klass->propertiesComplete.load(std::memory_order_relaxed))
        {
            CompleteProperties(mutableClass);
            mutableClass->propertiesComplete.store(true, std::memory_order_release);
        }
    }
    return klass->properties;
}

PropertyRecord* RuntimeApiClassGetPropertyWithBindingFlags(const RuntimeClass* klass, const char* name,
                                                           uint32_t bindingFlags)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        const bool inBase = c != klass;
        for (PropertyRecord* property : RuntimeApiClassGetProperties(c))
        {
            if (!NamesEqual(property->name, name, bindingFlags))
                continue;
            const uint32_t visibility = PropertyIsPublic(property) ? kBindingPublic : kBindingNonPublic;
            const uint32_t kind = property->IsStatic() ? kBindingStatic : kBindingInstance;
            if ((bindingFlags & visibility) == 0 || (bindingFlags & kind) == 0)
                continue;
            if (inBase && (PropertyIsPrivate(property) ||
                           (property->IsStatic() && (bindingFlags & kBindingFlattenHierarchy) == 0)))
                continue;
            return property;
        }
        if ((bindingFlags & kBindingDeclaredOnly) != 0)
            break;
    }
    return nullptr;
}

bool RuntimeApiPropertyHasAttribute(const PropertyRecord* property, const RuntimeClass* attributeClass)
{
    return property && HasAttribute(property->attributes, attributeClass);
}

const char* RuntimeApiParameterGetName(const MethodRecord* method, int32_t index)
{
    if (method == nullptr || index < 0 || static_cast<size_t>(index) >= method->parameters.size())
        return nullptr;
    return method->parameters[static_cast<size_t>(index)].name;
}

bool RuntimeApiClassHasAttribute(const RuntimeClass* klass, const RuntimeClass* attributeClass)
{
    return klass && HasAttribute(klass->attributes, attributeClass);
}

void RuntimeApiClassGetMethods(const RuntimeClass* klass, std::vector<MethodRecord*>& out)
{
    out.insert(out.end(), klass->methods.begin(), klass->methods.end());
}

void RuntimeApiClassGetFields(const RuntimeClass* klass, std::vector<FieldRecord*>& out)
{
    out.insert(out.end(), klass->fields.begin(), klass->fields.end());
}

const std::vector<FieldRecord*>& RuntimeApiClassGetFieldList(const RuntimeClass* klass)
{
    return klass->fields;
}

void RuntimeApiClassGetInterfaces(const RuntimeClass* klass, std::vector<RuntimeClass*>& out)
{
    for (ClassResolver resolve : klass->interfaces)
        out.push_back(resolve());
}

FieldRecord* RuntimeApiClassGetFieldFromName(const RuntimeClass* klass, const char* name)
{
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        for (FieldRecord* field : c->fields)
        {
            if (std::strcmp(field->name, name) == 0)
                return field;
        }
    }
    return nullptr;
}

MethodRecord* RuntimeApiClassGetMethodFromName(const RuntimeClass* klass, const char* name, int32_t parameterCount)
{
    for (MethodRecord* method : klass->methods)
    {
        if (std::strcmp(method->name, name) == 0 &&
            (parameterCount < 0 || parameterCount == static_cast<int32_t>(method->parameterTypes.size())))
            return method;
    }
    return nullptr;
}

static bool IsPublicMethod(const MethodRecord* method)
{
    return (method->flags & kMethodAccessMask) == kMethodPublic;
}

static bool IsPrivateMethod(const MethodRecord* method)
{
    return (method->flags & kMethodAccessMask) == kMethodPrivate;
}

MethodRecord* RuntimeApiClassGetMethodWithBindingFlags(const RuntimeClass* klass, const char* name,
                                                       int32_t parameterCount, uint32_t bindingFlags)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        const bool inBase = c != klass;
        for (MethodRecord* method : c->methods)
        {
            if (!NamesEqual(method->name, name, bindingFlags) ||
                (parameterCount >= 0 && parameterCount != static_cast<int32_t>(method->parameterTypes.size())))
                continue;
            const uint32_t visibility = IsPublicMethod(method) ? kBindingPublic : kBindingNonPublic;
            const uint32_t kind = method->IsInstance() ? kBindingInstance : kBindingStatic;
            if ((bindingFlags & visibility) == 0 || (bindingFlags & kind) == 0)
                continue;
            // As the class library searches: a base's private methods are its own, and its static
            // ones are found only through the flattened hierarchy.
            if (inBase && (IsPrivateMethod(method) ||
                           (!method->IsInstance() && (bindingFlags & kBindingFlattenHierarchy) == 0)))
                continue;
            return method;
        }
        if ((bindingFlags & kBindingDeclaredOnly) != 0)
            break;
    }
    return nullptr;
}

FieldRecord* RuntimeApiClassGetFieldWithBindingFlags(const RuntimeClass* klass, const char* name, uint32_t bindingFlags)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    for (const RuntimeClass* c = klass; c != nullptr; c = c->parent)
    {
        const bool inBase = c != klass;
        for (FieldRecord* field : c->fields)
        {
            if (!NamesEqual(field->name, name, bindingFlags))
                continue;
            const uint32_t access = field->flags & kFieldAccessMask;
            const bool isStatic = (field->flags & kFieldStatic) != 0;
            const uint32_t visibility = access == kFieldPublic ? kBindingPublic : kBindingNonPublic;
            const uint32_t kind = isStatic ? kBindingStatic : kBindingInstance;
            if ((bindingFlags & visibility) == 0 || (bindingFlags & kind) == 0)
                continue;
            if (inBase && (access == kFieldPrivate || (isStatic && (bindingFlags & kBindingFlattenHierarchy) == 0)))
                continue;
            return field;
        }
        if ((bindingFlags & kBindingDeclaredOnly) != 0)
            break;
    }
    return nullptr;
}

// --- Arrays and generic instances -----------------------------------------------------------------

static std::string RankSuffix(int32_t rank)
{
    return "[" + std::string(static_cast<size_t>(rank - 1), ',') + "]";
}

RuntimeClass* RuntimeApiClassGetArrayClass(RuntimeClass* elementClass, int32_t rank)
{
    if (elementClass == nullptr || rank < 1 || rank > kMaxArrayRank || elementClass == GetCoreClasses().voidClass)
        return nullptr;
    if (rank <= 2)
    {
        if (RuntimeClass* existing = elementClass->arrayClasses[rank - 1].load(std::memory_order_acquire))
            return existing;
    }
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    if (rank <= 2)
    {
        if (RuntimeClass* existing = elementClass->arrayClasses[rank - 1].load(std::memory_order_relaxed))
            return existing;
    }
    else
    {
        for (RuntimeClass* existing : elementClass->higherRankArrays)
        {
            if (existing->rank == rank)
                return existing;
        }
    }
    const std::string name = std::string(elementClass->name) + RankSuffix(rank);
    RuntimeClass* klass =
        NewClassRecord(nullptr, elementClass->nameSpace, CopyText(name), GetCoreClasses().array, nullptr);
    klass->image = elementClass->image;
    klass->declaringClass = elementClass->declaringClass;
    klass->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    klass->elementClass = elementClass;
    klass->rank = rank;
    klass->instanceSize = System::Array::kDataOffset;
    klass->valueSize = sizeof(void*);
    klass->isEngineTwin = false;
    klass->hasReferences = !elementClass->isValueType || elementClass->hasReferences;
    klass->constructUninitialized = [](void* memory) { new (memory) System::Array(UninitializedTag{}); };
    klass->byValType = RuntimeType{rank == 1 ? kTypeSZArray : kTypeArray, false, klass};
    klass->byRefType = RuntimeType{klass->byValType.code, true, klass};
    if (rank <= 2)
        elementClass->arrayClasses[rank - 1].store(klass, std::memory_order_release);
    else
        elementClass->higherRankArrays.push_back(klass);
    return klass;
}

RuntimeClass* TypedArrayClass(RuntimeClass* elementClass, int32_t rank, ConstructFunction construct)
{
    RuntimeClass* klass = RuntimeApiClassGetArrayClass(elementClass, rank);
    if (klass != nullptr && !klass->hasTypedConstructor.load(std::memory_order_acquire))
    {
        // Looked at again under the lock: a thread that lost the race to set it must not write it
        // again while the winner's callers already make arrays with it.
        std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
        if (!klass->hasTypedConstructor.load(std::memory_order_relaxed))
        {
            klass->constructUninitialized = construct;
            klass->hasTypedConstructor.store(true, std::memory_order_release);
        }
    }
    return klass;
}

RuntimeClass* GetGenericInstanceClass(std::atomic<RuntimeClass*>& slot, const GenericInstanceDescription& description)
{
    // Classes whose members are being described: a list of lists names its own class while it is
    // described, and finds it here; other threads wait on the lock until the class is complete.
    static std::vector<std::pair<std::atomic<RuntimeClass*>*, RuntimeClass*>> s_Describing;
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    if (RuntimeClass* existing = slot.load(std::memory_order_relaxed))
        return existing;
    for (const auto& pending : s_Describing)
    {
        if (pending.first == &slot)
            return pending.second;
    }
    RuntimeClass* definition = description.definition;
    RuntimeClass* klass =
        NewClassRecord(definition->image, definition->nameSpace, definition->name, definition->parent, nullptr);
    klass->flags = definition->flags & ~kTypeAbstract;
    klass->genericDefinition = definition;
    klass->genericArguments = description.arguments;
    klass->instanceSize = description.instanceSize;
    klass->valueSize = sizeof(void*);
    klass->constructUninitialized = description.constructUninitialized;
    klass->constructDefault = description.constructDefault;
    klass->interfaces = definition->interfaces;
    klass->byValType = RuntimeType{kTypeGenericInst, false, klass};
    klass->byRefType = RuntimeType{kTypeGenericInst, true, klass};
    if (description.describe != nullptr)
    {
        s_Describing.emplace_back(&slot, klass);
        description.describe(klass);
        s_Describing.pop_back();
    }
    // Each method of the instance knows the open method it was made from.
    for (MethodRecord* method : klass->methods)
    {
        for (MethodRecord* open : definition->methods)
        {
            if (std::strcmp(open->name, method->name) == 0 && open->parameterTypes.size() == method->parameterTypes.size())
            {
                method->genericDefinition = open;
                break;
            }
        }
    }
    slot.store(klass, std::memory_order_release);
    return klass;
}

RuntimeClass* NewGenericDefinitionRecord(AssemblyImage* image, const char* nameSpace, const char* name,
                                         const char* parameterNames, RuntimeClass* parent, ClassKind kind)
{
    // "T, TKey" as the declaration spells its parameters.
    std::vector<std::string> parameters;
    std::string current;
    for (const char* c = parameterNames ? parameterNames : ""; ; ++c)
    {
        if (*c == ',' || *c == '\0')
        {
            if (!current.empty())
                parameters.push_back(current);
            current.clear();
            if (*c == '\0')
                break;
        }
        else if (*c != ' ' && *c != '\t' && *c != '\n')
            current += *c;
    }
    const std::string fullName = std::string(name) + "`" + std::to_string(parameters.size());
    RuntimeClass* definition = NewClassRecord(image, nameSpace, CopyText(fullName), parent, nullptr);
    definition->flags = kTypePublic;
    definition->isGenericDefinition = true;
    definition->valueSize = sizeof(void*);
    if (kind == ClassKind::Interface)
    {
        definition->isInterface = true;
        definition->flags |= kTypeInterface | kTypeAbstract;
    }
    for (const std::string& parameter : parameters)
        DefineGenericParameter(definition, CopyText(parameter));
    return definition;
}

void DiscardGenericDefinitionRecord(RuntimeClass* definition)
{
    // Nothing else names an unpublished definition or its parameters: a base that failed to resolve
    // made no class over them.
    for (RuntimeClass* parameter : definition->genericParameters)
    {
        std::free(const_cast<char*>(parameter->name));
        delete parameter;
    }
    std::free(const_cast<char*>(definition->name));
    delete definition;
}

RuntimeClass* GetGenericClassInstance(std::atomic<RuntimeClass*>& slot, const GenericClassDescription& description)
{
    // As for the core library's instances: a class that names itself while it is described finds
    // its record here, and other threads wait on the lock until it is complete.
    static std::vector<std::pair<std::atomic<RuntimeClass*>*, RuntimeClass*>> s_Describing;
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    if (RuntimeClass* existing = slot.load(std::memory_order_relaxed))
        return existing;
    for (const auto& pending : s_Describing)
    {
        if (pending.first == &slot)
            return pending.second;
    }
    RuntimeClass* definition = description.definition;
    RuntimeClass* klass =
        NewClassRecord(definition->image, definition->nameSpace, definition->name, description.parent, nullptr);
    klass->flags = description.flags;
    klass->genericDefinition = definition;
    klass->genericArguments = description.arguments;
    klass->instanceSize = description.instanceSize;
    klass->valueSize = sizeof(void*);
    klass->isInterface = description.kind == ClassKind::Interface;
    klass->hasFinalizer = description.hasFinalizer;
    klass->constructUninitialized = description.constructUninitialized;
    klass->constructDefault = description.constructDefault;
    klass->byValType = RuntimeType{kTypeGenericInst, false, klass};
    klass->byRefType = RuntimeType{kTypeGenericInst, true, klass};
    if (description.describe != nullptr)
    {
        s_Describing.emplace_back(&slot, klass);
        ClassBuilder builder(klass, false);
        description.describe(builder);
        s_Describing.pop_back();
    }
    for (MethodRecord* method : klass->methods)
    {
        for (MethodRecord* open : definition->methods)
        {
            if (std::strcmp(open->name, method->name) == 0 && open->parameterTypes.size() == method->parameterTypes.size())
            {
                method->genericDefinition = open;
                break;
            }
        }
    }
    slot.store(klass, std::memory_order_release);
    return klass;
}

// --- Types ------------------------------------------------------------------------------------------

int32_t RuntimeApiTypeGetCode(const RuntimeType* type)
{
    return type ? type->code : kTypeEnd;
}

RuntimeClass* RuntimeApiTypeGetClass(const RuntimeType* type)
{
    return type ? type->klass : nullptr;
}

static void AppendClassName(std::string& out, const RuntimeClass* klass)
{
    if (klass->elementClass != nullptr)
    {
        AppendClassName(out, klass->elementClass);
        out += RankSuffix(klass->rank);
        return;
    }
    if (klass->genericParameterOwner != nullptr)
    {
        out += klass->name;
        return;
    }
    if (klass->declaringClass != nullptr)
    {
        AppendClassName(out, klass->declaringClass);
        out += "/";
    }
    else if (klass->nameSpace[0] != '\0')
    {
        out += klass->nameSpace;
        out += ".";
    }
    out += klass->name;
    if (!klass->genericArguments.empty())
    {
        out += "<";
        for (size_t i = 0; i < klass->genericArguments.size(); ++i)
        {
            if (i > 0)
                out += ",";
            AppendClassName(out, klass->genericArguments[i]);
        }
        out += ">";
    }
}

char* RuntimeApiTypeGetName(const RuntimeType* type)
{
    std::string name;
    if (type != nullptr && type->klass != nullptr)
    {
        AppendClassName(name, type->klass);
        if (type->byRef)
            name += "&";
    }
    return const_cast<char*>(CopyText(name));
}

System::Object* RuntimeApiClassGetTypeObject(RuntimeClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (GCHandle handle = klass->typeObjectHandle.load(std::memory_order_acquire))
        return RuntimeApiGCHandleGetTarget(handle);
    std::lock_guard<std::recursive_mutex> lock(MetadataMutex());
    if (GCHandle handle = klass->typeObjectHandle.load(std::memory_order_relaxed))
        return RuntimeApiGCHandleGetTarget(handle);
    System::Type* type = New<System::Type>();
    type->_impl.value = klass;
    klass->typeObjectHandle.store(RuntimeApiGCHandleNew(type, false), std::memory_order_release);
    return type;
}

RuntimeClass* RuntimeApiClassFromTypeObject(System::Object* typeObject)
{
    if (typeObject == nullptr || typeObject->GetRuntimeClass() != System::Type::StaticClass())
        return nullptr;
    return static_cast<System::Type*>(typeObject)->GetRuntimeClassOfType();
}

// --- Methods and fields ----------------------------------------------------------------------------

const char* RuntimeApiMethodGetName(const MethodRecord* method)
{
    return method->name;
}
RuntimeClass* RuntimeApiMethodGetClass(const MethodRecord* method)
{
    return method->klass;
}
RuntimeType* RuntimeApiMethodGetReturnType(const MethodRecord* method)
{
    return method->returnType ? method->returnType() : nullptr;
}
int32_t RuntimeApiMethodGetParameterCount(const MethodRecord* method)
{
    return static_cast<int32_t>(method->parameterTypes.size());
}
RuntimeType* RuntimeApiMethodGetParameterType(const MethodRecord* method, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(method->parameterTypes.size()))
        return nullptr;
    return method->parameterTypes[index]();
}
bool RuntimeApiMethodIsInstance(const MethodRecord* method)
{
    return method->IsInstance();
}
uint32_t RuntimeApiMethodGetFlags(const MethodRecord* method)
{
    return method->flags;
}
bool RuntimeApiMethodHasAttribute(const MethodRecord* method, const RuntimeClass* attributeClass)
{
    return HasAttribute(method->attributes, attributeClass);
}

const char* RuntimeApiFieldGetName(const FieldRecord* field)
{
    return field->name;
}
RuntimeType* RuntimeApiFieldGetType(const FieldRecord* field)
{
    if (field->typeResolver == nullptr && field->parent->isEnum)
        return &field->parent->enumBase->byValType; // an enumeration's value__
    return field->GetType();
}
RuntimeClass* RuntimeApiFieldGetParent(const FieldRecord* field)
{
    return field->parent;
}
void RuntimeApiFieldDescribe(const FieldRecord* field, FieldDescription& out)
{
    out.type = RuntimeApiFieldGetType(field);
    out.klass = out.type != nullptr ? out.type->klass : nullptr;
    out.className = out.klass != nullptr ? out.klass->name : nullptr;
    out.typeCode = out.type != nullptr ? out.type->code : kTypeEnd;
    out.flags = field->flags;
    out.offset = field->offset;
    out.name = field->name;
}
int32_t RuntimeApiFieldGetOffset(const FieldRecord* field)
{
    return field->offset;
}
uint32_t RuntimeApiFieldGetFlags(const FieldRecord* field)
{
    return field->flags;
}
bool RuntimeApiFieldHasAttribute(const FieldRecord* field, const RuntimeClass* attributeClass)
{
    return HasAttribute(field->attributes, attributeClass);
}
void* RuntimeApiFieldGetStaticAddress(const FieldRecord* field)
{
    return field->staticAddress;
}

// --- Objects ----------------------------------------------------------------------------------------

RuntimeClass* RuntimeApiObjectGetClass(const System::Object* object)
{
    return object ? object->GetRuntimeClass() : nullptr;
}

System::Object* RuntimeApiObjectBox(RuntimeClass* klass, const void* value)
{
    if (klass == nullptr || !klass->isValueType)
        return nullptr;
    void* memory = AllocateObjectMemory(klass, klass->instanceSize);
    BoxedValue* boxed;
    {
        ConstructionScope scope(klass);
        boxed = new (memory) BoxedValue(UninitializedTag{});
    }
    std::memcpy(boxed->GetValue(), value, klass->valueSize);
    return boxed;
}

void* RuntimeApiObjectUnbox(System::Object* boxed)
{
    return boxed ? reinterpret_cast<char*>(boxed) + 16 : nullptr;
}

static bool SameSignature(const MethodRecord* a, const MethodRecord* b)
{
    if (a->parameterTypes.size() != b->parameterTypes.size())
        return false;
    for (size_t i = 0; i < a->parameterTypes.size(); ++i)
    {
        const RuntimeType* x = a->parameterTypes[i]();
        const RuntimeType* y = b->parameterTypes[i]();
        if (x == nullptr || y == nullptr || x->klass != y->klass || x->byRef != y->byRef)
            return false;
    }
    return true;
}

MethodRecord* RuntimeApiObjectGetVirtualMethod(const System::Object* object, MethodRecord* method)
{
    if (object == nullptr || method == nullptr || !method->IsInstance())
        return method;
    RuntimeClass* declaring = method->klass;
    std::string explicitName;
    if (declaring->isInterface)
    {
        explicitName = declaring->nameSpace[0] ? std::string(declaring->nameSpace) + "." : std::string();
        explicitName += declaring->name;
        explicitName += ".";
        explicitName += method->name;
    }
    for (RuntimeClass* c = object->GetRuntimeClass(); c != nullptr; c = c->parent)
    {
        if (c == declaring)
            return method;
        for (MethodRecord* candidate : c->methods)
        {
            if (!candidate->IsInstance())
                continue;
            const bool nameMatches = std::strcmp(candidate->name, method->name) == 0 ||
                                     (!explicitName.empty() && explicitName == candidate->name);
            if (nameMatches && SameSignature(candidate, method))
                return candidate;
        }
    }
    // An interface method with no recorded implementation still dispatches virtually in C++.
    return declaring->isInterface && RuntimeApiClassIsSubclassOf(object->GetRuntimeClass(), declaring, true) ? method
                                                                                                              : nullptr;
}

bool IsEngineTwinClass(const RuntimeClass* klass)
{
    return klass != nullptr && klass->isEngineTwin;
}

bool ReferenceEquals(const System::Object* a, const System::Object* b)
{
    if (a == b)
        return a == nullptr || IsAliveObject(a) || IsEngineTwinClass(a->GetRuntimeClass());
    if (a == nullptr)
        return !IsAliveObject(b);
    if (b == nullptr)
        return !IsAliveObject(a);
    if (IsEngineTwinClass(a->GetRuntimeClass()) && IsEngineTwinClass(b->GetRuntimeClass()))
        return EngineObjectCompare(static_cast<const EngineObjectWrapper*>(a), static_cast<const EngineObjectWrapper*>(b));
    return false;
}

} // namespace Mirel::ScriptRuntime
