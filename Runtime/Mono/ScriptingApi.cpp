/*
 * Carries out the engine's scripting operations by forwarding them to the script runtime's
 * RuntimeApi functions and adding what engine callers need on top: null handling, UTF-8
 * conversion, method search along the base chain and message formatting. Class and image lookups
 * first consult a table of function pointers that the script manager may install, and fall back to
 * the runtime's own search while a table or one of its entries is null. Installing a table also
 * raises a generation counter, by which callers can tell that cached class ids are stale. Apart
 * from that table pointer and counter, no state is kept here; objects, classes and methods belong
 * to the runtime.
 */
#include "Runtime/Mono/ScriptingApi.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Utilities/TextConversion.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedObject.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace SR = Mirel::ScriptRuntime;

// --- The script manager's lookups ----------------------------------------------------------------

namespace
{
// Borrowed, not owned. Each lookup below loads it once into a local and uses that for both the
// null test and the call, so a table removed in between cannot turn a passed test into a call
// through null.
std::atomic<const ScriptingManagerLookups*> s_ManagerLookups{nullptr};

// Asks the runtime for the image by name on each call instead of keeping the pointer, so nothing
// here has to be reset when the runtime goes down.
AssemblyImage* EngineImage()
{
    return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "MirelEngine.dll");
}
} // namespace

void SetScriptingManagerLookups(const ScriptingManagerLookups* lookups)
{
    // The release store pairs with the acquire loads in the lookups: a thread that sees the new
    // pointer also sees the function pointers written into the table before it was installed.
    s_ManagerLookups.store(lookups, std::memory_order_release);
    // Must follow the store. Were the generation raised first, a caller could ask the old table
    // and cache its answer under the new generation, where it would never look stale.
    NoteScriptingClassIdsChanged();
}

// Meant to be compared for equality only, since the count may wrap. An answer cached at generation
// 3 is used while the counter reads 3; after one more change it reads 4 and the caller has to ask
// again.
std::atomic<uint32_t> scripting_detail::g_ClassIdGeneration{0};

void NoteScriptingClassIdsChanged()
{
    scripting_detail::g_ClassIdGeneration.fetch_add(1, std::memory_order_acq_rel);
    // Which components match a searched class follows from the class ids.
    GameObject::NoteComponentSearchesChanged();
}

// An installed lookup has the last word: when it answers null, the default search below is not
// tried. Each entry of the table is tested by itself, so a table may fill in some lookups and
// leave others at their defaults.
RuntimeClass* FindClassInAssemblies(const char* nameSpace, const char* name)
{
    const ScriptingManagerLookups* lookups = s_ManagerLookups.load(std::memory_order_acquire);
    if (lookups != nullptr && lookups->findClassInAssemblies != nullptr)
        return lookups->findClassInAssemblies(nameSpace, name);
    // The core library comes first, so a namespace and name present in both images resolves to the
    // core library's class.
    if (RuntimeClass* klass = SR::RuntimeApiFindClass(SR::RuntimeApiGetCoreImage(), nameSpace, name))
        return klass;
    return SR::RuntimeApiFindClass(EngineImage(), nameSpace, name);
}

AssemblyImage* GetScriptingAssemblyImage(int index)
{
    const ScriptingManagerLookups* lookups = s_ManagerLookups.load(std::memory_order_acquire);
    if (lookups != nullptr && lookups->getAssemblyImage != nullptr)
        return lookups->getAssemblyImage(index);
    // Without a table there is just the one image, so an index other than 0 gives null and callers
    // have to test the result.
    return index == 0 ? EngineImage() : nullptr;
}

RuntimeClass* GetScriptingClassForClassID(ClassID classID)
{
    const ScriptingManagerLookups* lookups = s_ManagerLookups.load(std::memory_order_acquire);
    if (lookups != nullptr && lookups->getScriptingClassForClassID != nullptr)
        return lookups->getScriptingClassForClassID(classID);
    return nullptr;
}

int32_t ClassIdForScriptingClass(const RuntimeClass* klass)
{
    const ScriptingManagerLookups* lookups = s_ManagerLookups.load(std::memory_order_acquire);
    if (lookups != nullptr && lookups->classIdForScriptingClass != nullptr)
        return lookups->classIdForScriptingClass(klass);
    return -1;
}

// --- Objects -------------------------------------------------------------------------------------

void* ScriptingObjectGetNativePointer(const ManagedObject* twin)
{
    // The cast is unchecked: the object must be of a class that derives from the engine object
    // wrapper. A managed string or a plain script object has other data where m_CachedPtr is read.
    return twin ? static_cast<const SR::EngineObjectWrapper*>(twin)->m_CachedPtr.value : nullptr;
}

void ScriptingObjectSetNativePointer(ManagedObject* twin, void* native)
{
    // Unlike the getter, this has no null test; the twin must exist. Storing null here is what
    // makes ScriptingObjectHasNativeObject answer false for a twin that scripts may still hold.
    static_cast<SR::EngineObjectWrapper*>(twin)->m_CachedPtr.value = native;
}

InstanceID ScriptingObjectGetInstanceId(const ManagedObject* twin)
{
    return twin ? static_cast<const SR::EngineObjectWrapper*>(twin)->m_InstanceID : 0;
}

void ScriptingObjectSetInstanceId(ManagedObject* twin, InstanceID instanceID)
{
    static_cast<SR::EngineObjectWrapper*>(twin)->m_InstanceID = instanceID;
}

ManagedObject* ScriptingObjectNew(RuntimeClass* klass)
{
    // A null class gives a null object, so the result of a failed class lookup can be passed
    // straight in and tested once afterwards.
    if (klass == nullptr)
        return nullptr;
    return SR::RuntimeApiObjectNew(klass);
}

void ScriptingObjectInit(ManagedObject* object)
{
    SR::RuntimeApiObjectInit(object);
}

void ScriptingObjectRunDefaultConstructor(ManagedObject* object, ManagedObject** exception)
{
    SR::RuntimeApiObjectRunDefaultConstructor(object, exception);
}

void ScriptingObjectWhenConstructed(ManagedObject* object, void (*action)(ManagedObject*))
{
    SR::RuntimeApiObjectWhenConstructed(object, action);
}

RuntimeClass* ScriptingObjectGetClass(const ManagedObject* object)
{
    return object ? SR::RuntimeApiObjectGetClass(object) : nullptr;
}

ManagedObject* ScriptingObjectBox(RuntimeClass* klass, const void* value)
{
    return SR::RuntimeApiObjectBox(klass, value);
}

void* ScriptingObjectUnbox(ManagedObject* boxed)
{
    return SR::RuntimeApiObjectUnbox(boxed);
}

MethodRecord* ScriptingObjectGetVirtualMethod(const ManagedObject* object, MethodRecord* method)
{
    return SR::RuntimeApiObjectGetVirtualMethod(object, method);
}

// --- Strings -------------------------------------------------------------------------------------

ManagedString* ScriptingStringNew(const char* utf8)
{
    // Null text becomes an empty managed string, not a null reference.
    return SR::RuntimeApiStringNew(utf8 ? utf8 : "");
}

ManagedString* ScriptingStringNewWithLength(const char* utf8, size_t byteCount)
{
    // With null text the count is forced to 0 as well; otherwise the caller's byteCount would be
    // applied to the empty literal and read past its end.
    return SR::RuntimeApiStringNewWithLength(utf8 ? utf8 : "", utf8 ? byteCount : 0);
}

std::string ScriptingStringToUTF8(const ManagedString* string)
{
    if (string == nullptr)
        return std::string();
    // Counted in UTF-16 units, not characters: a character outside the basic plane counts as two.
    const int32_t length = SR::RuntimeApiStringLength(string);
    if (length <= 0)
        return std::string();
    // Four bytes per unit always suffice; the buffer is a temporary of this thread.
    const size_t capacity = size_t(length) * 4;
    // Room for the worst case, so that one conversion pass is enough: one unit makes at most three
    // bytes and a surrogate pair makes four from two units. Three units reserve 12 bytes, of which
    // "abc" uses 3. The block has to go back under the same label, as it does below.
    char* buffer = static_cast<char*>(MallocWithLabel(capacity, kMemTempAlloc, 16, __FILE__, __LINE__));
    // The engine's converter, not the runtime's: a lone surrogate keeps its own three bytes, so
    // text that scripts cut between the halves of a pair still reaches the engine byte for byte.
    static_assert(sizeof(char16_t) == sizeof(uint16_t));
    size_t written = 0;
    ConvertUTF16ToUTF8(reinterpret_cast<const uint16_t*>(SR::RuntimeApiStringChars(string)), size_t(length), buffer,
                       &written);
    // Built from the byte count, not from a terminator: the buffer gets no NUL here, and a NUL
    // inside the text does not cut the copy short.
    std::string text(buffer, written);
    FreeWithLabel(buffer, kMemTempAlloc);
    return text;
}

// The test is made on the worst case before anything is converted, not on the real size. For "abc"
// the capacity must be at least 13 although only 4 bytes are written, so false does not prove that
// the text is too long.
bool ScriptingStringToUTF8Buffer(const ManagedString* string, char* buffer, size_t capacity)
{
    // A null string counts as length 0 and takes the same path as an empty one: the result is a
    // lone NUL and true, provided there is at least one byte for it.
    const int32_t length = string != nullptr ? SR::RuntimeApiStringLength(string) : 0;
    size_t written = 0;
    if (length > 0)
    {
        // As above: four bytes per unit, and one for the NUL.
        if (capacity <= size_t(length) * 4)
            return false;
        ConvertUTF16ToUTF8(reinterpret_cast<const uint16_t*>(SR::RuntimeApiStringChars(string)), size_t(length), buffer,
                           &written);
    }
    else if (capacity == 0)
        return false;
    // In range on both paths: after a conversion written is at most length * 4, which is below
    // capacity, and otherwise it is 0 with a capacity of at least 1.
    buffer[written] = '\0';
    return true;
}

// Takes the address of a string reference. A null address and a null reference in it both give the
// empty text; ScriptingStringIsNull treats the two alike in the same way.
std::string ScriptingStringToUTF8(ManagedString* const* string)
{
    return ScriptingStringToUTF8(string ? *string : nullptr);
}

bool ScriptingStringIsNull(ManagedString* const* string)
{
    return string == nullptr || *string == nullptr;
}

// --- Arrays --------------------------------------------------------------------------------------

ScriptingArray* ScriptingArrayNew(RuntimeClass* elementClass, int, int32_t length)
{
    return SR::RuntimeApiArrayNew(elementClass, length);
}

ScriptingArray* ScriptingArrayNew2D(RuntimeClass* elementClass, int, int32_t length0, int32_t length1)
{
    // One length per dimension, outermost first, and the count passed with them must match: a 3 by
    // 4 array passes {3, 4} and 2.
    const int32_t lengths[2] = {length0, length1};
    return SR::RuntimeApiArrayNewMultiDimensional(elementClass, lengths, 2);
}

RuntimeClass* ScriptingArrayClassOf(RuntimeClass* elementClass, int32_t rank)
{
    return SR::RuntimeApiClassGetArrayClass(elementClass, rank);
}

int32_t GetScriptingArrayLength(const ScriptingArray* array)
{
    return SR::RuntimeApiArrayLength(array);
}

void* ScriptingArrayElementPtr(ScriptingArray* array, int32_t index, int elementSize)
{
    // The index is widened before the multiplication. At 8 bytes an element, index 300,000,000
    // lies 2,400,000,000 bytes in, which no longer fits in 32 bits. The element size is taken from
    // the caller, so a size that differs from the array's real one lands between elements.
    return static_cast<char*>(array->GetData()) + ptrdiff_t(index) * elementSize;
}

// For arrays whose elements are references. The pointer is stored as it is, with no test that the
// value's class fits the element class; the caller must know that it does.
void ScriptingArraySetObject(ScriptingArray* array, int32_t index, ManagedObject* value)
{
    *static_cast<ManagedObject**>(ScriptingArrayElementPtr(array, index, sizeof(void*))) = value;
}

ManagedObject* ScriptingArrayGetObject(ScriptingArray* array, int32_t index)
{
    // Reads a whole pointer from the slot, so the array must hold references. In an array of value
    // types the same bytes are plain data and must not be used as an object.
    return *static_cast<ManagedObject**>(ScriptingArrayElementPtr(array, index, sizeof(void*)));
}

// --- Classes and types ---------------------------------------------------------------------------

const char* ScriptingClassGetName(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetName(klass);
}
const char* ScriptingClassGetNamespace(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetNamespace(klass);
}
const char* ScriptingClassGetAssemblyName(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetAssemblyName(klass);
}
RuntimeClass* ScriptingClassGetParent(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetParent(klass);
}
RuntimeClass* ScriptingClassGetDeclaringClass(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetDeclaringClass(klass);
}
AssemblyImage* ScriptingClassGetImage(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetImage(klass);
}
RuntimeType* ScriptingClassGetType(RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetType(klass);
}
ManagedObject* ScriptingClassGetTypeObject(RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetTypeObject(klass);
}
RuntimeClass* ScriptingClassFromType(const RuntimeType* type)
{
    // Passing null through lets ScriptingTypeGetElementClass chain its lookups without a test of
    // its own.
    return type ? SR::RuntimeApiTypeGetClass(type) : nullptr;
}
RuntimeClass* ScriptingClassFromTypeObject(ManagedObject* typeObject)
{
    return SR::RuntimeApiClassFromTypeObject(typeObject);
}
int32_t ScriptingTypeGetType(const RuntimeType* type)
{
    return SR::RuntimeApiTypeGetCode(type);
}
char* ScriptingTypeGetName(const RuntimeType* type)
{
    return SR::RuntimeApiTypeGetName(type);
}
bool ScriptingClassIsSubclassOf(const RuntimeClass* klass, const RuntimeClass* base)
{
    // The last argument is the only difference from ScriptingClassIsDerivedFrom: true lets
    // interfaces count. Use this one for an interface as base, since the other does not look at
    // them.
    return SR::RuntimeApiClassIsSubclassOf(klass, base, true);
}
bool ScriptingClassIsDerivedFrom(const RuntimeClass* klass, const RuntimeClass* base)
{
    return SR::RuntimeApiClassIsSubclassOf(klass, base, false);
}
bool ScriptingClassIsValueType(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassIsValueType(klass);
}
bool ScriptingClassIsEnum(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassIsEnum(klass);
}
bool ScriptingClassIsInterface(const RuntimeClass* klass)
{
    // The runtime has no open generic parameter types, so the interface flag is the whole test.
    return SR::RuntimeApiClassIsInterface(klass);
}
bool ScriptingClassIsAbstract(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassIsAbstract(klass);
}
bool ScriptingClassIsGeneric(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassIsGeneric(klass);
}
bool ScriptingClassHasGenericParameters(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassHasGenericParameters(klass);
}
uint32_t ScriptingClassGetFlags(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetFlags(klass);
}
RuntimeType* ScriptingClassGetEnumBaseType(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetEnumBaseType(klass);
}
int32_t ScriptingClassArrayElementSize(const RuntimeClass* klass)
{
    // Takes the class of the element itself. For a class that is already an array,
    // ScriptingArrayGetElementSize goes to its element class first.
    return SR::RuntimeApiClassGetElementSize(klass);
}
int32_t ScriptingArrayGetElementSize(const RuntimeClass* arrayClass)
{
    // For the class of an int array this measures int and gives 4. A result of 0 means a null
    // class or one without an element class, so test it before dividing by it.
    return arrayClass && arrayClass->elementClass ? SR::RuntimeApiClassGetElementSize(arrayClass->elementClass) : 0;
}
RuntimeClass* ScriptingTypeGetElementClass(const RuntimeType* arrayType)
{
    RuntimeClass* arrayClass = ScriptingClassFromType(arrayType);
    return arrayClass ? arrayClass->elementClass : nullptr;
}
bool ScriptingClassHasAttribute(const RuntimeClass* klass, const RuntimeClass* attributeClass)
{
    return SR::RuntimeApiClassHasAttribute(klass, attributeClass);
}
void ScriptingClassGetMethods(const RuntimeClass* klass, std::vector<MethodRecord*>& methods)
{
    SR::RuntimeApiClassGetMethods(klass, methods);
}
void ScriptingClassGetFields(const RuntimeClass* klass, std::vector<FieldRecord*>& fields)
{
    SR::RuntimeApiClassGetFields(klass, fields);
}
const std::vector<FieldRecord*>& ScriptingClassGetFieldList(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetFieldList(klass);
}
FieldRecord* ScriptingClassGetField(const RuntimeClass* klass, const char* name)
{
    return SR::RuntimeApiClassGetFieldFromName(klass, name);
}
int32_t ScriptingClassGetInstanceSize(const RuntimeClass* klass)
{
    return SR::RuntimeApiClassGetInstanceSize(klass);
}

// --- Methods -------------------------------------------------------------------------------------

bool FindMethodFlagsFilter(int flags)
{
    // kFindMethodThisClassOnly is left out on purpose: it limits the walk up the base chain and
    // says nothing about a single method. FindMethodByName uses this answer to skip the per-method
    // test when no such bit is set.
    return (flags & (kFindMethodInstanceOnly | kFindMethodStaticOnly | kFindMethodNoParameters)) != 0;
}

// The bits add up, each one only refusing more. Flags 5 (bits 0 and 2) leave instance methods
// without parameters; flags 3 (bits 0 and 1) refuse every method, since each is either instance or
// static.
bool FindMethodFlagsRefuse(const MethodRecord* method, int flags)
{
    const bool isInstance = SR::RuntimeApiMethodIsInstance(method);
    if ((flags & kFindMethodInstanceOnly) != 0 && !isInstance)
        return true;
    if ((flags & kFindMethodStaticOnly) != 0 && isInstance)
        return true;
    if ((flags & kFindMethodNoParameters) != 0 && SR::RuntimeApiMethodGetParameterCount(method) > 0)
        return true;
    return false;
}

// Walks from the class towards its root and returns the first match, so a derived class's method
// wins over a base's method of the same name. With several matches in one class, the order of the
// runtime's list decides. A mismatch does not end the walk: asked for "Run" with 0 parameters, a
// class that has only Run(int) is passed over and its base's Run() is returned. A null class gives
// null.
MethodRecord* FindMethodByName(const RuntimeClass* klass, const char* name, int parameterCount, int flags)
{
    if (name == nullptr)
        return nullptr;
    const bool filter = FindMethodFlagsFilter(flags);
    std::vector<MethodRecord*> methods;
    // The runtime has no generic method definitions, so every method of the right name is a match.
    for (const RuntimeClass* c = klass; c != nullptr; c = SR::RuntimeApiClassGetParent(c))
    {
        // Keeps the list to the methods of c alone, while the vector's storage is reused from
        // class to class.
        methods.clear();
        SR::RuntimeApiClassGetMethods(c, methods);
        for (MethodRecord* method : methods)
        {
            if (std::strcmp(SR::RuntimeApiMethodGetName(method), name) != 0)
                continue;
            // With -1 overloads are not told apart, so a caller that passes it must cope with
            // whatever parameters the found method has.
            if (parameterCount != -1 && SR::RuntimeApiMethodGetParameterCount(method) != parameterCount)
                continue;
            if (filter && FindMethodFlagsRefuse(method, flags))
                continue;
            return method;
        }
        // Tested after the class's own methods, so that the class itself is searched in full
        // before the walk is cut off.
        if ((flags & kFindMethodThisClassOnly) != 0)
            return nullptr;
    }
    return nullptr;
}

const char* ScriptingMethodGetName(const MethodRecord* method)
{
    return SR::RuntimeApiMethodGetName(method);
}
RuntimeClass* ScriptingMethodGetClass(const MethodRecord* method)
{
    return SR::RuntimeApiMethodGetClass(method);
}
RuntimeType* ScriptingMethodGetReturnType(const MethodRecord* method)
{
    return SR::RuntimeApiMethodGetReturnType(method);
}
int32_t ScriptingMethodGetParameterCount(const MethodRecord* method)
{
    return SR::RuntimeApiMethodGetParameterCount(method);
}
RuntimeType* ScriptingMethodGetParameterType(const MethodRecord* method, int32_t index)
{
    // Both ends are tested before the runtime is asked: a method with two parameters accepts 0 and
    // 1, while -1 and 2 give null.
    if (index < 0 || index >= SR::RuntimeApiMethodGetParameterCount(method))
        return nullptr;
    return SR::RuntimeApiMethodGetParameterType(method, index);
}
bool ScriptingMethodIsInstance(const MethodRecord* method)
{
    return SR::RuntimeApiMethodIsInstance(method);
}
bool ScriptingMethodHasAttribute(const MethodRecord* method, const RuntimeClass* attributeClass)
{
    return SR::RuntimeApiMethodHasAttribute(method, attributeClass);
}

// --- Fields --------------------------------------------------------------------------------------

void ScriptingFieldDescribe(const FieldRecord* field, ScriptingFieldDescription& out)
{
    SR::RuntimeApiFieldDescribe(field, out);
}
const char* ScriptingFieldGetName(const FieldRecord* field)
{
    return SR::RuntimeApiFieldGetName(field);
}
RuntimeType* ScriptingFieldGetType(const FieldRecord* field)
{
    return SR::RuntimeApiFieldGetType(field);
}
RuntimeClass* ScriptingFieldGetParent(const FieldRecord* field)
{
    return SR::RuntimeApiFieldGetParent(field);
}
int32_t ScriptingFieldGetOffset(const FieldRecord* field)
{
    return SR::RuntimeApiFieldGetOffset(field);
}
uint32_t ScriptingFieldGetFlags(const FieldRecord* field)
{
    return SR::RuntimeApiFieldGetFlags(field);
}
bool ScriptingFieldHasAttribute(const FieldRecord* field, const RuntimeClass* attributeClass)
{
    return SR::RuntimeApiFieldHasAttribute(field, attributeClass);
}

bool IsScriptingGenericList(const RuntimeClass* klass)
{
    if (klass == nullptr)
        return false;
    // "List`1" is the metadata name of a generic class with one type parameter. The name alone
    // would also match a script's own class called List with one parameter, so the image must be
    // the core library's too. The image is compared by pointer.
    return std::strcmp(SR::RuntimeApiClassGetName(klass), "List`1") == 0 &&
           SR::RuntimeApiClassGetImage(klass) == SR::RuntimeApiGetCoreImage();
}

FieldRecord* ScriptingListItemsField(const RuntimeClass* klass)
{
    if (!IsScriptingGenericList(klass))
        return nullptr;
    std::vector<FieldRecord*> fields;
    SR::RuntimeApiClassGetFields(klass, fields);
    // The items field is found by its position, the second in the runtime's field list, not by
    // name. This therefore depends on the field order of the core library's list class; with fewer
    // than two fields the answer is null.
    return fields.size() >= 2 ? fields[1] : nullptr;
}

// Prints twice: once to measure, once into a string of that exact size, so long type or class
// names are not cut off.
std::string FormatUnsupportedEnumMessage(const FieldRecord* field)
{
    RuntimeType* type = SR::RuntimeApiFieldGetType(field);
    // This copy belongs to this function, unlike the other names, which are not freed here. Both
    // prints read it, so it is released only after the second.
    char* typeName = SR::RuntimeApiTypeGetName(type);
    const char* fieldName = SR::RuntimeApiFieldGetName(field);
    const RuntimeClass* parent = SR::RuntimeApiFieldGetParent(field);
    const char* className = parent ? SR::RuntimeApiClassGetName(parent) : "";
    // With a null buffer and size 0, snprintf writes nothing and returns the length without the
    // NUL. For type E, field f and class C that is 57. The format and arguments must stay the same
    // as in the second call, or the measured length no longer fits.
    const int length = std::snprintf(nullptr, 0, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                                     typeName, fieldName, className);
    // A negative length reports a formatting error and is turned into 0, which gives an empty text
    // instead of a huge size after the cast.
    std::string text(size_t(length > 0 ? length : 0), '\0');
    // The extra byte is for the NUL that snprintf writes; it lands on the string's own terminator,
    // which may be overwritten with the same value. Passing size() alone would lose the last
    // character.
    std::snprintf(text.data(), text.size() + 1, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                  typeName, fieldName, className);
    std::free(typeName);
    return text;
}

// --- Invocation, handles, threads ----------------------------------------------------------------

ScriptingGCHandle ScriptingGCHandleNew(ManagedObject* object)
{
    // True asks for a pinned handle: the object neither dies nor moves while the handle exists, so
    // a raw pointer to it stays valid until ScriptingGCHandleFree.
    return SR::RuntimeApiGCHandleNew(object, true);
}

ManagedObject* ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return SR::RuntimeApiGCHandleGetTarget(handle);
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    SR::RuntimeApiGCHandleFree(handle);
}

AssemblyImage* ScriptingGetCoreImage()
{
    return SR::RuntimeApiGetCoreImage();
}

const ScriptingCoreClasses& ScriptingGetCoreClasses()
{
    return SR::GetCoreClasses();
}

ScriptingDomain* ScriptingGetDomain()
{
    return SR::RuntimeApiGetDomain();
}

ScriptingThread* ScriptingThreadCurrent()
{
    return SR::RuntimeApiThreadCurrent();
}

ScriptingThread* ScriptingThreadAttach(ScriptingDomain* domain)
{
    return SR::RuntimeApiThreadAttach(domain);
}

void ScriptingThreadDetach(ScriptingThread* thread)
{
    SR::RuntimeApiThreadDetach(thread);
}

ScriptingLivenessState* ScriptingLivenessBegin(RuntimeClass* filter, int32_t maxCount, ScriptingLivenessReport report,
                                               void* userData, void (*stopWorld)(), void (*startWorld)())
{
    // The returned state links the liveness calls: it is handed to the root and statics passes,
    // which report through the callback given here, and finally to ScriptingLivenessEnd. userData
    // must stay valid until then.
    return SR::RuntimeApiLivenessBegin(filter, maxCount, report, userData, stopWorld, startWorld);
}

void ScriptingLivenessFromRoot(ScriptingLivenessState* state, ManagedObject* root)
{
    SR::RuntimeApiLivenessFromRoot(state, root);
}

void ScriptingLivenessFromStatics(ScriptingLivenessState* state)
{
    SR::RuntimeApiLivenessFromStatics(state);
}

void ScriptingLivenessEnd(ScriptingLivenessState* state)
{
    SR::RuntimeApiLivenessEnd(state);
}

void ScriptingRuntimeShutdown()
{
    // Goes first, so that a message logged while the runtime is shutting down no longer calls the
    // hook for a script stack trace.
    UninstallScriptingStackTraceHook();
    SR::RuntimeApiShutdown();
}

bool ScriptingRuntimeIsRunning()
{
    return SR::RuntimeApiIsInitialized();
}

void ScriptingCollectGarbage()
{
    // Does nothing before the runtime has started or after it has shut down, so callers need no
    // test of their own.
    if (SR::RuntimeApiIsInitialized())
        SR::RuntimeApiCollect();
}

int32_t ScriptingRunPendingFinalizers()
{
    // A result of 0 can thus mean that the runtime is down or that no finaliser was waiting; use
    // ScriptingRuntimeIsRunning to tell the two apart.
    if (!SR::RuntimeApiIsInitialized())
        return 0;
    return SR::RuntimeApiRunPendingFinalizers();
}
