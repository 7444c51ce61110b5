/*
 * Stores a script class by assembly, namespace and class name, and resolves those names to a
 * MonoScriptCache record holding the runtime class. The names come from Transfer when an asset is
 * loaded, or from Init when a script is made for an existing class. They must be in place before
 * RebuildFromStoredNames runs, either in the threaded preparation or in InitializeAfterLoad. The
 * record is held until a rebuild, the cleanup or the destructor releases it.
 */
#include "Runtime/Mono/ScriptComponents/MonoScript.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
constexpr uint32_t kScriptFieldMetaFlags = 16;
constexpr uint32_t kEditorFlagMetaFlags = 1;
// Persistent-manager set-up after PrepareAfterLoadThreaded already linked the script.
constexpr int kAwakeAfterThreadedPrepare = 2;
constexpr int kAwakeFromScriptCreation = 4;
} // namespace

MonoScript::MonoScript(MemoryLabel label) : TextAsset(label) {}

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

// Can be called repeatedly: cleanup and destructor both do so, and the second call finds null. The
// member is cleared before Release, so the script does not point at a record it no longer holds.
void MonoScript::ReleaseScriptCache()
{
    if (m_ScriptCache != nullptr)
    {
        MonoScriptCache* record = m_ScriptCache;
        m_ScriptCache = nullptr;
        record->Release();
    }
}

void MonoScript::CleanupBeforeDestroy()
{
    ReleaseScriptCache();
    Super::CleanupBeforeDestroy();
}

// Only stores the description and registers the script with the manager, if there is one. The
// class is not looked up here, so GetClass keeps its previous answer until a rebuild.
void MonoScript::Init(const core::string& scriptText, const core::string& className, const core::string& nameSpace,
                      const core::string& assemblyName, bool isEditorScript)
{
    SetScriptText(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (MonoManager* manager = GetMonoManager())
        manager->RegisterScript(*this);
}

void MonoScript::Rebuild(RuntimeClass* klass)
{
    // The old record goes first, then the new one is found (or built) and held in one step under
    // the script manager's lock, so no other thread's release can free it in between.
    ReleaseScriptCache();
    // The editor flag goes into the record request, so it must be set before a rebuild.
    m_ScriptCache = AcquireScriptCache(klass, m_IsEditorScript, this);
}

void MonoScript::RebuildFromStoredNames()
{
    Rebuild(FindScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()));
}

void MonoScript::PrepareAfterLoadThreaded()
{
    RebuildFromStoredNames();
}

void MonoScript::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // The mode is tested as a bit. Mode 2 skips the lookup because the loading thread already did
    // it; mode 4 gives 4 & 2 = 0 and looks the class up here.
    if ((awakeMode & kAwakeAfterThreadedPrepare) == 0)
        RebuildFromStoredNames();
}

MonoScript::RuntimeClass* MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

// Namespace "Game" and class "Player" give "Game.Player"; without a namespace the result is
// "Player", with no leading dot.
core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string name = m_Namespace;
    name += ".";
    name += m_ClassName;
    return name;
}

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields are not part of a script's stored form.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    // A remap pass is only concerned with object references, and the fields below are numbers,
    // strings, a hash and a flag. The else matters: after a bare return, the rest would still be
    // compiled for that transfer type.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMetaFlags);
        transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
        transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorFlagMetaFlags);
        if constexpr (TransferFunction::IsConvertingRead())
        {
            // Data of version 1 or older names its assembly through an identifier. This runs after
            // the normal fields so that the derived assembly name replaces whatever was read into
            // m_AssemblyName above.
            if (transfer.IsVersionAtMost(1))
            {
                core::string identifier;
                transfer.Transfer(identifier, "m_AssemblyIdentifier");
                if (identifier == core::string("Mirel Engine Special"))
                {
                    m_AssemblyName = "MirelEngine.dll";
                    m_Namespace = "MirelEngine";
                }
                else if (identifier == core::string("Mirel Editor Special"))
                {
                    m_AssemblyName = "MirelEditor.dll";
                    m_Namespace = "MirelEditor";
                }
                else
                {
                    // The identifier "CSharp" becomes "Assembly - CSharp.dll". Unlike the two
                    // special cases, this one keeps the namespace that was read.
                    m_AssemblyName = "Assembly - ";
                    m_AssemblyName += identifier;
                    m_AssemblyName += ".dll";
                }
            }
        }
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(MonoScript)

MonoScript* CreateMonoScriptForClass(Mirel::ScriptRuntime::RuntimeClass* klass)
{
    Object* object = ProduceObject(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(object);
    // Defaults come before Init so that they cannot overwrite the names it sets.
    script->ResetToDefaults();
    // Our runtime names images with their extension already; appending it again would store
    // "X.dll.dll".
    core::string assembly(ScriptingClassGetAssemblyName(klass));
    // "Game" becomes "Game.dll", while "Game.dll" stays as it is.
    if (GetPathNameExtension(assembly) != core::string("dll"))
        assembly = AppendPathNameExtension(assembly, core::string("dll"));
    script->Init(core::string(), core::string(ScriptingClassGetName(klass)), core::string(ScriptingClassGetNamespace(klass)),
                 assembly, false);
    // The class is found again from the names just stored; klass itself is not passed on. The
    // stored assembly name must therefore be one the lookup accepts.
    script->InitializeAfterLoad(kAwakeFromScriptCreation);
    return script;
}
