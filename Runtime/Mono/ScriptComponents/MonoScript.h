#pragma once

#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

// The script asset that names one script class, and its link to the class's run-time record.

namespace Mirel::ScriptRuntime
{
struct RuntimeClass;
}
struct MonoScriptCache;

// The asset that names one script class: its assembly, namespace and name, its execution order
// (the sort key of the update lists) and two values that are only stored. Every script component
// refers to one. Linked on load to the shared run-time record of its class (MonoScriptCache).
// Owned by the object system; linked on the loading thread and on the main thread.
class MonoScript : public TextAsset
{
    MIREL_DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)

public:
    using RuntimeClass = Mirel::ScriptRuntime::RuntimeClass;

    explicit MonoScript(MemoryLabel label);
    ~MonoScript() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void PrepareAfterLoadThreaded() override;
    bool TypeFlagQuery() const override { return true; }
    const core::string& GetScriptClassName() const override { return m_ClassName; }

    // Sets the text, the names and the flag, clears the properties hash and registers the script
    // with the script manager.
    void Init(const core::string& scriptText, const core::string& className, const core::string& nameSpace,
              const core::string& assemblyName, bool isEditorScript);
    // Links the script to the record of the class (the shared "ClassNotFound" record for null).
    void Rebuild(RuntimeClass* klass);
    // Finds the class from the stored namespace and name, then Rebuild.
    void RebuildFromStoredNames();

    // The record's class; null without a record.
    RuntimeClass* GetClass() const;
    // The record's script type; -1 without a record.
    int32_t GetScriptType() const;
    // The linked record, or null; valid while the script keeps it.
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    // The class name alone when the namespace is empty, else "namespace.class".
    core::string GetScriptFullClassName() const;
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    bool IsEditorScript() const { return m_IsEditorScript; }

private:
    void ReleaseScriptCache();

    int32_t m_ExecutionOrder = 0;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache = nullptr;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    bool m_IsEditorScript = false;
};

// Makes and registers a script for a class that has none, linked to the class.
MonoScript* CreateMonoScriptForClass(Mirel::ScriptRuntime::RuntimeClass* klass);
