#pragma once

#include "Runtime/BaseClasses/Object.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/InlineInvocation.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/RuntimeTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The scripting operations: the one layer through which the engine touches managed objects,
// strings, arrays, classes, methods, fields and handles. Nothing outside Runtime/Mono calls the
// script runtime directly. Main thread, and threads attached with ScriptingThreadAttach.
namespace System
{
class Object;
class String;
class Array;
class Exception;
} // namespace System

using Mirel::ScriptRuntime::AssemblyImage;
using Mirel::ScriptRuntime::FieldRecord;
using Mirel::ScriptRuntime::MethodRecord;
using Mirel::ScriptRuntime::RuntimeClass;
using Mirel::ScriptRuntime::RuntimeType;
using ScriptingGCHandle = Mirel::ScriptRuntime::GCHandle;
using ScriptingDomain = Mirel::ScriptRuntime::RuntimeDomain;
using ScriptingThread = Mirel::ScriptRuntime::RuntimeThread;

// A managed object, string and array as the engine holds them (null allowed).
using ManagedObject = System::Object;
using ManagedString = System::String;
using ScriptingArray = System::Array;

// --- What the layer asks of the script manager -----------------------------------------------
//
// The script manager owns the assembly images and the class-id table. It installs its lookups when
// it starts and removes them when it goes; until then the core library and "MirelEngine.dll" are
// searched, image 0 is "MirelEngine.dll" and no class id has a managed class.
struct ScriptingManagerLookups
{
    // Core library first, then every opened assembly in order; null when none has the class.
    RuntimeClass* (*findClassInAssemblies)(const char* nameSpace, const char* name);
    // The image at that index of the manager's image list (index 0 holds MirelEngine.MirelException).
    AssemblyImage* (*getAssemblyImage)(int index);
    // The class-id table entry: the managed class of the id (or its nearest base), or null.
    RuntimeClass* (*getScriptingClassForClassID)(ClassID classID);
    // The engine class id (or message parameter kind) a managed class stands for, or -1.
    int32_t (*classIdForScriptingClass)(const RuntimeClass* klass);
};
// Null restores the defaults. The table must outlive its installation.
void SetScriptingManagerLookups(const ScriptingManagerLookups* lookups);
// Counts the changes of what ClassIdForScriptingClass answers (a new table of lookups, or the
// manager's class-id table rebuilt), so that callers may cache its answers per generation.
void NoteScriptingClassIdsChanged();
namespace scripting_detail
{
extern std::atomic<uint32_t> g_ClassIdGeneration;
}
// Inline: read on every fast component lookup.
inline uint32_t GetScriptingClassIdGeneration()
{
    return scripting_detail::g_ClassIdGeneration.load(std::memory_order_acquire);
}

RuntimeClass* FindClassInAssemblies(const char* nameSpace, const char* name);
AssemblyImage* GetScriptingAssemblyImage(int index);
RuntimeClass* GetScriptingClassForClassID(ClassID classID);
int32_t ClassIdForScriptingClass(const RuntimeClass* klass);

// --- Objects and twins -----------------------------------------------------------------------

// The two fields of a managed twin: its native object and its instance id (null and 0 for null).
void* ScriptingObjectGetNativePointer(const ManagedObject* twin);
void ScriptingObjectSetNativePointer(ManagedObject* twin, void* native);
InstanceID ScriptingObjectGetInstanceId(const ManagedObject* twin);
// Whether the twin still has its native object: false for null and once the object is destroyed.
inline bool ScriptingObjectHasNativeObject(const ManagedObject* twin)
{
    return ScriptingObjectGetNativePointer(twin) != nullptr;
}
void ScriptingObjectSetInstanceId(ManagedObject* twin, InstanceID instanceID);

// The managed twin of a native object, made on demand without running a constructor; null for
// null, for a script component without twin and for a class with no managed class up its chain.
ManagedObject* ObjectToScriptingObject(Object* object);
// A new object of the managed class of the class id or of its nearest base; no constructor runs.
ManagedObject* CreateScriptingObjectForClassID(ClassID classID);

// A zeroed object, no constructor run; null when the runtime cannot allocate it.
ManagedObject* ScriptingObjectNew(RuntimeClass* klass);
// Runs the parameterless constructor; an exception it raises is dropped.
void ScriptingObjectInit(ManagedObject* object);
// Runs the parameterless constructor; an exception goes into the out value.
void ScriptingObjectRunDefaultConstructor(ManagedObject* object, ManagedObject** exception);
// Runs the parameterless constructor; an exception is logged as a script exception.
void ScriptingObjectConstructLogged(ManagedObject* object);
// Runs the action on the object once its construction ends, at once when it is not being
// constructed; for a base class's constructor, whose derived part is not there yet.
void ScriptingObjectWhenConstructed(ManagedObject* object, void (*action)(ManagedObject*));
RuntimeClass* ScriptingObjectGetClass(const ManagedObject* object);
ManagedObject* ScriptingObjectBox(RuntimeClass* klass, const void* value);
void* ScriptingObjectUnbox(ManagedObject* boxed);
MethodRecord* ScriptingObjectGetVirtualMethod(const ManagedObject* object, MethodRecord* method);

// --- Strings ---------------------------------------------------------------------------------

ManagedString* ScriptingStringNew(const char* utf8);
ManagedString* ScriptingStringNewWithLength(const char* utf8, size_t byteCount);
// UTF-8 text of a managed string; null gives the empty text.
std::string ScriptingStringToUTF8(const ManagedString* string);
std::string ScriptingStringToUTF8(ManagedString* const* string);
// The same text written into the caller's buffer with a terminating NUL, without allocating; false
// (the buffer left undefined) when the text might not fit in capacity bytes.
bool ScriptingStringToUTF8Buffer(const ManagedString* string, char* buffer, size_t capacity);
bool ScriptingStringIsNull(ManagedString* const* string);

// --- Arrays ----------------------------------------------------------------------------------

// One-dimensional array of the element class; the element size is not used.
ScriptingArray* ScriptingArrayNew(RuntimeClass* elementClass, int elementSize, int32_t length);
ScriptingArray* ScriptingArrayNew2D(RuntimeClass* elementClass, int elementSize, int32_t length0, int32_t length1);
RuntimeClass* ScriptingArrayClassOf(RuntimeClass* elementClass, int32_t rank);
int32_t GetScriptingArrayLength(const ScriptingArray* array);
// No bounds test: callers index within GetScriptingArrayLength.
void* ScriptingArrayElementPtr(ScriptingArray* array, int32_t index, int elementSize);
void ScriptingArraySetObject(ScriptingArray* array, int32_t index, ManagedObject* value);
ManagedObject* ScriptingArrayGetObject(ScriptingArray* array, int32_t index);

// --- Classes, types, methods and fields ------------------------------------------------------

const char* ScriptingClassGetName(const RuntimeClass* klass);
const char* ScriptingClassGetNamespace(const RuntimeClass* klass);
const char* ScriptingClassGetAssemblyName(const RuntimeClass* klass);
RuntimeClass* ScriptingClassGetParent(const RuntimeClass* klass);
RuntimeClass* ScriptingClassGetDeclaringClass(const RuntimeClass* klass);
AssemblyImage* ScriptingClassGetImage(const RuntimeClass* klass);
RuntimeType* ScriptingClassGetType(RuntimeClass* klass);
ManagedObject* ScriptingClassGetTypeObject(RuntimeClass* klass);
RuntimeClass* ScriptingClassFromType(const RuntimeType* type);
RuntimeClass* ScriptingClassFromTypeObject(ManagedObject* typeObject);
int32_t ScriptingTypeGetType(const RuntimeType* type);
// Allocated with malloc; the caller frees it.
char* ScriptingTypeGetName(const RuntimeType* type);
// Class equals base, derives from it or implements it.
bool ScriptingClassIsSubclassOf(const RuntimeClass* klass, const RuntimeClass* base);
// Base is on the class's own chain; interfaces are not considered.
bool ScriptingClassIsDerivedFrom(const RuntimeClass* klass, const RuntimeClass* base);
bool ScriptingClassIsValueType(const RuntimeClass* klass);
bool ScriptingClassIsEnum(const RuntimeClass* klass);
// Also true for a generic parameter type.
bool ScriptingClassIsInterface(const RuntimeClass* klass);
bool ScriptingClassIsAbstract(const RuntimeClass* klass);
bool ScriptingClassIsGeneric(const RuntimeClass* klass);
bool ScriptingClassHasGenericParameters(const RuntimeClass* klass);
uint32_t ScriptingClassGetFlags(const RuntimeClass* klass);
RuntimeType* ScriptingClassGetEnumBaseType(const RuntimeClass* klass);
int32_t ScriptingClassArrayElementSize(const RuntimeClass* klass);
int32_t ScriptingArrayGetElementSize(const RuntimeClass* arrayClass);
RuntimeClass* ScriptingTypeGetElementClass(const RuntimeType* arrayType);
bool ScriptingClassHasAttribute(const RuntimeClass* klass, const RuntimeClass* attributeClass);
void ScriptingClassGetMethods(const RuntimeClass* klass, std::vector<MethodRecord*>& methods);
void ScriptingClassGetFields(const RuntimeClass* klass, std::vector<FieldRecord*>& fields);
// The class's own fields without copying them.
const std::vector<FieldRecord*>& ScriptingClassGetFieldList(const RuntimeClass* klass);
FieldRecord* ScriptingClassGetField(const RuntimeClass* klass, const char* name);
int32_t ScriptingClassGetInstanceSize(const RuntimeClass* klass);

// FindMethodByName flags: bit 0 refuses static methods, bit 1 instance methods, bit 2 methods
// with parameters; bit 3 searches the class only, not its bases.
enum FindMethodFlags : int
{
    kFindMethodInstanceOnly = 1 << 0,
    kFindMethodStaticOnly = 1 << 1,
    kFindMethodNoParameters = 1 << 2,
    kFindMethodThisClassOnly = 1 << 3,
};
// parameterCount -1 matches any count.
MethodRecord* FindMethodByName(const RuntimeClass* klass, const char* name, int parameterCount, int flags);
// Whether any of flag bits 0 to 2 is set, and whether those bits refuse the method.
bool FindMethodFlagsFilter(int flags);
bool FindMethodFlagsRefuse(const MethodRecord* method, int flags);

const char* ScriptingMethodGetName(const MethodRecord* method);
RuntimeClass* ScriptingMethodGetClass(const MethodRecord* method);
RuntimeType* ScriptingMethodGetReturnType(const MethodRecord* method);
int32_t ScriptingMethodGetParameterCount(const MethodRecord* method);
// Null past the last parameter.
RuntimeType* ScriptingMethodGetParameterType(const MethodRecord* method, int32_t index);
bool ScriptingMethodIsInstance(const MethodRecord* method);
bool ScriptingMethodHasAttribute(const MethodRecord* method, const RuntimeClass* attributeClass);

const char* ScriptingFieldGetName(const FieldRecord* field);
using ScriptingFieldDescription = Mirel::ScriptRuntime::FieldDescription;
// The field's type, its class, code and class name, flags, offset and name in one call.
void ScriptingFieldDescribe(const FieldRecord* field, ScriptingFieldDescription& out);
RuntimeType* ScriptingFieldGetType(const FieldRecord* field);
RuntimeClass* ScriptingFieldGetParent(const FieldRecord* field);
// Byte offset inside an object, header included.
int32_t ScriptingFieldGetOffset(const FieldRecord* field);
uint32_t ScriptingFieldGetFlags(const FieldRecord* field);
bool ScriptingFieldHasAttribute(const FieldRecord* field, const RuntimeClass* attributeClass);
// The field's access is public (a per-field test of list builders, so inline).
inline bool ScriptingFieldIsPublic(uint32_t fieldFlags)
{
    return (fieldFlags & 0xFu) == 6u;
}

// The core library's generic list, its items field, and the count that follows the items array.
bool IsScriptingGenericList(const RuntimeClass* klass);
FieldRecord* ScriptingListItemsField(const RuntimeClass* klass);
std::string FormatUnsupportedEnumMessage(const FieldRecord* field);

// --- Invocation, handles, threads, domain ----------------------------------------------------

// arguments: one pointer per parameter, each at the raw value (a reference argument is the managed
// object itself). The out value is cleared first; after an exception the result is null.
// Inline: every per-frame message and coroutine step comes through here.
inline ManagedObject* ScriptingInvokeMethod(const MethodRecord* method, ManagedObject* target, void** arguments,
                                            ManagedObject** exception)
{
    // Always with an out value: a managed exception must never unwind through engine frames.
    ManagedObject* local = nullptr;
    return Mirel::ScriptRuntime::RuntimeApiInvokeMethodInline(method, target, arguments, exception ? exception : &local);
}

// A strong, pinned handle; 0 for none.
ScriptingGCHandle ScriptingGCHandleNew(ManagedObject* object);
ManagedObject* ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
// Freeing 0 or a freed handle does nothing.
void ScriptingGCHandleFree(ScriptingGCHandle handle);

AssemblyImage* ScriptingGetCoreImage();
// The core library's classes (object, the boxed primitives, string, array, ...).
using ScriptingCoreClasses = Mirel::ScriptRuntime::CoreClasses;
const ScriptingCoreClasses& ScriptingGetCoreClasses();
ScriptingDomain* ScriptingGetDomain();
ScriptingThread* ScriptingThreadCurrent();
ScriptingThread* ScriptingThreadAttach(ScriptingDomain* domain);
void ScriptingThreadDetach(ScriptingThread* thread);

using ScriptingLivenessState = Mirel::ScriptRuntime::LivenessState;
using ScriptingLivenessReport = Mirel::ScriptRuntime::LivenessReport;
ScriptingLivenessState* ScriptingLivenessBegin(RuntimeClass* filter, int32_t maxCount, ScriptingLivenessReport report,
                                               void* userData, void (*stopWorld)(), void (*startWorld)());
void ScriptingLivenessFromRoot(ScriptingLivenessState* state, ManagedObject* root);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessEnd(ScriptingLivenessState* state);

// Clears the log's stack-trace hook, then shuts the runtime down.
void ScriptingRuntimeShutdown();
// Between the runtime's start and its shut-down.
bool ScriptingRuntimeIsRunning();
// Runs the finalisers of the managed objects the collector found unreachable and returns how many
// ran; none while the runtime is down. Main thread, once a frame: finalisers are script code.
int32_t ScriptingRunPendingFinalizers();
// A full collection of the managed heap; its finalisers wait for ScriptingRunPendingFinalizers.
void ScriptingCollectGarbage();
