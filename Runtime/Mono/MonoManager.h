#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

// The script manager's shared tables: the core managed classes, and engine class ids to managed classes.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
struct RuntimeClass;
struct MethodRecord;
} // namespace Mirel::ScriptRuntime

class Mutex;
class MonoScript;
struct MonoScriptCache;

// The managed classes and methods native code reaches without a lookup by name, filled when the
// script manager starts; a field stays null when its class or method is missing.
struct CoreScriptingClasses
{
    using RuntimeClass = Mirel::ScriptRuntime::RuntimeClass;
    using MethodRecord = Mirel::ScriptRuntime::MethodRecord;

    Mirel::ScriptRuntime::AssemblyImage* engineImage = nullptr;
    RuntimeClass* systemEnum = nullptr;
    RuntimeClass* iEnumerator = nullptr;
    RuntimeClass* systemObject = nullptr;
    RuntimeClass* intPtr = nullptr;
    RuntimeClass* uInt16 = nullptr;
    RuntimeClass* uInt32 = nullptr;
    RuntimeClass* int16 = nullptr;
    RuntimeClass* int64 = nullptr;
    RuntimeClass* boolean = nullptr;
    RuntimeClass* multicastDelegate = nullptr;
    RuntimeClass* hashtable = nullptr;
    RuntimeClass* arrayList = nullptr;
    RuntimeClass* dateTime = nullptr;
    RuntimeClass* iDictionary = nullptr;
    RuntimeClass* iList = nullptr;
    RuntimeClass* byte = nullptr;
    RuntimeClass* charClass = nullptr;
    RuntimeClass* int32 = nullptr;
    RuntimeClass* string = nullptr;
    RuntimeClass* floatSingle = nullptr;
    RuntimeClass* floatSingleArray = nullptr;
    RuntimeClass* floatDouble = nullptr;
    MethodRecord* iEnumeratorMoveNext = nullptr;
    MethodRecord* iEnumeratorCurrent = nullptr;
    MethodRecord* iDisposableDispose = nullptr;
};

// The engine's view of the compiled scripts, shared by the script manager classes: the table from
// engine class ids to the managed classes that stand for them, the reverse map, the core class
// cache, the map of script-class records (MonoScriptCache) and the set of registered scripts.
// Not instantiated on its own. The tables are written on the main thread at start and read from
// there; the record map and the script set are also used by the loading thread while it links
// scripts, and are guarded by the script manager's lock (LockScriptManager).
class ScriptingManager : public GlobalGameManager
{
public:
    using Super = GlobalGameManager;
    using RuntimeClass = Mirel::ScriptRuntime::RuntimeClass;

    explicit ScriptingManager(MemoryLabel label);
    ~ScriptingManager() override;

    // Slot 26: refills the class-id table and the class-to-id map.
    virtual void RebuildClassIdTable();
    // Slot 27: a query that answers false.
    virtual bool ScriptingManagerQuery() const { return false; }

    // The class-id table entry; null beyond the table.
    RuntimeClass* GetScriptingClassForClassID(int32_t classID) const;
    // The id paired with the class in the class-to-id map, or -1.
    int32_t ClassIdForScriptingClass(const RuntimeClass* klass) const;

    const CoreScriptingClasses& GetCoreScriptingClasses() const { return m_CoreClasses; }
    // Runs the rebuild list, then looks the core classes up (logging each miss).
    void FillCoreScriptingClasses();

    // The record map; call under the script manager's lock.
    MonoScriptCache* FindScriptCache(uint32_t key) const;
    // Stores the record under its key unless the key holds one; returns the record now stored.
    MonoScriptCache* RegisterScriptCache(MonoScriptCache* record);
    // True when the record is the one stored under its key.
    bool IsRegisteredScriptCache(const MonoScriptCache* record) const;
    // Removes the record's key (the map's reference is the caller's to drop).
    void UnregisterScriptCache(const MonoScriptCache* record);

    // Registered scripts, ascending by instance id; an id is kept once.
    void RegisterScript(const MonoScript& script);
    // The first live script whose stored class name equals the name (case-sensitive, namespace not
    // compared), or null. Dead entries are dropped on the way.
    MonoScript* FindScriptByClassName(const char* className);
    // The first live script linked to the class; null for a null class or when none.
    MonoScript* FindScriptForClass(const RuntimeClass* klass);
    std::vector<InstanceID> GetRegisteredScriptIDs() const;

    // Stores no fields of its own.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

protected:
    std::set<InstanceID> m_Scripts;

private:
    std::vector<RuntimeClass*> m_ClassIdTable;
    std::vector<std::pair<RuntimeClass*, int32_t>> m_ClassToId;
    std::map<uint32_t, MonoScriptCache*> m_ScriptCaches;
    CoreScriptingClasses m_CoreClasses;
};

// The global manager of the compiled scripts (slot 5): the scripts the player uses and the
// script assemblies in load order, as stored with the global managers; started after load, when
// it opens the assemblies, runs the managed unhandled-exception set-up, fills the core class
// cache and the class-id table and installs the log's stack-trace hook. Main thread.
class MonoManager : public ScriptingManager
{
    MIREL_DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, 116)

public:
    using AssemblyImage = Mirel::ScriptRuntime::AssemblyImage;

    explicit MonoManager(MemoryLabel label);
    ~MonoManager() override;

    void InitializeAfterLoad(int awakeMode) override;

    const std::vector<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<core::string>& names) { m_AssemblyNames = names; }

    // The image's index in the image list, or -1; the image at an index (null beyond the list).
    int32_t GetAssemblyIndex(const AssemblyImage* image) const;
    AssemblyImage* GetAssemblyImage(int32_t index) const;
    int32_t GetAssemblyCount() const { return int32_t(m_AssemblyImages.size()); }
    // True when the list names the assembly and its start opened it.
    bool IsAssemblyOpen(const char* fileName) const;

    // The core library first, then every open image in list order; the first hit wins.
    RuntimeClass* FindClassInAssemblies(const char* nameSpace, const char* name) const;

private:
    std::vector<core::string> m_AssemblyNames;
    std::vector<AssemblyImage*> m_AssemblyImages;
    bool m_HookInstalled = false;
};

// The manager in slot 5, or null before the global managers are loaded. From its start until it is
// destroyed the scripting layer's class lookups (FindClassInAssemblies, the class-id table) are
// answered by the manager that started last.
MonoManager* GetMonoManager();


// The one lock of the record map and the script set (recursive).
Mutex& GetScriptManagerLock();

// Starts the script runtime: registers every internal call, hands it the command line and the
// two folders and starts the root domain. False when the runtime cannot start: the data folder is
// not a folder holding the core library "mscorlib.dll", or the root domain does not start.
bool InitializeScriptingRuntime(const char* dataFolder, const char* configFolder, int argc, const char* const* argv);

// Each rebuild function refills a table of managed classes of another subsystem; they run in
// registration order at the start of every fill of the core class cache. The clear list is kept
// only. A 65th registration fails as a full callback array does.
void RegisterCallbackPair(void (*rebuild)(), void (*clear)());

// An assembly of the player is named in the data's "Managed" folder by one small marker file of
// the assembly's file name whose text is kAssemblyMarkerMagic followed by that file name and a line
// break (at most kMaxAssemblyMarkerSize bytes). The assemblies themselves are compiled into the
// player; an assembly whose marker is missing or wrong does not open.
extern const char kAssemblyMarkerMagic[];
constexpr size_t kMaxAssemblyMarkerSize = 512;
std::string MakeAssemblyMarkerText(const char* fileName);
// True when the bytes are the whole marker text naming fileName, a plain file name (no folder
// part, not "." or ".."). The file's content decides alone: HasAssemblyMarker reads the file and
// asks this.
bool IsAssemblyMarker(std::span<const uint8_t> bytes, const char* fileName);
// What folder/fileName holds: a marker naming fileName, nothing, or something else (a damaged
// marker, or not a regular file: read without blocking, so a FIFO is refused at once).
enum class AssemblyMarkerState
{
    kMarker,
    kMissing,
    kDamaged,
};
AssemblyMarkerState ReadAssemblyMarker(const std::string& folder, const char* fileName);
// True when folder/fileName is a marker naming fileName.
bool HasAssemblyMarker(const std::string& folder, const char* fileName);
