#pragma once

#include "Platform/ScriptRuntime/ManagedObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The operations the scripting bridge relies on. Everything here may be called from the main
// thread and from threads attached with RuntimeApiThreadAttach, unless a comment says otherwise.
namespace System
{
class String;
class Array;
class Exception;
} // namespace System

namespace Mirel::ScriptRuntime
{

using GCHandle = uint32_t;
struct RuntimeDomain;
struct RuntimeThread;

// --- Start and stop -------------------------------------------------------------------------

// Starts the collector and the root domain, attaches the calling (main) thread and registers the
// core library "mscorlib.dll" and the runtime's classes of "MirelEngine.dll". Idempotent.
bool RuntimeApiInitialize(const char* domainName);
void RuntimeApiSetCommandLine(int argc, const char* const* argv);
void RuntimeApiSetDirectories(const char* dataFolder, const char* configFolder);
void RuntimeApiShutdown();
bool RuntimeApiIsInitialized();

RuntimeDomain* RuntimeApiGetDomain();
AssemblyImage* RuntimeApiGetCoreImage();
// Declares an assembly whose classes the given function registers when it is first opened.
AssemblyImage* RuntimeApiRegisterAssembly(const char* fileName, void (*registerClasses)(AssemblyImage*));
// Opens an assembly of the domain by file name: null when no such assembly was declared.
AssemblyImage* RuntimeApiOpenAssembly(RuntimeDomain* domain, const char* fileName);
const char* RuntimeApiImageGetName(const AssemblyImage* image);

// --- Classes ----------------------------------------------------------------------------------

// A top-level class, or a nested one named "Outer/Inner"; null when there is none.
RuntimeClass* RuntimeApiFindClass(const AssemblyImage* image, const char* nameSpace, const char* name);
const char* RuntimeApiClassGetName(const RuntimeClass* klass);
const char* RuntimeApiClassGetNamespace(const RuntimeClass* klass);
const char* RuntimeApiClassGetAssemblyName(const RuntimeClass* klass);
RuntimeClass* RuntimeApiClassGetParent(const RuntimeClass* klass);
RuntimeClass* RuntimeApiClassGetDeclaringClass(const RuntimeClass* klass);
AssemblyImage* RuntimeApiClassGetImage(const RuntimeClass* klass);
RuntimeType* RuntimeApiClassGetType(RuntimeClass* klass);
uint32_t RuntimeApiClassGetFlags(const RuntimeClass* klass);
bool RuntimeApiClassIsValueType(const RuntimeClass* klass);
bool RuntimeApiClassIsEnum(const RuntimeClass* klass);
bool RuntimeApiClassIsInterface(const RuntimeClass* klass);
bool RuntimeApiClassIsAbstract(const RuntimeClass* klass);
// A generic instance (List`1<System.Int32>) or a generic definition (List`1).
bool RuntimeApiClassIsGeneric(const RuntimeClass* klass);
// A generic definition: its signatures name its parameters.
bool RuntimeApiClassHasGenericParameters(const RuntimeClass* klass);
// A generic parameter ("T" of List`1); RuntimeApiClassIsInterface is true for these as well.
bool RuntimeApiClassIsGenericParameter(const RuntimeClass* klass);
RuntimeType* RuntimeApiClassGetEnumBaseType(const RuntimeClass* klass);
// Size of one value of the class as an array element or field (8 for references).
int32_t RuntimeApiClassGetElementSize(const RuntimeClass* klass);
// Size of an object of the class; for a value type that is the boxed size (header included).
int32_t RuntimeApiClassGetInstanceSize(const RuntimeClass* klass);
// Size of an unboxed value of a value type (8 for reference types).
int32_t RuntimeApiClassGetValueSize(const RuntimeClass* klass);
// The element class of an array class, the underlying class of an enumeration, else the class.
RuntimeClass* RuntimeApiClassGetElementClass(RuntimeClass* klass);
// 1 for T[], 2 for T[,] ...; 0 for classes that are not arrays.
int32_t RuntimeApiClassGetArrayRank(const RuntimeClass* klass);
// Class equals base, derives from it or implements it (interfaces of bases included).
bool RuntimeApiClassIsSubclassOf(const RuntimeClass* klass, const RuntimeClass* base, bool checkInterfaces);
// The array class of an element class and rank (1 to kMaxArrayRank), made once; null otherwise.
RuntimeClass* RuntimeApiClassGetArrayClass(RuntimeClass* elementClass, int32_t rank);
constexpr int32_t kMaxArrayRank = 32;
bool RuntimeApiClassHasAttribute(const RuntimeClass* klass, const RuntimeClass* attributeClass);
// The class's own methods and fields (not of its bases); fields in declaration order.
void RuntimeApiClassGetMethods(const RuntimeClass* klass, std::vector<MethodRecord*>& out);
void RuntimeApiClassGetFields(const RuntimeClass* klass, std::vector<FieldRecord*>& out);
// The class's own fields in declaration order, without copying; valid while the class lives.
const std::vector<FieldRecord*>& RuntimeApiClassGetFieldList(const RuntimeClass* klass);
// Searches the class, then its bases.
FieldRecord* RuntimeApiClassGetFieldFromName(const RuntimeClass* klass, const char* name);
// The class's own method of that name and parameter count (-1: any); null when none.
MethodRecord* RuntimeApiClassGetMethodFromName(const RuntimeClass* klass, const char* name, int32_t parameterCount);
// The lookups of the reflection API (BindingFlags): Public and NonPublic admit by visibility, Instance
// and Static by kind (a lookup names at least one of each pair, or finds nothing); the bases are
// searched unless DeclaredOnly, without their private members, and their static members only with
// FlattenHierarchy. IgnoreCase compares names without regard to (ASCII) case.
MethodRecord* RuntimeApiClassGetMethodWithBindingFlags(const RuntimeClass* klass, const char* name,
                                                       int32_t parameterCount, uint32_t bindingFlags);
FieldRecord* RuntimeApiClassGetFieldWithBindingFlags(const RuntimeClass* klass, const char* name, uint32_t bindingFlags);
PropertyRecord* RuntimeApiClassGetPropertyWithBindingFlags(const RuntimeClass* klass, const char* name,
                                                           uint32_t bindingFlags);
// The class's own properties: the declared ones in declaration order, then those of its other
// accessor methods (PropertyRecord); valid while the class lives.
const std::vector<PropertyRecord*>& RuntimeApiClassGetProperties(const RuntimeClass* klass);
bool RuntimeApiPropertyHasAttribute(const PropertyRecord* property, const RuntimeClass* attributeClass);
// The class's interfaces, its own declarations only.
void RuntimeApiClassGetInterfaces(const RuntimeClass* klass, std::vector<RuntimeClass*>& out);

// --- Generic classes --------------------------------------------------------------------------

// A generic instance's arguments, or a generic definition's parameters; nothing for other classes.
void RuntimeApiClassGetGenericArguments(const RuntimeClass* klass, std::vector<RuntimeClass*>& out);
// The definition of a generic instance; a definition gives itself; null for other classes.
RuntimeClass* RuntimeApiClassGetGenericDefinition(RuntimeClass* klass);
// For a generic parameter: the definition that declares it and its position; null and -1 otherwise.
RuntimeClass* RuntimeApiClassGetGenericParameterOwner(const RuntimeClass* klass);
int32_t RuntimeApiClassGetGenericParameterIndex(const RuntimeClass* klass);

// --- Enumerations -----------------------------------------------------------------------------

// The named values of an enumeration in declaration order (values in 64 bits, sign-extended for
// signed underlying types). Several names may share a value; lookups by value give the first.
int32_t RuntimeApiEnumGetValueCount(const RuntimeClass* enumClass);
const char* RuntimeApiEnumGetValueName(const RuntimeClass* enumClass, int32_t index);
int64_t RuntimeApiEnumGetValue(const RuntimeClass* enumClass, int32_t index);
const char* RuntimeApiEnumGetNameOfValue(const RuntimeClass* enumClass, int64_t value);
bool RuntimeApiEnumGetValueOfName(const RuntimeClass* enumClass, const char* name, int64_t* value);
// The value at data (in the enumeration's underlying width) widened as above.
int64_t RuntimeApiEnumReadValue(const RuntimeClass* enumClass, const void* data);

// --- Types ------------------------------------------------------------------------------------

// The ECMA-335 element-type code: 2 to 13 the primitives, 14 string, 17 value types and
// enumerations, 18 classes and interfaces, 19 generic parameters, 20 arrays of rank 2 and more,
// 21 generic instances, 24 and 25 IntPtr and UIntPtr, 28 System.Object, 29 one-dimensional arrays.
int32_t RuntimeApiTypeGetCode(const RuntimeType* type);
RuntimeClass* RuntimeApiTypeGetClass(const RuntimeType* type);
// The element class of an array type (null for other types).
RuntimeClass* RuntimeApiTypeGetElementClass(const RuntimeType* type);
// "System.Int32", "Game.Outer/Inner", "System.Single[]", "System.Collections.Generic.List`1<System.Int32>",
// with "&" for by-reference types; the caller frees it with free().
char* RuntimeApiTypeGetName(const RuntimeType* type);
// The reflection type object (System.Type) of a class, made once and kept; null for null.
System::Object* RuntimeApiClassGetTypeObject(RuntimeClass* klass);
RuntimeClass* RuntimeApiClassFromTypeObject(System::Object* typeObject);

// --- Methods and fields -----------------------------------------------------------------------

const char* RuntimeApiMethodGetName(const MethodRecord* method);
RuntimeClass* RuntimeApiMethodGetClass(const MethodRecord* method);
RuntimeType* RuntimeApiMethodGetReturnType(const MethodRecord* method);
int32_t RuntimeApiMethodGetParameterCount(const MethodRecord* method);
RuntimeType* RuntimeApiMethodGetParameterType(const MethodRecord* method, int32_t index);
bool RuntimeApiMethodIsInstance(const MethodRecord* method);
uint32_t RuntimeApiMethodGetFlags(const MethodRecord* method);
bool RuntimeApiMethodHasAttribute(const MethodRecord* method, const RuntimeClass* attributeClass);
// The declared name of a parameter (MIREL_PARAMETER); null when it declares none.
const char* RuntimeApiParameterGetName(const MethodRecord* method, int32_t index);
// The open method of the generic definition that a method of a generic instance was made from
// (List`1<System.Int32>.Add gives List`1.Add); a definition's method gives itself; null otherwise.
MethodRecord* RuntimeApiMethodGetGenericDefinition(MethodRecord* method);
// An open method (of a generic definition): it cannot be invoked.
bool RuntimeApiMethodIsGenericDefinition(const MethodRecord* method);

const char* RuntimeApiFieldGetName(const FieldRecord* field);
// What walkers of many fields ask of each, in one call: the field's type (as
// RuntimeApiFieldGetType), that type's class, code and class name, the flags, offset and name.
struct FieldDescription
{
    RuntimeType* type = nullptr;
    RuntimeClass* klass = nullptr;
    const char* className = nullptr;
    int32_t typeCode = 0;
    uint32_t flags = 0;
    int32_t offset = 0;
    const char* name = nullptr;
};
void RuntimeApiFieldDescribe(const FieldRecord* field, FieldDescription& out);
RuntimeType* RuntimeApiFieldGetType(const FieldRecord* field);
RuntimeClass* RuntimeApiFieldGetParent(const FieldRecord* field);
int32_t RuntimeApiFieldGetOffset(const FieldRecord* field);
uint32_t RuntimeApiFieldGetFlags(const FieldRecord* field);
bool RuntimeApiFieldHasAttribute(const FieldRecord* field, const RuntimeClass* attributeClass);
// Static storage of a static field (null for instance fields).
void* RuntimeApiFieldGetStaticAddress(const FieldRecord* field);

// --- Objects ----------------------------------------------------------------------------------

// A zeroed object of the class with its header installed; no constructor body runs. Null when the
// class cannot be instantiated this way or the allocation fails.
System::Object* RuntimeApiObjectNew(RuntimeClass* klass);
// Runs the parameterless constructor; a managed exception it raises is dropped.
void RuntimeApiObjectInit(System::Object* object);
// Runs the parameterless constructor; a managed exception goes into the out value.
void RuntimeApiObjectRunDefaultConstructor(System::Object* object, System::Object** exception);
// Runs the action on the object once its construction ends (after New's constructor or the
// parameterless one above), or at once when the object is not being constructed on this thread.
// For a base class's constructor body, which runs before the derived classes' field initialisers
// and while the object's C++ type is still the base's. A construction that throws drops it.
void RuntimeApiObjectWhenConstructed(System::Object* object, void (*action)(System::Object*));
RuntimeClass* RuntimeApiObjectGetClass(const System::Object* object);
System::Object* RuntimeApiObjectBox(RuntimeClass* klass, const void* value);
void* RuntimeApiObjectUnbox(System::Object* boxed);
// The method a virtual (or interface) call of the method on the object reaches.
MethodRecord* RuntimeApiObjectGetVirtualMethod(const System::Object* object, MethodRecord* method);

// --- Strings ----------------------------------------------------------------------------------

System::String* RuntimeApiStringNew(const char* utf8);
System::String* RuntimeApiStringNewWithLength(const char* utf8, size_t byteCount);
int32_t RuntimeApiStringLength(const System::String* string);
const char16_t* RuntimeApiStringChars(const System::String* string);

// --- Arrays -----------------------------------------------------------------------------------

System::Array* RuntimeApiArrayNew(RuntimeClass* elementClass, int32_t length);
System::Array* RuntimeApiArrayNewMultiDimensional(RuntimeClass* elementClass, const int32_t* lengths, int32_t rank);
int32_t RuntimeApiArrayLength(const System::Array* array);
// The size of one element of the arrays of an array class (0 for a class that is not an array).
int32_t RuntimeApiArrayClassGetElementSize(const RuntimeClass* arrayClass);

// --- Invocation and exceptions ----------------------------------------------------------------

// Calls the method with the argument block (see MethodInvoker). A managed exception goes into the
// out value, which is cleared first; with no out value it propagates to the caller.
System::Object* RuntimeApiInvokeMethod(const MethodRecord* method, void* target, void** arguments,
                                       System::Object** exception);
// Allocates the exception class found by name, runs its constructor and sets its message; null
// when the class is missing.
System::Exception* RuntimeApiCreateExceptionByName(const AssemblyImage* image, const char* nameSpace,
                                                   const char* name, const char* message);
// Records the managed stack into the exception when it has none, then raises it.
[[noreturn]] void RuntimeApiRaiseException(System::Exception* exception);

// The managed stack of the calling thread as text, innermost frame first.
std::string RuntimeApiGetManagedStackTrace();

// Raises the current domain's unhandled-exception event (System.AppDomain.UnhandledException) on
// the calling thread for an exception (any object) that nobody caught, with IsTerminating true. A
// thread that is not attached raises nothing, and what a subscriber lets escape is reported and
// dropped. The runtime calls it itself when a managed exception leaves a thread's outermost frame.
void RuntimeApiRaiseUnhandledException(System::Object* exception);

// --- GC handles, collection, finalisers -------------------------------------------------------

GCHandle RuntimeApiGCHandleNew(System::Object* object, bool pinned);
GCHandle RuntimeApiGCHandleNewWeak(System::Object* object, bool trackResurrection);
System::Object* RuntimeApiGCHandleGetTarget(GCHandle handle);
void RuntimeApiGCHandleFree(GCHandle handle);

void RuntimeApiCollect();
// Runs the finalisers of objects found unreachable; main thread, once a frame. Returns how many.
int32_t RuntimeApiRunPendingFinalizers();
int64_t RuntimeApiGetHeapSize();
int64_t RuntimeApiGetUsedHeapSize();
// The managed allocations (objects, arrays, strings, routine frames) asked for on the calling
// thread so far: what a step allocates is the difference across it, however the collector batches
// its heap.
int64_t RuntimeApiGetThreadAllocationCount();
// Whether every managed allocation collects first (GC stress): in a build configured with
// MIREL_GC_STRESS, or in any build whose process starts with MIREL_GC_STRESS=1 in its environment.
bool RuntimeApiCollectsAtEveryAllocation();

// --- Threads ----------------------------------------------------------------------------------

RuntimeThread* RuntimeApiThreadCurrent();
RuntimeThread* RuntimeApiThreadAttach(RuntimeDomain* domain);
void RuntimeApiThreadDetach(RuntimeThread* thread);

// --- Reachability walk ------------------------------------------------------------------------

struct LivenessState;
using LivenessReport = void (*)(System::Object** objects, int32_t count, void* userData);
LivenessState* RuntimeApiLivenessBegin(RuntimeClass* filter, int32_t maxCount, LivenessReport report,
                                       void* userData, void (*stopWorld)(), void (*startWorld)());
void RuntimeApiLivenessFromRoot(LivenessState* state, System::Object* root);
void RuntimeApiLivenessFromStatics(LivenessState* state);
void RuntimeApiLivenessEnd(LivenessState* state);

// --- Internal calls ---------------------------------------------------------------------------

using InternalCallTag = const void*;
// Enters or replaces an entry; the tag names the function's signature type.
void RuntimeApiAddInternalCall(const char* name, const void* function, InternalCallTag tag);
// The full signature first, then the text before "(" ; an entry is returned only when its tag
// equals the call site's.
const void* RuntimeApiResolveInternalCall(const char* signature, InternalCallTag tag);

} // namespace Mirel::ScriptRuntime
