/*
 * Builds, shares and frees the run-time records of script classes. A request hashes the class's
 * identity into a key and asks the script manager's map for a record; on a miss a record is built
 * by classifying the class, gathering its methods down the base chain, and filling the fixed slots
 * and then the message slots with the methods that pass their signature checks. Holders count
 * themselves in and out under the script manager's lock, and the last one out destroys the record.
 * The slot table and the RPC hook are process-wide, so modules have to fill them in before the
 * records that need them are built.
 */
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"
#include "Runtime/Utilities/Hash.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr uint32_t kScriptCacheKeySeed = 0xD00DD00Du;
constexpr uint32_t kScriptErrorMode = 0x804;
constexpr const char* kLogFile = "Runtime/Mono/ScriptComponents/MonoScriptCache";

// Passed to LogMessage with kLogFile as the position of an error. The values are fixed constants
// that tell the kinds of error apart, so they don't move when this file is edited.
enum LogLine : int
{
    kLineCountMismatch = 86,
    kLineParameterType = 115,
    kLineMessageParameterCount = 176,
    kLineMessageWithoutParameters = 189,
    kLineMessageParameterType = 241,
    kLineCanNotTakeParameters = 448,
    kLineCanNotBeCoroutine = 458,
};

// While this is null, BuildScriptCache skips its search for RPC methods. Setting it later does not
// report the methods of records already built.
void (*s_RPCRegistrationHook)(const char*) = nullptr;

// The logged ids tie the message to the script being linked and to the script manager. Either
// object may be absent, and then its id is 0.
void LogScriptError(const std::string& message, int line, Object* owner)
{
    MonoManager* manager = GetMonoManager();
    LogMessage(message.c_str(), 0, kLogFile, line, kScriptErrorMode, owner != nullptr ? owner->GetInstanceID() : 0,
               manager != nullptr ? manager->GetInstanceID() : 0, 0);
}

RuntimeClass* EngineClass(const char* name)
{
    return FindClassInAssemblies("MirelEngine", name);
}

RuntimeClass* CoreClass(const char* nameSpace, const char* name)
{
    return FindClassInAssemblies(nameSpace, name);
}

const char* ClassNameOrEmpty(const RuntimeClass* klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "";
}

// Callers have to expect null for a type that has no class, and both of them treat it as a type
// that does not match.
RuntimeClass* ParameterClass(MethodRecord* method, int index)
{
    return ScriptingClassFromType(ScriptingMethodGetParameterType(method, index));
}

// --- The slot table ---

struct SlotEntry
{
    const char* name;
    ScriptMethodCheck check;
};

MethodRecord* CheckRenderImage(MethodRecord* method, RuntimeClass* klass, Object* owner)
{
    RuntimeClass* texture = EngineClass("RenderTexture");
    return CheckMethodParameters(method, klass, texture, texture, owner) ? method : nullptr;
}

// The second parameter is optional. A count other than 1 goes to the two-parameter check, so a
// method with three parameters is refused with a message asking for exactly 2.
MethodRecord* CheckSerializeNetworkView(MethodRecord* method, RuntimeClass* klass, Object* owner)
{
    RuntimeClass* stream = EngineClass("BitStream");
    if (ScriptingMethodGetParameterCount(method) == 1)
        return CheckMethodParameters(method, klass, &stream, 1, owner) ? method : nullptr;
    return CheckMethodParameters(method, klass, stream, EngineClass("NetworkMessageInfo"), owner) ? method : nullptr;
}

MethodRecord* CheckNetworkInstantiate(MethodRecord* method, RuntimeClass* klass, Object* owner)
{
    RuntimeClass* info = EngineClass("NetworkMessageInfo");
    return CheckMethodParameters(method, klass, &info, 1, owner) ? method : nullptr;
}

// The expected signature is an array of Single followed by an Int32. The array class is derived
// from Single here, so it is not asked for when Single itself cannot be found.
MethodRecord* CheckAudioFilterRead(MethodRecord* method, RuntimeClass* klass, Object* owner)
{
    RuntimeClass* single = CoreClass("System", "Single");
    RuntimeClass* samples = single != nullptr ? ScriptingArrayClassOf(single, 1) : nullptr;
    return CheckMethodParameters(method, klass, samples, CoreClass("System", "Int32"), owner) ? method : nullptr;
}

// An entry's position is its ScriptMethodSlot value, so the order here must follow that enum.
// Start stands at 4 and 10 and Main at 5 and 11: the first of each pair takes ordinary methods
// only, the second takes coroutines as well. The 21 entries listed leave slots 21 to 27 zeroed,
// with a null name, until RegisterScriptMethodSlot fills them.
SlotEntry s_Slots[kScriptFixedSlotCount] = {
    {"Update", nullptr},
    {"LateUpdate", nullptr},
    {"FixedUpdate", nullptr},
    {"Awake", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderObject", nullptr},
    {"OnEnable", nullptr},
    {"OnDisable", nullptr},
    {"OnDisableINTERNAL", nullptr},
    {"Start", nullptr},
    {"Main", nullptr},
    {"OnRenderImage", &CheckRenderImage},
    {"OnDrawGizmos", nullptr},
    {"OnGUI", nullptr},
    {"OnValidate", nullptr},
    {"OnSerializeNetworkView", &CheckSerializeNetworkView},
    {"OnNetworkInstantiate", &CheckNetworkInstantiate},
    {"OnDestroy", nullptr},
    {"OnAudioFilterRead", &CheckAudioFilterRead},
    {"OnDidApplyAnimationProperties", nullptr},
};
// Written by module start-up on the main thread, read by every later build.
Mutex& SlotTableLock()
{
    // Being a function-local static, the mutex is constructed on first use, so a module may
    // register a slot before the other globals of this file would have been set up.
    static Mutex s_Lock;
    return s_Lock;
}

// --- Building a record ---

using NameMap = std::unordered_map<std::string_view, MethodRecord*>;

// The methods of the class and its bases up to and including the managed engine Object, most
// derived class first.
void CollectMethods(RuntimeClass* klass, RuntimeClass* engineObject, std::vector<MethodRecord*>& methods)
{
    // The test for the engine Object comes after its methods are added, which is what includes
    // them. If that class is null or not among the bases, the walk goes on to the root of the
    // hierarchy.
    for (RuntimeClass* c = klass; c != nullptr; c = ScriptingClassGetParent(c))
    {
        ScriptingClassGetMethods(c, methods);
        if (c == engineObject)
            break;
    }
}

// Walked from the last entry to the first, later stores replacing earlier ones: a derived class
// hides its bases' methods of a name, and within one class the first declared wins.
void BuildNameMap(const std::vector<MethodRecord*>& methods, NameMap& map)
{
    // With a derived Update at index 0 and a base Update at index 5, index 5 is stored first and
    // index 0 then replaces it. Static methods are skipped, so a static method in a derived class
    // does not hide an instance method of its base. The keys are views of the runtime's method
    // names, not copies, so the names must outlive the map.
    for (size_t i = methods.size(); i-- > 0;)
    {
        if (ScriptingMethodIsInstance(methods[i]))
            map[ScriptingMethodGetName(methods[i])] = methods[i];
    }
}

MethodRecord* Lookup(const NameMap& map, const char* name)
{
    const auto it = map.find(name);
    return it != map.end() ? it->second : nullptr;
}

// Decides what goes into a fixed slot for a method that was found by name; null leaves the slot
// empty. The map holds one method per name, so overloads are not weighed against each other here.
MethodRecord* CheckFixedSlot(int slot, const SlotEntry& entry, MethodRecord* method, RuntimeClass* klass,
                             RuntimeClass* enumerator, Object* owner)
{
    // A slot with its own check is decided by that check alone: the parameter and coroutine rules
    // below do not apply to it.
    if (entry.check != nullptr)
        return entry.check(method, klass, owner);
    const std::string className = ClassNameOrEmpty(klass);
    if (ScriptingMethodGetParameterCount(method) > 0)
    {
        LogScriptError("Script error (" + className + "): " + entry.name + "() can not take parameters.",
                       kLineCanNotTakeParameters, owner);
        return nullptr;
    }
    RuntimeClass* returned = ScriptingClassFromType(ScriptingMethodGetReturnType(method));
    // Only a declared return type of exactly IEnumerator marks a coroutine. If that class cannot
    // be found, no method counts as one.
    if (enumerator != nullptr && returned == enumerator)
    {
        // An IEnumerator Start is entered in slot 10 and left out of slot 4, while a void Start
        // reaches the final return for both. A filled slot 4 therefore tells that Start is not a
        // coroutine.
        if (slot == kScriptCoroutineStart || slot == kScriptCoroutineMain)
            return method;
        // Refused without a log message, because the matching coroutine slot accepts the same
        // method.
        if (slot == kScriptStart || slot == kScriptMain)
            return nullptr;
        LogScriptError("Script error (" + className + "): " + entry.name + "() can not be a coroutine.",
                       kLineCanNotBeCoroutine, owner);
        return nullptr;
    }
    return method;
}

// The core class of a value parameter kind, or null.
const char* CoreParameterClassName(int32_t parameterClassId)
{
    switch (parameterClassId)
    {
    case kMessageParamInt: return "Int32";
    case kMessageParamBool: return "Boolean";
    case kMessageParamFloat: return "Single";
    default: return nullptr;
    }
}

// The reason a one-parameter message method is refused, or empty when it is accepted.
std::string CheckMessageParameter(const MessageDescriptor& message, MethodRecord* method, RuntimeClass* systemObject)
{
    const int32_t parameterClassId = message.parameterClassId;
    // A method without parameters does not get this far, so for a message that carries nothing,
    // having one parameter is already the error.
    if (parameterClassId == 0)
        return "The message may not have any parameters.\n";
    RuntimeClass* declared = ParameterClass(method, 0);
    if (declared != nullptr)
    {
        if (message.scriptParameterName != nullptr && declared == EngineClass(message.scriptParameterName) &&
            std::strcmp(ScriptingClassGetNamespace(declared), "MirelEngine") == 0)
            return std::string();
        // System.Object can receive whatever the message carries, so it passes for each kind of
        // parameter except 0, refused above.
        if (declared == systemObject)
            return std::string();
        // The value kinds name core classes, known without a script manager's class table.
        if (const char* coreName = CoreParameterClassName(parameterClassId);
            coreName != nullptr && std::strcmp(ScriptingClassGetNamespace(declared), "System") == 0 &&
            std::strcmp(ScriptingClassGetName(declared), coreName) == 0)
            return std::string();
        MonoManager* manager = GetMonoManager();
        if (parameterClassId >= 100000 && manager != nullptr && manager->ClassIdForScriptingClass(declared) == parameterClassId)
            return std::string();
        // The declared class may be narrower than the message's: it passes when its engine class
        // derives from the message's class. An engine id outside 0 to kClassIdCount - 1 counts as
        // no match.
        if (parameterClassId < kClassIdCount && FindClassRecord(parameterClassId) != nullptr)
        {
            const int engineId = FindEngineClassIdByClassName(declared);
            if (engineId >= 0 && engineId < kClassIdCount && IsDerivedFrom(engineId, parameterClassId))
                return std::string();
        }
    }
    // For this kind the declared type does not matter, so a method whose parameter class could not
    // even be resolved is accepted too.
    if (parameterClassId == kMessageParamScriptObject)
        return std::string();
    std::string typeName;
    if (parameterClassId < kClassIdCount && FindClassRecord(parameterClassId) != nullptr)
        typeName = ClassIdToName(parameterClassId);
    else if (message.scriptParameterName != nullptr)
        typeName = message.scriptParameterName;
    return "This message parameter has to be of type: " + typeName + "\n";
}

// A message's slot is kScriptMessageSlotBase plus its index in the identifier list, so the message
// at index 3 is stored at 28 + 3 = 31, where GetMessageMethod(3) reads it. The table was sized
// from the same list, which must not grow in between.
void FillMessageSlots(MonoScriptCache& record, const NameMap& map, RuntimeClass* systemObject, Object* owner)
{
    const dynamic_array<MessageDescriptor*>* messages = GetMessageIdentifierList();
    if (messages == nullptr)
        return;
    for (size_t j = 0; j < messages->size(); ++j)
    {
        const MessageDescriptor& message = *(*messages)[j];
        // Skipped messages still use up their index. Packing the slots instead would shift the
        // messages after them away from where GetMessageMethod looks.
        if ((message.options & kMessageSendToScripts) == 0)
            continue;
        MethodRecord* method = Lookup(map, message.name);
        if (method == nullptr)
            continue;
        const int count = ScriptingMethodGetParameterCount(method);
        std::string reason;
        int line = kLineMessageParameterType;
        // A method with no parameters passes for any message, even one that carries a value,
        // because reason then stays empty.
        if (count >= 2)
        {
            reason = "The message must have 0 or 1 parameters.\n";
            line = kLineMessageParameterCount;
        }
        else if (count == 1)
        {
            reason = CheckMessageParameter(message, method, systemObject);
            if (message.parameterClassId == 0)
                line = kLineMessageWithoutParameters;
        }
        if (!reason.empty())
        {
            LogScriptError(std::string("Script error: ") + message.name + "\n" + reason + "The message will be ignored.",
                           line, owner);
            // The slot stays null, so the class counts as having no method for this message. The
            // remaining messages are still examined.
            continue;
        }
        record.methods[kScriptMessageSlotBase + j] = method;
    }
}

// Returns a record with a count of 1 that is not in the map yet; Retain enters it. Refusals of
// single methods are logged and leave their slots null, but do not fail the build.
MonoScriptCache* BuildScriptCache(RuntimeClass* klass, Object* owner)
{
    MonoScriptCache* record = MIREL_NEW(MonoScriptCache, kMemScriptManager);
    record->klass = klass;
    record->key = ComputeScriptCacheKey(klass);

    RuntimeClass* monoBehaviour = EngineClass("MonoBehaviour");
    RuntimeClass* scriptableObject = EngineClass("ScriptableObject");
    // The first matching reason wins, so the order matters: an abstract class derived from
    // MonoBehaviour gets kScriptTypeClassIsAbstract and not the valid type 0. The null test must
    // come first because the others query the class.
    if (klass == nullptr)
        record->scriptType = kScriptTypeScriptMissing;
    else if (ScriptingClassIsAbstract(klass))
        record->scriptType = kScriptTypeClassIsAbstract;
    else if (ScriptingClassIsGeneric(klass) || ScriptingClassHasGenericParameters(klass))
        record->scriptType = kScriptTypeClassIsGeneric;
    else if (ScriptingClassIsSubclassOf(klass, monoBehaviour))
        record->scriptType = kScriptTypeMonoBehaviourDerived;
    else if (ScriptingClassIsSubclassOf(klass, scriptableObject))
        record->scriptType = kScriptTypeScriptableObjectDerived;
    else
        record->scriptType = kScriptTypeClassNotInheritingFromMonoBehaviour;
    // An unusable class keeps an empty method table, for which GetMethod answers null at every
    // slot. Its class, key and type are already set, so the record can be shared like any other.
    // This return also keeps a null class away from the queries below.
    if (record->scriptType < 0)
        return record;

    const size_t messageCount = GetMessageIdentifierList() != nullptr ? GetMessageIdentifierList()->size() : 0;
    // With 100 messages the table has 28 + 100 = 128 entries, all null until a method is accepted.
    record->methods.resize(kScriptFixedSlotCount + messageCount, nullptr);

    RuntimeClass* engineObject = EngineClass("Object");
    std::vector<MethodRecord*> methods;
    CollectMethods(klass, engineObject, methods);
    NameMap map;
    BuildNameMap(methods, map);

    RuntimeClass* enumerator = CoreClass("System.Collections", "IEnumerator");
    SlotEntry slots[kScriptFixedSlotCount];
    {
        // The table is copied so that the lock covers just the copy. The checks, which look up
        // classes and write to the log, then run without it, and one build sees a single state of
        // the table.
        Mutex::AutoLock lock(SlotTableLock());
        std::memcpy(slots, s_Slots, sizeof(slots));
    }
    for (int slot = 0; slot < kScriptFixedSlotCount; ++slot)
    {
        // Must come before Lookup, which makes a string view of the name and cannot do so from
        // null.
        if (slots[slot].name == nullptr)
            continue;
        if (MethodRecord* method = Lookup(map, slots[slot].name))
            record->methods[size_t(slot)] = CheckFixedSlot(slot, slots[slot], method, klass, enumerator, owner);
    }
    FillMessageSlots(*record, map, CoreClass("System", "Object"), owner);

    if (s_RPCRegistrationHook != nullptr)
    {
        if (RuntimeClass* rpc = EngineClass("RPC"))
        {
            // Goes through the full method list and not the name map, so methods hidden by a
            // derived class are reported too and a name can reach the hook more than once.
            // GetOrCreateScriptCache holds the script manager's lock during this call.
            for (MethodRecord* method : methods)
            {
                if (ScriptingMethodIsInstance(method) && ScriptingMethodHasAttribute(method, rpc))
                    s_RPCRegistrationHook(ScriptingMethodGetName(method));
            }
        }
    }

    RuntimeClass* stateMachineBehaviour = EngineClass("StateMachineBehaviour");
    record->isStateMachineBehaviour = ScriptingClassIsSubclassOf(klass, stateMachineBehaviour);
    RuntimeClass* shared = EngineClass("SharedBetweenAnimatorsAttribute");
    record->sharedBetweenAnimators = shared != nullptr && ScriptingClassHasAttribute(klass, shared);
    return record;
}

void DestroyScriptCache(MonoScriptCache* record)
{
    // The record has only a raw pointer to the field commands, so they are freed by hand before
    // it. The acquire load pairs with the compare-and-swap that may have installed them on another
    // thread.
    if (ScriptFieldCommandCache* cache = record->fieldCommandCache.load(std::memory_order_acquire))
        DestroyScriptFieldCommandCache(cache);
    MIREL_DELETE(record, kMemScriptManager);
}

void AppendNestedName(const RuntimeClass* klass, core::string& text)
{
    // Recurses to the outermost class first, so that the names come out from the outside in.
    if (const RuntimeClass* declaring = ScriptingClassGetDeclaringClass(klass))
    {
        AppendNestedName(declaring, text);
        text += "+";
    }
    text += ScriptingClassGetName(klass);
}
} // namespace

core::string GetScriptCacheKeyText(RuntimeClass* klass)
{
    if (klass == nullptr)
        return core::string("ClassNotFound");
    // An empty namespace still leaves both colons, as in "Game::Player", so the parts keep their
    // places.
    core::string text(ScriptingClassGetAssemblyName(klass));
    text += ":";
    text += ScriptingClassGetNamespace(klass);
    text += ":";
    AppendNestedName(klass, text);
    return text;
}

uint32_t ComputeScriptCacheKey(RuntimeClass* klass)
{
    const core::string text = GetScriptCacheKeyText(klass);
    return MurmurHash2A(text.data(), text.size(), kScriptCacheKeySeed);
}

// Without a manager there is no map to search, and each call builds a separate record. The lock is
// released on return, which is why a caller that keeps the result needs to hold it as well.
MonoScriptCache* GetOrCreateScriptCache(RuntimeClass* klass, bool, Object* owner)
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    if (MonoManager* manager = GetMonoManager())
    {
        if (MonoScriptCache* found = manager->FindScriptCache(ComputeScriptCacheKey(klass)))
            return found;
    }
    return BuildScriptCache(klass, owner);
}

MonoScriptCache* AcquireScriptCache(RuntimeClass* klass, bool editor, Object* owner)
{
    // Held over both steps, so that another thread's Release cannot free a found record before it
    // is counted. The calls below take the same lock again on this thread, so it has to allow
    // recursive locking.
    Mutex::AutoLock lock(GetScriptManagerLock());
    MonoScriptCache* record = GetOrCreateScriptCache(klass, editor, owner);
    record->Retain();
    return record;
}

// Unlike the slot table, this checks no signature: the caller has to look at the parameters of the
// method it gets. The list is read and extended without a lock.
MonoScriptCache::MethodRecord* MonoScriptCache::FindNamedMethod(const char* name)
{
    for (const NamedMethod& entry : namedMethods)
    {
        if (std::strcmp(entry.name.c_str(), name) == 0)
            return entry.method;
    }
    MethodRecord* method = FindMethodInClassHierarchy(klass, name, kFindMethodInstanceOnly);
    // Once 64 names are stored, a further name is searched for again on each call, which bounds
    // both the memory and the scan above.
    if (namedMethods.size() < kMaxNamedMethods)
        namedMethods.push_back(NamedMethod{core::string(name), method});
    return method;
}

// The count starts at 1 for the creation reference, so the first holder brings it to 2. Without a
// manager the record is still counted, but not entered in a map.
void MonoScriptCache::Retain()
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    refCount.fetch_add(1, std::memory_order_seq_cst);
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScriptCache(this);
}

void MonoScriptCache::Release()
{
    // The decrement and the decision about the map's reference are one step under the lock: two
    // threads dropping the last two holders must not both see the record as still held.
    Mutex::AutoLock lock(GetScriptManagerLock());
    // Reaches 0 here when a record is released that had just its creation reference. In the usual
    // case one holder means a count of 2, which drops to 1 and goes on below; with two holders, 3
    // drops to 2 and the record stays.
    if (refCount.fetch_sub(1, std::memory_order_seq_cst) - 1 == 0)
    {
        // The record is gone after this call, so no member may be touched. The lock can still be
        // released on return because it belongs to the script manager and not to the record.
        DestroyScriptCache(this);
        return;
    }
    if (refCount.load(std::memory_order_seq_cst) > 1)
        return;
    // Only the creation reference is left: the map's when the record is stored there, else one
    // nobody holds (no manager, or another record under the same key), and the record goes.
    if (registeredIn != nullptr)
        registeredIn->UnregisterScriptCache(this);
    refCount.fetch_sub(1, std::memory_order_seq_cst);
    DestroyScriptCache(this);
}

void DropUnheldScriptCache(MonoScriptCache* record)
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    // A count of 1 is the map's own reference. With a count of 3 there are two holders, and the
    // record is left for their Release. The map entry is not removed here, so the caller must not
    // use it afterwards.
    if (record->refCount.load(std::memory_order_seq_cst) == 1)
    {
        record->refCount.store(0, std::memory_order_seq_cst);
        DestroyScriptCache(record);
    }
}

core::string ScriptTypeErrorMessage(int32_t scriptType, const char* className)
{
    const char* format = nullptr;
    switch (scriptType)
    {
    case kScriptTypeNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
    case kScriptTypeClassNotInheritingFromMonoBehaviour:
        format = "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        break;
    case kScriptTypeClassDoesNotExist: format = "The class named '%s' does not exist!"; break;
    case kScriptTypeClassIsAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
    case kScriptTypeClassIsInterface: format = "The class named '%s' is an interface. The script can't be an interface!"; break;
    case kScriptTypeClassIsGeneric:
        format = "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        break;
    // Returned directly because this text has no place for a class name.
    case kScriptTypeScriptMissing: return core::string("The referenced script on this Behaviour is missing!");
    default: return core::string();
    }
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    // The first call only measures, the second writes. For "The class named 'Foo' does not exist!"
    // the length is 37, and the second call is given 38 to cover the terminator, which lands on
    // the string's own.
    const int length = std::snprintf(nullptr, 0, format, name);
    std::string text(size_t(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, name);
    return core::string(text.c_str());
}

bool IsValidScriptType(int32_t scriptType)
{
    return scriptType >= 0 && scriptType <= 2;
}

// Replaces whatever the slot held, and an index out of range is ignored. The name is kept as a
// pointer, so it must stay valid, as a string literal does. A null check selects the common rules
// of CheckFixedSlot. Records built earlier keep their tables.
void RegisterScriptMethodSlot(int32_t slot, ScriptMethodCheck check, const char* name)
{
    if (slot < 0 || slot >= kScriptFixedSlotCount)
        return;
    Mutex::AutoLock lock(SlotTableLock());
    s_Slots[slot] = {name, check};
}

void SetRPCRegistrationHook(void (*hook)(const char*))
{
    s_RPCRegistrationHook = hook;
}

// expected must hold count entries. The first mismatch ends the check with one logged message.
bool CheckMethodParameters(MethodRecord* method, RuntimeClass* klass, RuntimeClass* const* expected, int count, Object* owner)
{
    const std::string className = ClassNameOrEmpty(klass);
    const char* methodName = ScriptingMethodGetName(method);
    // Long names are cut to fit. The header takes at most 1023 characters, so the 1400 of the full
    // text still leave room for the explanation after it.
    char header[1024];
    if (ScriptingMethodGetParameterCount(method) != count)
    {
        std::snprintf(header, sizeof(header), "Script error (%s): %s.\n", className.c_str(), methodName);
        char text[1400];
        std::snprintf(text, sizeof(text), "%sThe function must have exactly %i parameters.\n%s", header, count,
                      "The function will be ignored.");
        LogScriptError(text, kLineCountMismatch, owner);
        return false;
    }
    RuntimeClass* systemObject = CoreClass("System", "Object");
    for (int i = 0; i < count; ++i)
    {
        RuntimeClass* declared = ParameterClass(method, i);
        // The declared class may be wider than the expected one but not narrower: where
        // RenderTexture is expected, System.Object passes and a class derived from RenderTexture
        // fails. An unresolved class counts as a mismatch.
        if (declared != nullptr && (declared == systemObject || ScriptingClassIsSubclassOf(expected[i], declared)))
            continue;
        std::snprintf(header, sizeof(header), "Script error(%s): %s.\n", className.c_str(), methodName);
        std::string text = header;
        text += "The function parameters have to be of type: ";
        // Lists the whole expected signature, not just the parameter that failed; for
        // OnRenderImage it reads "RenderTexture and RenderTexture."
        for (int k = 0; k < count; ++k)
        {
            text += ClassNameOrEmpty(expected[k]);
            text += k + 1 < count ? " and " : ".";
        }
        text += "\nThe function will be ignored.";
        LogScriptError(text, kLineParameterType, owner);
        return false;
    }
    return true;
}

// This and the two forms below gather the classes, in parameter order, into a local array for the
// general check, which uses it only during the call.
bool CheckMethodParameters(MethodRecord* method, RuntimeClass* klass, RuntimeClass* a, RuntimeClass* b, Object* owner)
{
    RuntimeClass* expected[] = {a, b};
    return CheckMethodParameters(method, klass, expected, 2, owner);
}

bool CheckMethodParameters(MethodRecord* method, RuntimeClass* klass, RuntimeClass* a, RuntimeClass* b, RuntimeClass* c,
                           Object* owner)
{
    RuntimeClass* expected[] = {a, b, c};
    return CheckMethodParameters(method, klass, expected, 3, owner);
}

bool CheckMethodParameters(MethodRecord* method, RuntimeClass* klass, RuntimeClass* a, RuntimeClass* b, RuntimeClass* c,
                           RuntimeClass* d, Object* owner)
{
    RuntimeClass* expected[] = {a, b, c, d};
    return CheckMethodParameters(method, klass, expected, 4, owner);
}
