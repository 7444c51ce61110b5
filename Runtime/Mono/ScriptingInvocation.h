#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <cstdint>

// Calls from native code into managed methods: their arguments, their invocation and their exceptions.

class GameObject;

// The one way native code calls a managed method: ScriptingArguments collects typed arguments,
// ScriptingInvocation names the method and target, invokes it and contains its exception, which
// is logged (LogScriptingException) and never crosses into native code. Stack records for one
// call; nothing is retained. Main thread (and the loading thread once attached).

// Typed arguments, zero-filled when made. By-value arguments live in the value slots; the
// argument block handed to the runtime points at them, or is the managed object itself for
// reference arguments.
struct ScriptingArguments
{
    static constexpr int kMaxArguments = 10;

    enum ArgumentType : int32_t
    {
        kArgumentBoolean = 0,
        kArgumentInt = 1,
        kArgumentFloat = 2,
        kArgumentString = 3,
        kArgumentObject = 4,
        kArgumentStruct = 5,
        kArgumentArray = 6,
        kArgumentEnum = 7,
        kArgumentInt64 = 8,
        kArgumentIntPtr = 9,
    };

    uint64_t values[kMaxArguments] = {};
    void* arguments[kMaxArguments] = {};
    int32_t typeCodes[kMaxArguments] = {};
    int32_t count = 0;

    // Each appends at index count. A set that is full refuses the argument (false, nothing stored):
    // the block holds ten arguments and the runtime reads no further.
    bool AddBoolean(bool value);
    bool AddInt(int32_t value);
    bool AddFloat(float value);
    // A new managed string from the UTF-8 text; it belongs to the runtime.
    bool AddString(const char* utf8);
    bool AddObject(ManagedObject* object);
    // The address of a value-type value, passed as it is.
    bool AddStruct(void* address);
    bool AddArray(ScriptingArray* array);
    bool AddEnum(int32_t value);
    bool AddInt64(int64_t value);
    bool AddIntPtr(void* pointer);

    void** GetArgumentBlock() { return arguments; }
    int32_t GetCount() const { return count; }

private:
    bool HasRoom() const;
    bool AddValue(int32_t typeCode, const void* value, size_t size);
    bool AddReference(int32_t typeCode, void* reference);
};

// An invocation without arguments.
class ScriptingInvocationNoArgs
{
public:
    explicit ScriptingInvocationNoArgs(MethodRecord* method = nullptr, ManagedObject* target = nullptr);
    ScriptingInvocationNoArgs(RuntimeClass* klass, const char* methodName);
    ScriptingInvocationNoArgs(const char* assemblyName, const char* nameSpace, const char* className,
                              const char* methodName);
    virtual ~ScriptingInvocationNoArgs() = default;

    // Calls the method (nothing without one). With an exception: kept in `exception`, logged
    // with the instance id unless logException is off, and the result is null.
    virtual ManagedObject* Invoke(ManagedObject** exception);
    virtual bool Check() const;

    ManagedObject* Invoke();
    // False when an exception was raised; else the boolean in the returned boxed value.
    bool InvokeBoolean();
    // 0 when an exception was raised; else the 32-bit value in the returned boxed value.
    int32_t InvokeInt();
    // Invoke when Check answers true; otherwise nothing is called and the result is null.
    ManagedObject* CheckAndInvoke();

    MethodRecord* method = nullptr;
    ManagedObject* object = nullptr;
    InstanceID instanceID = 0;
    bool logException = true;
    ManagedObject* exception = nullptr;

protected:
    ManagedObject* InvokeWithArguments(void** arguments, ManagedObject** exceptionOut);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    using ScriptingInvocationNoArgs::ScriptingInvocationNoArgs;
    using ScriptingInvocationNoArgs::Invoke;

    ManagedObject* Invoke(ManagedObject** exception) override;
    // Whether the argument count equals the method's parameter count.
    bool Check() const override;

    // Count becomes the smaller of count and the method's parameter count.
    void AdjustArgumentCount();
    ScriptingArguments& Arguments() { return arguments; }

    ScriptingArguments arguments;
};

// Invokes a static method with the managed twin of the native object; an exception is logged.
void InvokeStaticMethodWithObject(MethodRecord* method, Object* object);

// Logs the exception once as a script exception entry (mode 0x20104) with its own stack trace:
// the prefix directly before the message, file "currently not available on quadrel", line -1.
void LogScriptingException(ManagedObject* exception, InstanceID instanceID, const char* prefix);
// The handler of an invocation written out inline (a per-frame call, a coroutine step), inside its
// catch block: stores the exception while the method's frame is still on the managed stack, then
// leaves the frame and logs the exception without prefix, as the invocation's own road and its
// caller do.
[[gnu::cold]] void LogCaughtScriptingException(const Mirel::ScriptRuntime::ManagedFrame& frame, InstanceID instanceID);

// A component lookup of the scripting API.
struct ComponentQuery
{
    GameObject* gameObject = nullptr;
    // The requested System.Type; null raises ArgumentException "Type cannot be null.".
    ManagedObject* type = nullptr;
    // A managed generic list to fill, or null for a new array.
    ManagedObject* resultsList = nullptr;
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    // When recursive: 1 walks the parents, 0 the children.
    int32_t upwards = 0;
    // The element class of a returned array is the requested type; otherwise Component.
    bool useSearchType = false;
};

// Single: the first match's twin or null. Several: a new array of exactly the matches, or (with a
// results list) the list filled and null returned.
ManagedObject* GetComponentsOfType(const ComponentQuery& query);
// The first component of the type on the game object itself (inactive ones included), or null.
ManagedObject* GetComponentByType(GameObject& gameObject, ManagedObject* type);
