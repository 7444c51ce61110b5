#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The metadata records of the script runtime: classes, types, fields, methods, attributes and
// assembly images. Records are made at start-up by the registration lists (one per assembly) and
// live for the process; array and generic-instance classes are made on first use. All lookups
// may run on any attached thread; records never change once published.
namespace System
{
class Object;
}

namespace Mirel::ScriptRuntime
{

struct RuntimeClass;
struct FieldRecord;
struct MethodRecord;
struct PropertyRecord;
struct AssemblyImage;
template <class>
struct ClassRegistrar;

// Element-type codes of the ECMA-335 metadata standard.
enum ElementType : int32_t
{
    kTypeEnd = 0x00,
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeByRef = 0x10,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeVar = 0x13,
    kTypeArray = 0x14,
    kTypeGenericInst = 0x15,
    kTypeI = 0x18,
    kTypeU = 0x19,
    kTypeObject = 0x1c,
    kTypeSZArray = 0x1d,
    kTypeMVar = 0x1e,
};

// ECMA-335 TypeAttributes.
enum TypeAttributes : uint32_t
{
    kTypeVisibilityMask = 0x7,
    kTypeNotPublic = 0x0,
    kTypePublic = 0x1,
    kTypeNestedPublic = 0x2,
    kTypeNestedPrivate = 0x3,
    kTypeNestedFamily = 0x4,
    kTypeNestedAssembly = 0x5,
    kTypeNestedFamANDAssem = 0x6,
    kTypeNestedFamORAssem = 0x7,
    kTypeLayoutMask = 0x18,
    kTypeAutoLayout = 0x0,
    kTypeSequentialLayout = 0x8,
    kTypeExplicitLayout = 0x10,
    kTypeInterface = 0x20,
    kTypeAbstract = 0x80,
    kTypeSealed = 0x100,
    kTypeSpecialName = 0x400,
    kTypeRTSpecialName = 0x800,
    kTypeImport = 0x1000,
    kTypeSerializable = 0x2000,
    kTypeBeforeFieldInit = 0x100000,
};

// ECMA-335 FieldAttributes.
enum FieldAttributes : uint32_t
{
    kFieldAccessMask = 0x7,
    kFieldCompilerControlled = 0x0,
    kFieldPrivate = 0x1,
    kFieldFamANDAssem = 0x2,
    kFieldAssembly = 0x3,
    kFieldFamily = 0x4,
    kFieldFamORAssem = 0x5,
    kFieldPublic = 0x6,
    kFieldStatic = 0x10,
    kFieldInitOnly = 0x20,
    kFieldLiteral = 0x40,
    kFieldNotSerialized = 0x80,
    kFieldHasFieldRVA = 0x100,
    kFieldSpecialName = 0x200,
    kFieldRTSpecialName = 0x400,
    kFieldHasFieldMarshal = 0x1000,
    kFieldPinvokeImpl = 0x2000,
    kFieldHasDefault = 0x8000,
};

// ECMA-335 MethodAttributes.
enum MethodAttributes : uint32_t
{
    kMethodAccessMask = 0x7,
    kMethodPrivate = 0x1,
    kMethodFamily = 0x4,
    kMethodPublic = 0x6,
    kMethodStatic = 0x10,
    kMethodFinal = 0x20,
    kMethodVirtual = 0x40,
    kMethodHideBySig = 0x80,
    kMethodNewSlot = 0x100,
    kMethodAbstract = 0x400,
    kMethodSpecialName = 0x800,
    kMethodRTSpecialName = 0x1000,
};

// The bits of System.Reflection.BindingFlags that lookups by name honour.
enum BindingFlags : uint32_t
{
    kBindingDefault = 0x0,
    kBindingIgnoreCase = 0x1,
    kBindingDeclaredOnly = 0x2,
    kBindingInstance = 0x4,
    kBindingStatic = 0x8,
    kBindingPublic = 0x10,
    kBindingNonPublic = 0x20,
    kBindingFlattenHierarchy = 0x40,
};

// A type as it appears in a signature: a class, by value or by reference.
struct RuntimeType
{
    int32_t code = kTypeEnd;
    bool byRef = false;
    RuntimeClass* klass = nullptr;
};

// Resolvers let a record name a class that is registered later in the same list.
using TypeResolver = RuntimeType* (*)();
using ClassResolver = RuntimeClass* (*)();
using AttributeFactory = System::Object* (*)();

// An attribute carried by a class, field or method: its class and a factory for an instance.
struct AttributeRecord
{
    ClassResolver klass = nullptr;
    AttributeFactory create = nullptr;
};

struct FieldRecord
{
    const char* name = nullptr;
    RuntimeClass* parent = nullptr;
    uint32_t flags = 0;
    int32_t offset = 0; // from the object start, header included; -1 for static fields
    void* staticAddress = nullptr;
    TypeResolver typeResolver = nullptr;
    std::vector<AttributeRecord> attributes;

    RuntimeType* GetType() const;
};

// Invoker convention: one pointer per parameter, each to the raw argument value, except that a
// reference argument is the managed object itself. The result is boxed for value types, null for
// void. Managed exceptions leave as ManagedException.
using MethodInvoker = System::Object* (*)(const MethodRecord* method, void* target, void** arguments);
using FramedMessageInvoker = void (*)(const void* method, void* target, int32_t callerID);

// A parameter's declared name and attributes (a parameter default, for one), by position.
struct ParameterRecord
{
    const char* name = nullptr;
    std::vector<AttributeRecord> attributes;
};

struct MethodRecord
{
    const char* name = nullptr;
    RuntimeClass* klass = nullptr;
    uint32_t flags = 0;
    TypeResolver returnType = nullptr;
    std::vector<TypeResolver> parameterTypes;
    // Names and attributes of the parameters that declare them (MIREL_PARAMETER); shorter than
    // parameterTypes, or empty, when the later ones declare nothing.
    std::vector<ParameterRecord> parameters;
    MethodInvoker invoker = nullptr; // null for the open methods of a generic definition
    // A standard message's whole inline invocation, managed frame included, for the engine's calls
    // of it by the thousand every frame: framedMessage(this, target, callerID); an exception goes
    // to the message failure handler (InlineInvocation.h) with the caller's id. Null for any other
    // method. The record comes as an untyped pointer, so that the engine can hold the function
    // without knowing the runtime's types.
    FramedMessageInvoker framedMessage = nullptr;
    // The method's whole body is one step of the enumerator it takes: a static method of
    // (IEnumerator, IntPtr) that, for a non-zero address and a script coroutine's enumerator
    // (CoroutineEnumerator), resumes it and stores whether it yielded at the address as one byte.
    // The engine's coroutine steps may then resume such an enumerator inside this method's managed
    // frame without calling the invoker.
    bool stepsEnumerator = false;
    std::vector<AttributeRecord> attributes;
    // For a method of a generic instance: the same method of the generic definition.
    MethodRecord* genericDefinition = nullptr;

    bool IsInstance() const { return (flags & kMethodStatic) == 0; }
};

// A property: its accessor methods ("get_" and "set_" followed by its name, either may be missing)
// and the attributes it carries. Declared ones come from MIREL_PROPERTY; a class's other accessor
// methods answer as properties too, with records made on the first lookup of its properties.
struct PropertyRecord
{
    const char* name = nullptr;
    RuntimeClass* parent = nullptr;
    MethodRecord* getter = nullptr;
    MethodRecord* setter = nullptr;
    std::vector<AttributeRecord> attributes;

    // The getter's result, else the setter's value parameter.
    RuntimeType* GetType() const;
    bool IsStatic() const;
};

// One assembly: its file name and its classes in registration order.
struct AssemblyImage
{
    const char* name = nullptr;
    std::vector<RuntimeClass*> classes;
    void (*registerClasses)(AssemblyImage*) = nullptr;
    bool opened = false;
};

using ConstructFunction = void (*)(void* memory);

struct RuntimeClass
{
    const char* name = nullptr;
    const char* nameSpace = "";
    AssemblyImage* image = nullptr;
    RuntimeClass* parent = nullptr;
    RuntimeClass* declaringClass = nullptr;
    uint32_t flags = 0;

    RuntimeType byValType;
    RuntimeType byRefType;

    uint32_t instanceSize = 0; // of an object of this class (boxed size for value types)
    uint32_t valueSize = 0; // of an unboxed value; 8 for reference types
    bool isValueType = false;
    bool isEnum = false;
    bool isInterface = false;
    bool isGenericDefinition = false;
    bool isEngineTwin = false;
    bool hasReferences = true;
    bool hasFinalizer = false;
    RuntimeClass* enumBase = nullptr;

    // Arrays; classes of rank 3 and more are kept in the element class's list (metadata lock).
    RuntimeClass* elementClass = nullptr;
    int32_t rank = 0;
    std::atomic<RuntimeClass*> arrayClasses[2] = {nullptr, nullptr};
    std::vector<RuntimeClass*> higherRankArrays;
    std::atomic<bool> hasTypedConstructor{false};

    // Generic instances name their definition and arguments; a definition names its parameters,
    // which are classes of their own ("T") that point back at it.
    RuntimeClass* genericDefinition = nullptr;
    std::vector<RuntimeClass*> genericArguments;
    std::vector<RuntimeClass*> genericParameters;
    RuntimeClass* genericParameterOwner = nullptr;
    int32_t genericParameterIndex = -1;

    // Enumerations: the named values in declaration order, each held in 64 bits (sign-extended for
    // signed underlying types).
    std::vector<std::pair<const char*, uint64_t>> enumValues;

    std::vector<ClassResolver> interfaces;
    // Answers of the interface test ("is", "as") for this class, which casts ask again and again:
    // each slot holds an interface's class with the answer in the low bit, or 0. Read and written
    // without the metadata lock; a slot is one word, so a reader sees a whole answer or none.
    std::atomic<uintptr_t> interfaceAnswers[4] = {};
    std::vector<FieldRecord*> fields;
    std::vector<MethodRecord*> methods;
    // Declared properties in declaration order; the accessor methods' own properties are added
    // after them once, under the metadata lock, by the first lookup (RuntimeApiClassGetProperties),
    // which alone reads the list.
    std::vector<PropertyRecord*> properties;
    std::atomic<bool> propertiesComplete{false};
    std::vector<AttributeRecord> attributes;

    ConstructFunction constructUninitialized = nullptr; // installs the vtable, runs no body
    ConstructFunction constructDefault = nullptr; // the parameterless constructor

    std::atomic<uint32_t> typeObjectHandle{0};
};

} // namespace Mirel::ScriptRuntime
