// The core library's registration list, the assemblies of the domain, and start-up.
#include "Platform/ScriptRuntime/CoreLibrary.h"

#include "Platform/ScriptRuntime/System/AppDomain.h"
#include "Platform/ScriptRuntime/System/ApplicationException.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/NativeLibrary.h"
#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"
#include "Platform/ScriptRuntime/System/ManagedGuid.h"
#include "Platform/ScriptRuntime/System/ManagedUri.h"
#include "Platform/ScriptRuntime/ManagedHeapInternal.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/System/ManagedRandom.h"
#include "Platform/ScriptRuntime/Text/ManagedRegex.h"
#include "Platform/ScriptRuntime/Text/ManagedStringComparer.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/System/ManagedAsyncResult.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"
#include "Platform/ScriptRuntime/System/ManagedThreading.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace Mirel::ScriptRuntime
{
CoreClasses g_CoreClasses;

struct RuntimeDomain
{
    std::string name;
};

namespace
{
RuntimeDomain s_Domain;
bool s_Initialized = false;
std::vector<std::string> s_CommandLine;
std::string s_DataFolder;
std::string s_ConfigFolder;

std::mutex& ImageMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}
std::vector<AssemblyImage*>& Images()
{
    static std::vector<AssemblyImage*> s_Images;
    return s_Images;
}

AssemblyImage* FindOrAddImage(const char* fileName)
{
    for (AssemblyImage* image : Images())
    {
        if (std::strcmp(image->name, fileName) == 0)
            return image;
    }
    auto* image = new AssemblyImage;
    image->name = strdup(fileName);
    Images().push_back(image);
    return image;
}

RuntimeClass* MetadataClass(AssemblyImage* image, const char* nameSpace, const char* name, RuntimeClass* parent,
                            int32_t code, uint32_t size)
{
    RuntimeClass* klass = NewClassRecord(image, nameSpace, name, parent, nullptr);
    klass->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    klass->isValueType = true;
    klass->hasReferences = false;
    klass->valueSize = size;
    klass->instanceSize = 16 + size;
    klass->constructUninitialized = [](void* memory) { new (memory) BoxedValue(UninitializedTag{}); };
    PublishClass(klass, code);
    return klass;
}
constexpr size_t kMaxDelegateParameters = 8;
RuntimeClass* s_Actions[kMaxDelegateParameters + 1];
RuntimeClass* s_Funcs[kMaxDelegateParameters + 1];

// Action`n takes T (one parameter) or T1 ... Tn; Func`n the same followed by TResult.
RuntimeClass* DefineDelegate(AssemblyImage* image, const char* name, size_t arity, bool returnsValue)
{
    const std::string fullName = arity == 0 ? std::string(name) : std::string(name) + "`" + std::to_string(arity);
    RuntimeClass* klass = NewClassRecord(image, "System", strdup(fullName.c_str()), g_CoreClasses.multicastDelegate, nullptr);
    klass->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    klass->isGenericDefinition = arity > 0;
    klass->valueSize = sizeof(void*);
    const size_t parameters = returnsValue ? arity - 1 : arity;
    for (size_t i = 0; i < parameters; ++i)
        DefineGenericParameter(klass, parameters == 1 ? "T" : strdup(("T" + std::to_string(i + 1)).c_str()));
    if (returnsValue)
        DefineGenericParameter(klass, "TResult");
    PublishClass(klass, kTypeClass);
    return klass;
}

// The open methods of a generic definition: what the methods of its instances resolve to.
void OpenMethod(RuntimeClass* definition, const char* name, bool isStatic, TypeResolver returnType,
                std::vector<TypeResolver> parameters)
{
    AddMethodRecord(definition, name, kMethodPublic | (isStatic ? kMethodStatic : 0u), returnType,
                    std::move(parameters), nullptr);
}

void DescribeListDefinition(RuntimeClass* list)
{
    DefineGenericParameter(list, "T");
    constexpr auto T = &ResolveGenericParameter<&CoreClasses::listDefinition, 0>;
    OpenMethod(list, "get_Count", false, &ResolveType<int32_t>, {});
    OpenMethod(list, "Clear", false, &ResolveType<void>, {});
    OpenMethod(list, "Add", false, &ResolveType<void>, {T});
    OpenMethod(list, "get_Item", false, T, {&ResolveType<int32_t>});
    OpenMethod(list, "set_Item", false, &ResolveType<void>, {&ResolveType<int32_t>, T});
    OpenMethod(list, "RemoveAt", false, &ResolveType<void>, {&ResolveType<int32_t>});
}

void DescribeDictionaryDefinition(RuntimeClass* dictionary)
{
    DefineGenericParameter(dictionary, "TKey");
    DefineGenericParameter(dictionary, "TValue");
    constexpr auto K = &ResolveGenericParameter<&CoreClasses::dictionaryDefinition, 0>;
    constexpr auto V = &ResolveGenericParameter<&CoreClasses::dictionaryDefinition, 1>;
    constexpr auto VByRef = &ResolveGenericParameter<&CoreClasses::dictionaryDefinition, 1, true>;
    OpenMethod(dictionary, "get_Count", false, &ResolveType<int32_t>, {});
    OpenMethod(dictionary, "Clear", false, &ResolveType<void>, {});
    OpenMethod(dictionary, "Add", false, &ResolveType<void>, {K, V});
    OpenMethod(dictionary, "ContainsKey", false, &ResolveType<bool>, {K});
    OpenMethod(dictionary, "Remove", false, &ResolveType<bool>, {K});
    OpenMethod(dictionary, "TryGetValue", false, &ResolveType<bool>, {K, VByRef});
    OpenMethod(dictionary, "get_Item", false, V, {K});
    OpenMethod(dictionary, "set_Item", false, &ResolveType<void>, {K, V});
}
} // namespace

void* AllocateClosure(size_t size)
{
    return AllocateRawBlock(size);
}

bool CanBindDelegateToMethod(const System::Object* target, const MethodRecord* method,
                             RuntimeClass* const* parameterClasses, size_t parameterCount)
{
    if (target == nullptr || method == nullptr || method->invoker == nullptr || !method->IsInstance() ||
        method->klass == nullptr || !RuntimeApiClassIsSubclassOf(target->GetRuntimeClass(), method->klass, true))
        return false;
    const RuntimeType* returnType = method->returnType ? method->returnType() : nullptr;
    if (returnType == nullptr || returnType->code != kTypeVoid || method->parameterTypes.size() != parameterCount)
        return false;
    for (size_t i = 0; i < parameterCount; ++i)
    {
        const RuntimeType* type = method->parameterTypes[i] ? method->parameterTypes[i]() : nullptr;
        if (type == nullptr || type->byRef || type->klass == nullptr || type->klass != parameterClasses[i])
            return false;
    }
    return true;
}

namespace
{
// The identifier a compiler signature text names: what follows "= " in "[with auto M = &X::Name]"
// (GCC) or "[M = &X::Name]" (clang), after its last "::".
std::string_view NamedFunctionOfSignature(std::string_view text)
{
    const size_t equals = text.rfind("= ");
    if (equals == std::string_view::npos)
        return {};
    std::string_view named = text.substr(equals + 2);
    const size_t end = named.find_first_of("];");
    if (end != std::string_view::npos)
        named = named.substr(0, end);
    const size_t scope = named.rfind("::");
    if (scope != std::string_view::npos)
        named = named.substr(scope + 2);
    while (!named.empty() && (named.front() == '&' || named.front() == '(' || named.front() == ' '))
        named.remove_prefix(1);
    while (!named.empty() && (named.back() == ')' || named.back() == ' '))
        named.remove_suffix(1);
    return named;
}
} // namespace

void ThrowDelegateBindFailure(const MethodRecord* method)
{
    Raise<System::ArgumentException>("method arguments are incompatible: %s",
                                     method != nullptr && method->name != nullptr ? method->name : "null");
}

} // namespace Mirel::ScriptRuntime

Mirel::ScriptRuntime::Ref<System::String> System::Delegate::GetMethodName() const
{
    if (const Mirel::ScriptRuntime::MethodRecord* record = GetMethodRecord())
        return String::New(record->name);
    if (m_MethodNameSource == nullptr)
        return nullptr;
    if (m_MadeByLambda)
        return String::New((std::string("<") + m_MethodNameSource + ">b__0").c_str());
    const std::string_view name = Mirel::ScriptRuntime::NamedFunctionOfSignature(m_MethodNameSource);
    return String::New(name.data(), name.size());
}

namespace Mirel::ScriptRuntime
{

RuntimeClass* DelegateDefinition(bool returnsValue, size_t parameterCount)
{
    if (parameterCount > kMaxDelegateParameters)
        return g_CoreClasses.multicastDelegate;
    return returnsValue ? s_Funcs[parameterCount] : s_Actions[parameterCount];
}

CoreClasses& GetMutableCoreClasses()
{
    return g_CoreClasses;
}

bool BoxedValue::Equals(System::Object* other)
{
    if (other == nullptr || other->GetRuntimeClass() != GetRuntimeClass())
        return false;
    return std::memcmp(GetValue(), static_cast<BoxedValue*>(other)->GetValue(), GetRuntimeClass()->valueSize) == 0;
}

int32_t BoxedValue::GetHashCode()
{
    uint32_t hash = 2166136261u;
    const auto* bytes = static_cast<const unsigned char*>(GetValue());
    for (uint32_t i = 0; i < GetRuntimeClass()->valueSize; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return static_cast<int32_t>(hash);
}

void RegisterCoreLibrary(AssemblyImage* image)
{
    CoreClasses& core = g_CoreClasses;
    core.coreImage = image;

    RuntimeClass* object = NewClassRecord(image, "System", "Object", nullptr, nullptr);
    object->flags = kTypePublic | kTypeSerializable;
    object->instanceSize = sizeof(System::Object);
    object->valueSize = sizeof(void*);
    object->constructUninitialized = [](void* memory) { new (memory) System::Object(UninitializedTag{}); };
    object->constructDefault = [](void* memory) { new (memory) System::Object(); };
    PublishClass(object, kTypeObject);
    core.object = object;

    RuntimeClass* valueType = NewClassRecord(image, "System", "ValueType", object, nullptr);
    valueType->flags = kTypePublic | kTypeAbstract | kTypeSerializable;
    valueType->instanceSize = 16;
    valueType->valueSize = sizeof(void*);
    PublishClass(valueType, kTypeClass);
    core.valueType = valueType;

    RuntimeClass* enumClass = NewClassRecord(image, "System", "Enum", valueType, nullptr);
    enumClass->flags = kTypePublic | kTypeAbstract | kTypeSerializable;
    enumClass->instanceSize = 16;
    enumClass->valueSize = sizeof(void*);
    PublishClass(enumClass, kTypeClass);
    core.enumClass = enumClass;
    RegisterEnumMethods(enumClass);

    core.voidClass = MetadataClass(image, "System", "Void", valueType, kTypeVoid, 0);
    core.boolean = MetadataClass(image, "System", "Boolean", valueType, kTypeBoolean, 1);
    core.charClass = MetadataClass(image, "System", "Char", valueType, kTypeChar, 2);
    core.sbyte = MetadataClass(image, "System", "SByte", valueType, kTypeI1, 1);
    core.byte = MetadataClass(image, "System", "Byte", valueType, kTypeU1, 1);
    core.int16 = MetadataClass(image, "System", "Int16", valueType, kTypeI2, 2);
    core.uint16 = MetadataClass(image, "System", "UInt16", valueType, kTypeU2, 2);
    core.int32 = MetadataClass(image, "System", "Int32", valueType, kTypeI4, 4);
    core.uint32 = MetadataClass(image, "System", "UInt32", valueType, kTypeU4, 4);
    core.int64 = MetadataClass(image, "System", "Int64", valueType, kTypeI8, 8);
    core.uint64 = MetadataClass(image, "System", "UInt64", valueType, kTypeU8, 8);
    core.single = MetadataClass(image, "System", "Single", valueType, kTypeR4, 4);
    core.doubleClass = MetadataClass(image, "System", "Double", valueType, kTypeR8, 8);
    core.intPtr = MetadataClass(image, "System", "IntPtr", valueType, kTypeI, sizeof(void*));
    MetadataClass(image, "System", "UIntPtr", valueType, kTypeU, sizeof(void*));
    RegisterEnum<System::DateTimeKind>(image);
    RegisterClass<System::DateTime>(image);
    RegisterClass<System::Guid>(image);

    RuntimeClass* string = NewClassRecord(image, "System", "String", object, nullptr);
    string->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    string->instanceSize = offsetof(System::String, m_FirstChar);
    string->valueSize = sizeof(void*);
    string->hasReferences = false;
    PublishClass(string, kTypeString);
    AddFieldRecord(string, "m_stringLength", kFieldPrivate, offsetof(System::String, m_Length), nullptr,
                   &ResolveType<int32_t>);
    AddFieldRecord(string, "m_firstChar", kFieldPrivate, offsetof(System::String, m_FirstChar), nullptr,
                   &ResolveType<char16_t>);
    core.string = string;
    RegisterStringOperations(image, string);

    RuntimeClass* array = NewClassRecord(image, "System", "Array", object, nullptr);
    array->flags = kTypePublic | kTypeAbstract | kTypeSerializable;
    array->instanceSize = System::Array::kDataOffset;
    array->valueSize = sizeof(void*);
    PublishClass(array, kTypeClass);
    core.array = array;

    core.type = RegisterClass<System::Type>(image);
    core.attribute = RegisterClass<System::Attribute>(image);
    RegisterClass<System::NonSerializedAttribute>(image);
    RegisterClass<System::SerializableAttribute>(image);
    RegisterClass<System::IDisposable>(image);
    RegisterClass<System::Collections::IEnumerator>(image);
    RegisterClass<System::Runtime::CompilerServices::CoroutineEnumerator>(image);

    RuntimeClass* list = NewClassRecord(image, "System.Collections.Generic", "List`1", object, nullptr);
    list->flags = kTypePublic | kTypeSerializable;
    list->isGenericDefinition = true;
    list->valueSize = sizeof(void*);
    core.listDefinition = list;
    DescribeListDefinition(list);
    PublishClass(list, kTypeClass);

    RuntimeClass* dictionary = NewClassRecord(image, "System.Collections.Generic", "Dictionary`2", object, nullptr);
    dictionary->flags = kTypePublic | kTypeSerializable;
    dictionary->isGenericDefinition = true;
    dictionary->valueSize = sizeof(void*);
    core.dictionaryDefinition = dictionary;
    DescribeDictionaryDefinition(dictionary);
    PublishClass(dictionary, kTypeClass);
    RegisterCoreCollections(image);
    RegisterGenericCollections(image);
    RegisterEnumeration(image);

    core.delegate = RegisterClass<System::Delegate>(image);
    core.multicastDelegate = RegisterClass<System::MulticastDelegate>(image);
    for (size_t i = 0; i < kMaxDelegateParameters + 1; ++i)
    {
        s_Actions[i] = DefineDelegate(image, "Action", i, false);
        s_Funcs[i] = DefineDelegate(image, "Func", i + 1, true);
    }

    core.exception = RegisterClass<System::Exception>(image);
    RegisterClass<System::SystemException>(image);
    RegisterClass<System::ApplicationException>(image);
    RegisterClass<System::NullReferenceException>(image);
    RegisterClass<System::ArgumentException>(image);
    RegisterClass<System::ArgumentNullException>(image);
    RegisterClass<System::ArgumentOutOfRangeException>(image);
    RegisterClass<System::IndexOutOfRangeException>(image);
    RegisterClass<System::InvalidOperationException>(image);
    RegisterClass<System::InvalidCastException>(image);
    RegisterClass<System::ArithmeticException>(image);
    RegisterClass<System::OverflowException>(image);
    RegisterClass<System::MemberAccessException>(image);
    RegisterClass<System::MissingMemberException>(image);
    RegisterClass<System::MissingMethodException>(image);
    RegisterClass<System::KeyNotFoundException>(image);
    RegisterClass<System::FormatException>(image);
    RegisterClass<System::NotSupportedException>(image);
    RegisterClass<System::NotImplementedException>(image);
    RegisterClass<System::Security::SecurityException>(image);
    RegisterClass<System::TypeLoadException>(image);
    RegisterClass<System::DllNotFoundException>(image);
    RegisterClass<System::EntryPointNotFoundException>(image);
    RegisterClass<System::Runtime::InteropServices::MarshalDirectiveException>(image);
    RegisterClass<System::Runtime::Serialization::SerializationInfo>(image);
    RegisterClass<System::Runtime::Serialization::SerializationException>(image);
    RegisterClass<System::Runtime::Serialization::StreamingContext>(image);

    RegisterClass<System::EventArgs>(image);
    RegisterClass<System::UnhandledExceptionEventArgs>(image);
    RegisterClass<System::AppDomain>(image);
    RegisterClass<System::Random>(image);
    RegisterStringComparerClasses(image);
    RegisterThreadingClasses(image);
    RegisterReflectionClasses(image);
    RegisterAsyncResultClasses(image);
    RegisterEnum<System::Globalization::NumberStyles>(image);
    RegisterClass<System::Globalization::CultureInfo>(image);
    // Files, folders, streams, text encodings and regular expressions.
    RegisterIOClasses(image);
    RegisterRegexClasses(image);
    // URIs.
    RegisterUriClasses(image);
}

void RegisterRuntimeEngineClasses(AssemblyImage* image)
{
    g_CoreClasses.engineImage = image;
    RegisterClass<MirelEngine::MirelException>(image);
}

bool RuntimeApiInitialize(const char* domainName)
{
    if (s_Initialized)
        return true;
    StartCollector();
    s_Domain.name = domainName ? domainName : "";
    AssemblyImage* core;
    AssemblyImage* engine;
    {
        std::lock_guard<std::mutex> lock(ImageMutex());
        core = FindOrAddImage("mscorlib.dll");
        engine = FindOrAddImage("MirelEngine.dll");
    }
    if (g_CoreClasses.object == nullptr)
    {
        RegisterCoreLibrary(core);
        core->opened = true;
        RegisterRuntimeEngineClasses(engine);
        InstallUnhandledExceptionTerminateHandler();
    }
    s_Initialized = true;
    return true;
}

bool RuntimeApiIsInitialized()
{
    return s_Initialized;
}

void RuntimeApiSetCommandLine(int argc, const char* const* argv)
{
    s_CommandLine.assign(argv, argv + (argc > 0 ? argc : 0));
}

void RuntimeApiSetDirectories(const char* dataFolder, const char* configFolder)
{
    s_DataFolder = dataFolder ? dataFolder : "";
    s_ConfigFolder = configFolder ? configFolder : "";
}

void RuntimeApiShutdown()
{
    // The collector cannot be stopped; the records stay valid for whatever still holds them.
    s_Initialized = false;
}

RuntimeDomain* RuntimeApiGetDomain()
{
    return &s_Domain;
}

AssemblyImage* RuntimeApiGetCoreImage()
{
    return g_CoreClasses.coreImage;
}

AssemblyImage* RuntimeApiRegisterAssembly(const char* fileName, void (*registerClasses)(AssemblyImage*))
{
    std::lock_guard<std::mutex> lock(ImageMutex());
    AssemblyImage* image = FindOrAddImage(fileName);
    image->registerClasses = registerClasses;
    return image;
}

AssemblyImage* RuntimeApiOpenAssembly(RuntimeDomain*, const char* fileName)
{
    if (fileName == nullptr)
        return nullptr;
    AssemblyImage* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(ImageMutex());
        for (AssemblyImage* image : Images())
        {
            if (std::strcmp(image->name, fileName) == 0)
                found = image;
        }
        if (found == nullptr || found->opened)
            return found;
        if (found->registerClasses == nullptr && found->classes.empty())
            return nullptr;
        found->opened = true;
    }
    // The registration list runs outside the lock: it may open the assemblies it builds on.
    if (found->registerClasses != nullptr)
        found->registerClasses(found);
    ResolveMemberTypes(found);
    return found;
}

const char* RuntimeApiImageGetName(const AssemblyImage* image)
{
    return image ? image->name : "";
}

} // namespace Mirel::ScriptRuntime

Mirel::ScriptRuntime::RuntimeClass* System::Object::StaticClass()
{
    return Mirel::ScriptRuntime::GetCoreClasses().object;
}

int32_t System::Object::GetHashCode()
{
    // Objects never move, so the address is a stable identity.
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 3);
}

Mirel::ScriptRuntime::RuntimeClass* System::Array::StaticClass()
{
    return Mirel::ScriptRuntime::GetCoreClasses().array;
}
