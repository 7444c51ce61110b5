/*
 * Starts the script runtime from a managed folder, opens the assemblies that marker files in it
 * name, and keeps the tables joining engine class ids, managed classes and scripts.
 * InitializeScriptingRuntime comes first, because it records the folder that
 * MonoManager::InitializeAfterLoad later reads markers from. That start makes the manager the
 * target of the scripting layer's lookups, opens the images, fills the core classes and then
 * builds the class-id tables, with later steps relying on earlier ones. The script set and the
 * record map are also used by the loading thread and share one lock.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/Subsystems/CullingGroupEvents.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/Subsystems/RectTransformScripting.h"
#include "Runtime/Mono/Subsystems/CameraScripting.h"
#include "Runtime/Mono/Subsystems/AudioScripting.h"
#include "Runtime/Mono/Subsystems/CanvasScripting.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirel::ScriptRuntime
{
struct RuntimeDomain;
}

using namespace Mirel::ScriptRuntime;

// Sixteen bytes without the terminator, counting the line break. A const array at namespace scope
// would be private to this translation unit if the header did not declare it extern. After a
// change to this text, markers written with the old one read as kDamaged.
const char kAssemblyMarkerMagic[] = "MirelAssembly 1\n";

namespace
{
// The folder InitializeScriptingRuntime was given; assemblies open from there.
std::string s_ManagedFolder;
// The manager that started last: the global managers are set up before they enter their slots,
// so lookups made while the manager starts go through it.
MonoManager* s_StartedManager = nullptr;

CallbackArray<void (*)()> s_RebuildCallbacks;
CallbackArray<void (*)()> s_ClearCallbacks;

// Searched in this order by FindEngineClass, so a class name present in two of these namespaces
// resolves to the earlier one.
constexpr const char* kEngineNamespaces[] = {"MirelEngine", "MirelEngine.Audio", "MirelEngine.Experimental.Director"};

// The stored script set: "set" holding an "Array" of "PPtr<MonoScript>".
struct StoredScriptSet
{
    // A vector, because a read or a remap writes into the elements and those of a std::set are
    // const. Order and duplicates need no care here: MonoManager::Transfer puts the ids back into
    // a set.
    std::vector<PPtr<MonoScript>> items;
};

// A plain file name: no folder part and not a relative step, so a name from the player data can
// only ever name a file inside the managed folder.
bool IsPlainFileName(const char* name)
{
    // The null test has to come first, since the other tests read through the pointer. Both
    // separators are refused, so "sub/A.dll" and "sub\A.dll" fail alike, although a backslash is
    // an ordinary character in a POSIX file name.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr)
        return false;
    // Only these two exact names are refused. A name such as "..A.dll" passes, because without a
    // separator it is an ordinary file name.
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

RuntimeClass* FindCoreClassLogged(const char* nameSpace, const char* name)
{
    return RequireScriptingClass("mscorlib.dll", nameSpace, name);
}

MethodRecord* FindCoreMethodLogged(const char* nameSpace, const char* className, const char* methodName)
{
    return FindScriptingMethod("mscorlib.dll", nameSpace, className, methodName);
}

// The scripting layer's lookups, answered by the started manager.
RuntimeClass* StartedFindClassInAssemblies(const char* nameSpace, const char* name)
{
    return s_StartedManager->FindClassInAssemblies(nameSpace, name);
}
AssemblyImage* StartedGetAssemblyImage(int index)
{
    return s_StartedManager->GetAssemblyImage(index);
}
RuntimeClass* StartedGetScriptingClassForClassID(ClassID classID)
{
    return s_StartedManager->GetScriptingClassForClassID(classID);
}
int32_t StartedClassIdForScriptingClass(const RuntimeClass* klass)
{
    return s_StartedManager->ClassIdForScriptingClass(klass);
}
// The forwarders above go straight through s_StartedManager, so this table may be installed only
// while that pointer is set. InitializeAfterLoad sets the pointer before installing the table, and
// the destructor removes the table before clearing the pointer.
const ScriptingManagerLookups kStartedManagerLookups = {
    &StartedFindClassInAssemblies,
    &StartedGetAssemblyImage,
    &StartedGetScriptingClassForClassID,
    &StartedClassIdForScriptingClass,
};

void RegisterCommonScriptingClassesOnce()
{
    // Lasts for the whole process, not per manager: if a second manager starts, registering the
    // pair again would run the rebuild twice in each fill and take another of the limited callback
    // entries.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterCallbackPair(&RebuildCommonScriptingClasses, &ReleaseCommonScriptingClasses);
}

RuntimeClass* FindEngineClass(const char* name)
{
    for (const char* nameSpace : kEngineNamespaces)
    {
        // The free lookup, answered by the started manager through kStartedManagerLookups, not the
        // MonoManager member of the same name.
        if (RuntimeClass* klass = FindClassInAssemblies(nameSpace, name))
            return klass;
    }
    return nullptr;
}
} // namespace

template <>
struct SerializeTraits<StoredScriptSet>
{
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kMightContainPPtr = true;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(StoredScriptSet& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data.items, kNoTransferFlags);
    }
};

Mutex& GetScriptManagerLock()
{
    // Constructed on first use and shared by every manager. It must be recursive: the record
    // methods lock it themselves and may be called by code that already holds it.
    static Mutex s_Lock;
    return s_Lock;
}

// --- ScriptingManager ---

ScriptingManager::ScriptingManager(MemoryLabel label) : GlobalGameManager(label) {}

ScriptingManager::~ScriptingManager()
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    std::map<uint32_t, MonoScriptCache*> records;
    // The map is emptied before any record is dropped, so a call back into UnregisterScriptCache
    // during the loop finds nothing to erase and cannot invalidate the iteration.
    records.swap(m_ScriptCaches);
    for (const auto& entry : records)
    {
        // Cleared before the drop, so a record that outlives this manager because something still
        // holds it does not point back to a destroyed object.
        entry.second->registeredIn = nullptr;
        DropUnheldScriptCache(entry.second);
    }
}

ScriptingManager::RuntimeClass* ScriptingManager::GetScriptingClassForClassID(int32_t classID) const
{
    // Null also comes back for an id inside the table when neither its class nor a base of it has
    // a managed class. The fixed ids that RebuildClassIdTable adds, such as 100004, go into the
    // reverse map alone and are not entered here.
    return classID >= 0 && size_t(classID) < m_ClassIdTable.size() ? m_ClassIdTable[size_t(classID)] : nullptr;
}

int32_t ScriptingManager::ClassIdForScriptingClass(const RuntimeClass* klass) const
{
    // The binary search relies on the order RebuildClassIdTable sorted by and must use the same
    // comparison. std::less gives a total order over unrelated pointers, which the plain operator
    // does not promise. Null is never stored, so a null class yields -1.
    const auto it = std::lower_bound(m_ClassToId.begin(), m_ClassToId.end(), klass,
                                     [](const std::pair<RuntimeClass*, int32_t>& entry, const RuntimeClass* key)
                                     { return std::less<const RuntimeClass*>()(entry.first, key); });
    return it != m_ClassToId.end() && it->first == klass ? it->second : -1;
}

void ScriptingManager::FillCoreScriptingClasses()
{
    // Runs before the cache below is reset, so a rebuild function that reads the core classes sees
    // the previous fill, or nulls on the first one.
    s_RebuildCallbacks.Invoke();
    CoreScriptingClasses& c = m_CoreClasses;
    // Resets every field first, so a class that is no longer found ends up null and does not keep
    // its pointer from an earlier fill.
    c = CoreScriptingClasses();
    if (RuntimeClass* engineObject = FindClassInAssemblies("MirelEngine", "Object"))
        c.engineImage = ScriptingClassGetImage(engineObject);
    c.iEnumerator = FindCoreClassLogged("System.Collections", "IEnumerator");
    c.systemObject = FindCoreClassLogged("System", "Object");
    c.string = FindCoreClassLogged("System", "String");
    c.int32 = FindCoreClassLogged("System", "Int32");
    c.floatSingle = FindCoreClassLogged("System", "Single");
    c.floatDouble = FindCoreClassLogged("System", "Double");
    c.byte = FindCoreClassLogged("System", "Byte");
    c.charClass = FindCoreClassLogged("System", "Char");
    c.intPtr = FindCoreClassLogged("System", "IntPtr");
    c.uInt16 = FindCoreClassLogged("System", "UInt16");
    c.uInt32 = FindCoreClassLogged("System", "UInt32");
    c.int16 = FindCoreClassLogged("System", "Int16");
    c.int64 = FindCoreClassLogged("System", "Int64");
    c.boolean = FindCoreClassLogged("System", "Boolean");
    c.multicastDelegate = FindCoreClassLogged("System", "MulticastDelegate");
    c.hashtable = FindCoreClassLogged("System.Collections", "Hashtable");
    c.arrayList = FindCoreClassLogged("System.Collections", "ArrayList");
    c.iList = FindCoreClassLogged("System.Collections", "IList");
    c.iDictionary = FindCoreClassLogged("System.Collections", "IDictionary");
    c.dateTime = FindCoreClassLogged("System", "DateTime");
    c.iEnumeratorMoveNext = FindCoreMethodLogged("System.Collections", "IEnumerator", "MoveNext");
    c.iEnumeratorCurrent = FindCoreMethodLogged("System.Collections", "IEnumerator", "get_Current");
    c.iDisposableDispose = FindCoreMethodLogged("System", "IDisposable", "Dispose");
    c.systemEnum = FindCoreClassLogged("System", "Enum");
    // Derived from the class found above, so it must follow that lookup; without the element class
    // there is no array class to ask for.
    c.floatSingleArray = c.floatSingle != nullptr ? ScriptingArrayClassOf(c.floatSingle, 1) : nullptr;
}

void ScriptingManager::RebuildClassIdTable()
{
    dynamic_array<ClassID> classIDs(kMemTempAlloc);
    FindAllDerivedClasses(0, classIDs, false);
    ClassID largest = -1;
    for (ClassID id : classIDs)
        largest = std::max(largest, id);

    // Indexed directly by id, so it needs one entry more than the largest id: a largest id of 116
    // gives 117 entries. With no classes at all, largest stays -1 and the table still gets one
    // null entry.
    m_ClassIdTable.assign(size_t(largest + 1 > 0 ? largest + 1 : 1), nullptr);
    m_ClassToId.clear();

    RuntimeClass* engineObject = FindClassInAssemblies("MirelEngine", "Object");
    auto candidate = [engineObject](ClassID id) -> RuntimeClass*
    {
        RuntimeClass* klass = FindEngineClass(ClassIdToName(id));
        // The name alone is not enough: a managed class that merely shares an engine class's name
        // but does not derive from MirelEngine.Object is rejected. If that base class is missing,
        // every candidate is rejected and the table stays null.
        if (klass == nullptr || engineObject == nullptr || !ScriptingClassIsSubclassOf(klass, engineObject))
            return nullptr;
        return klass;
    };
    for (ClassID id : classIDs)
    {
        RuntimeClass* own = candidate(id);
        RuntimeClass* entry = own;
        // Climbs the engine's class hierarchy until a base has a managed class, stopping at id 0.
        // If class C has no managed class but its parent B has one, C's entry becomes B's managed
        // class.
        for (ClassID base = id; entry == nullptr && base != 0;)
        {
            base = GetSuperClassId(base);
            if (base != 0)
                entry = candidate(base);
        }
        m_ClassIdTable[size_t(id)] = entry;
        // Only a class's own match enters the reverse map, not an inherited one. In the example
        // above, B's managed class therefore maps back to B's id and never to C's.
        if (own != nullptr)
            m_ClassToId.emplace_back(own, id);
    }

    // Managed classes paired with fixed ids instead of engine class ids. Three come from
    // m_CoreClasses, so FillCoreScriptingClasses has to run before this method or those pairs are
    // null and get left out.
    const std::pair<RuntimeClass*, int32_t> kinds[] = {
        {FindEngineClass("Collision"), 100004},
        {FindEngineClass("Collision2D"), 100007},
        {m_CoreClasses.boolean, 100001},
        {m_CoreClasses.int32, 100000},
        {m_CoreClasses.floatSingle, 100002},
    };
    for (const auto& kind : kinds)
    {
        if (kind.first != nullptr)
            m_ClassToId.push_back(kind);
    }
    // Stability matters for the duplicate removal below: among pairs with the same class, the one
    // added first stays first. Engine class ids were added before the fixed kinds, so they win,
    // and among engine classes the earlier one in classIDs wins.
    std::stable_sort(m_ClassToId.begin(), m_ClassToId.end(),
                     [](const std::pair<RuntimeClass*, int32_t>& a, const std::pair<RuntimeClass*, int32_t>& b)
                     { return std::less<RuntimeClass*>()(a.first, b.first); });
    m_ClassToId.erase(std::unique(m_ClassToId.begin(), m_ClassToId.end(),
                                  [](const std::pair<RuntimeClass*, int32_t>& a,
                                     const std::pair<RuntimeClass*, int32_t>& b) { return a.first == b.first; }),
                      m_ClassToId.end());
    // Comes last, when both tables have their final content.
    NoteScriptingClassIdsChanged();
}

MonoScriptCache* ScriptingManager::FindScriptCache(uint32_t key) const
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    const auto it = m_ScriptCaches.find(key);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

MonoScriptCache* ScriptingManager::RegisterScriptCache(MonoScriptCache* record)
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    // emplace leaves an existing entry alone. If the key is taken, the caller gets the other
    // record back and its own stays unregistered with registeredIn untouched, so the caller must
    // go on with the returned pointer.
    const auto [it, inserted] = m_ScriptCaches.emplace(record->key, record);
    if (inserted)
        record->registeredIn = this;
    return it->second;
}

bool ScriptingManager::IsRegisteredScriptCache(const MonoScriptCache* record) const
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    const auto it = m_ScriptCaches.find(record->key);
    return it != m_ScriptCaches.end() && it->second == record;
}

void ScriptingManager::UnregisterScriptCache(const MonoScriptCache* record)
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    const auto it = m_ScriptCaches.find(record->key);
    // Compares the record and not just the key: a record that lost the race in RegisterScriptCache
    // shares its key with the winner and must not remove it.
    if (it != m_ScriptCaches.end() && it->second == record)
    {
        it->second->registeredIn = nullptr;
        m_ScriptCaches.erase(it);
    }
}

void ScriptingManager::RegisterScript(const MonoScript& script)
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    m_Scripts.insert(script.GetInstanceID());
}

std::vector<InstanceID> ScriptingManager::GetRegisteredScriptIDs() const
{
    Mutex::AutoLock lock(GetScriptManagerLock());
    return std::vector<InstanceID>(m_Scripts.begin(), m_Scripts.end());
}

namespace
{
// Walks the registered scripts in id order. The objects are reached outside the lock: reaching
// one may load it, and loading links scripts, which takes the lock from the loading thread.
template <class Predicate>
MonoScript* FindRegisteredScript(ScriptingManager& manager, std::set<InstanceID>& scripts, Predicate matches)
{
    // Iterates over a copy of the ids, so erasing from the set below, or scripts being registered
    // while an object loads, cannot invalidate the loop. Scripts added meanwhile are not visited.
    for (InstanceID id : manager.GetRegisteredScriptIDs())
    {
        Object* object = DereferenceInstanceID(id);
        MonoScript* script = object != nullptr && IsDerivedFrom(*object, MonoScript::kClassID) ? static_cast<MonoScript*>(object) : nullptr;
        if (script == nullptr)
        {
            // Taken only for the erase. An id is dropped when it yields no object, and also when
            // it yields an object that is not a MonoScript.
            Mutex::AutoLock lock(GetScriptManagerLock());
            scripts.erase(id);
            continue;
        }
        if (matches(*script))
            return script;
    }
    return nullptr;
}
} // namespace

MonoScript* ScriptingManager::FindScriptByClassName(const char* className)
{
    const char* name = className != nullptr ? className : "";
    return FindRegisteredScript(*this, m_Scripts,
                                [name](const MonoScript& script) { return script.GetScriptClassName() == name; });
}

MonoScript* ScriptingManager::FindScriptForClass(const RuntimeClass* klass)
{
    // Without this test a null class would match the first script whose GetClass() returns null.
    if (klass == nullptr)
        return nullptr;
    return FindRegisteredScript(*this, m_Scripts, [klass](const MonoScript& script) { return script.GetClass() == klass; });
}

// --- MonoManager ---

MonoManager::MonoManager(MemoryLabel label) : ScriptingManager(label) {}

MonoManager::~MonoManager()
{
    // If another manager has started since, the lookups belong to that one and must stay in place.
    if (s_StartedManager == this)
    {
        SetScriptingManagerLookups(nullptr);
        s_StartedManager = nullptr;
    }
    // True only when the start ran to its end; a manager that returned early because there was no
    // runtime has no hook or event sender to remove.
    if (m_HookInstalled)
    {
        UninstallScriptingStackTraceHook();
        SetCullingGroupEventSender(nullptr);
    }
}

void MonoManager::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Without a started runtime no managed code can run and there is nothing to open.
    if (!RuntimeApiIsInitialized())
        return;
    // Set before anything below looks up a class: the fills go through the free lookup functions,
    // which reach this manager only by way of this pointer and the table.
    s_StartedManager = this;
    SetScriptingManagerLookups(&kStartedManagerLookups);
    RegisterCommonScriptingClassesOnce();

    // Kept parallel to m_AssemblyNames, with null for each assembly that is not opened. If the
    // second of three names is empty, the third image still sits at index 2, so indices match the
    // stored list.
    m_AssemblyImages.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const char* name = m_AssemblyNames[i].c_str();
        if (name[0] == '\0')
            continue;
        const AssemblyMarkerState marker = ReadAssemblyMarker(s_ManagedFolder, name);
        if (marker == AssemblyMarkerState::kDamaged)
            LogPrintf("The assembly marker '%s/%s' is damaged or not a file; the assembly is not opened.\n",
                      s_ManagedFolder.c_str(), name);
        // A missing marker skips the assembly without a message, while a damaged one has just been
        // logged.
        if (marker != AssemblyMarkerState::kMarker)
            continue;
        m_AssemblyImages[i] = RuntimeApiOpenAssembly(RuntimeApiGetDomain(), name);
    }

    // Needs the images opened above, and runs before the remaining set-up.
    ScriptingInvocation("MirelEngine.dll", "MirelEngine", "UnhandledExceptionHandler", "RegisterUECatcher").Invoke();

    // The order of these two calls is fixed: the class-id table takes its boolean, int and float
    // pairs from the core classes filled here.
    FillCoreScriptingClasses();
    RebuildClassIdTable();
    InstallScriptingStackTraceHook();
    SetCullingGroupEventSender(&SendCullingGroupEventsToScripts);
    m_HookInstalled = true;
}

int32_t MonoManager::GetAssemblyIndex(const AssemblyImage* image) const
{
    for (size_t i = 0; i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] == image)
            return int32_t(i);
    }
    return -1;
}

bool MonoManager::IsAssemblyOpen(const char* fileName) const
{
    // Bounded by both lists, because SetAssemblyNames can change the names after the start while
    // the images stay as they were opened.
    for (size_t i = 0; i < m_AssemblyNames.size() && i < m_AssemblyImages.size(); ++i)
    {
        if (m_AssemblyImages[i] != nullptr && m_AssemblyNames[i] == fileName)
            return true;
    }
    return false;
}

MonoManager::AssemblyImage* MonoManager::GetAssemblyImage(int32_t index) const
{
    return index >= 0 && size_t(index) < m_AssemblyImages.size() ? m_AssemblyImages[size_t(index)] : nullptr;
}

MonoManager::RuntimeClass* MonoManager::FindClassInAssemblies(const char* nameSpace, const char* name) const
{
    if (RuntimeClass* klass = RuntimeApiFindClass(RuntimeApiGetCoreImage(), nameSpace, name))
        return klass;
    for (AssemblyImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (RuntimeClass* klass = RuntimeApiFindClass(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredScriptSet scripts;
    {
        Mutex::AutoLock lock(GetScriptManagerLock());
        // A converting read of a tree without the field keeps the set as it is.
        if constexpr (!TransferFunction::IsReading() || TransferFunction::IsConvertingRead())
        {
            for (InstanceID id : m_Scripts)
                scripts.items.emplace_back(id);
        }
    }
    // Runs with the lock released, on a local list. A write or a remap starts from the current
    // ids, whereas a plain read starts from an empty list.
    transfer.Transfer(scripts, "m_Scripts");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        // Rebuilt from the ids read or remapped, so the set stays ordered by id.
        Mutex::AutoLock lock(GetScriptManagerLock());
        // Replaces the whole set. Stored ids 7, 3, 7 end up as 3 and 7.
        m_Scripts.clear();
        for (const PPtr<MonoScript>& script : scripts.items)
            m_Scripts.insert(script.GetInstanceID());
    }
    // The names hold no object references, so the remap pass has nothing to do with them.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MonoManager)

MonoManager* GetMonoManager()
{
    return static_cast<MonoManager*>(GetGlobalManager(kManagerMonoManager));
}

// --- The runtime ---

bool InitializeScriptingRuntime(const char* dataFolder, const char* configFolder, int argc, const char* const* argv)
{
    // Internal calls, subsystem hooks, command line and directories are all handed over before
    // RuntimeApiInitialize, the last step, starts the root domain.
    RegisterAllInternalCalls();
    InstallRectTransformScripting();
    InstallCameraScripting();
    InstallCanvasScripting();
    InstallAudioScripting();
    RuntimeApiSetCommandLine(argc, argv);
    RuntimeApiSetDirectories(dataFolder, configFolder);
    // Kept for the whole run, as InitializeAfterLoad reads the assembly markers from it. A null
    // folder becomes an empty path, which IsFolder refuses, so the start fails with a message.
    s_ManagedFolder = dataFolder != nullptr ? dataFolder : "";
    // The runtime loads its core library from the data folder; without it there is no runtime.
    // The caller prints the runtime's failure line; this one says what was wrong.
    if (!IsFolder(s_ManagedFolder))
    {
        LogPrintf("The managed folder '%s' is missing or not a folder.\n", s_ManagedFolder.c_str());
        return false;
    }
    switch (ReadAssemblyMarker(s_ManagedFolder, "mscorlib.dll"))
    {
        case AssemblyMarkerState::kMarker: break;
        case AssemblyMarkerState::kMissing:
            LogPrintf("The core library marker '%s/mscorlib.dll' is missing.\n", s_ManagedFolder.c_str());
            return false;
        case AssemblyMarkerState::kDamaged:
            LogPrintf("The core library marker '%s/mscorlib.dll' is damaged or not a file.\n", s_ManagedFolder.c_str());
            return false;
    }
    return RuntimeApiInitialize("QUADREL Root Domain");
}

void RegisterCallbackPair(void (*rebuild)(), void (*clear)())
{
    // Only appends; a function registered after the core classes were filled does not run until
    // the next fill.
    s_RebuildCallbacks.Register(rebuild);
    s_ClearCallbacks.Register(clear);
}

std::string MakeAssemblyMarkerText(const char* fileName)
{
    // For "A.dll" this is the 16-byte magic, 5 bytes of name and a line break, 22 bytes in all.
    return std::string(kAssemblyMarkerMagic) + fileName + "\n";
}

bool IsAssemblyMarker(std::span<const uint8_t> bytes, const char* fileName)
{
    if (!IsPlainFileName(fileName))
        return false;
    const std::string expected = MakeAssemblyMarkerText(fileName);
    // Needs an exact match in length and content, so an extra blank line or a carriage return
    // makes the marker fail. The 512-byte limit leaves room for names of up to 495 bytes. Lengths
    // are compared before memcmp, which would otherwise read past shorter input.
    return expected.size() <= kMaxAssemblyMarkerSize && bytes.size() == expected.size() &&
           std::memcmp(bytes.data(), expected.data(), expected.size()) == 0;
}

AssemblyMarkerState ReadAssemblyMarker(const std::string& folder, const char* fileName)
{
    // An unusable folder or name counts as missing, not damaged, so InitializeAfterLoad skips such
    // an entry without logging it.
    if (folder.empty() || !IsPlainFileName(fileName))
        return AssemblyMarkerState::kMissing;
    const core::string path = AppendPathName(core::string(folder.c_str(), folder.size()), fileName);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only a file that does not exist is kMissing. Any other failure, such as denied permission,
    // is reported as kDamaged so that it shows up in the log.
    if (descriptor < 0)
        return errno == ENOENT ? AssemblyMarkerState::kMissing : AssemblyMarkerState::kDamaged;
    struct stat info;
    // One byte past the largest marker tells a longer file from a marker.
    uint8_t buffer[kMaxAssemblyMarkerSize + 1];
    size_t size = 0;
    // The type is checked on the open descriptor and not on the path, so the answer concerns the
    // very file that is then read.
    bool regular = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    while (regular && size < sizeof(buffer))
    {
        // One read may return less than asked for, so the loop goes on until the end of the file
        // or a full buffer. A 600-byte file stops at 513 bytes, which no valid marker can have.
        const ssize_t got = ::read(descriptor, buffer + size, sizeof(buffer) - size);
        if (got < 0 && errno == EINTR)
            continue;
        // A read error clears the flag, so a partly read file cannot pass as a marker even if the
        // bytes so far would match.
        if (got < 0)
            regular = false;
        if (got <= 0)
            break;
        size += size_t(got);
    }
    ::close(descriptor);
    return regular && IsAssemblyMarker(std::span<const uint8_t>(buffer, size), fileName) ? AssemblyMarkerState::kMarker
                                                                                          : AssemblyMarkerState::kDamaged;
}

bool HasAssemblyMarker(const std::string& folder, const char* fileName)
{
    return ReadAssemblyMarker(folder, fileName) == AssemblyMarkerState::kMarker;
}
