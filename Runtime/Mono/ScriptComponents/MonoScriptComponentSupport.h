#pragma once

#include "Runtime/BaseClasses/ScriptComponentSupport.h"

// The scripting layer's answers to the object model about script classes, script assets and
// script components (IScriptComponentSupport); the script component class installs one at its
// set-up. Main thread.
class MonoScriptComponentSupport final : public IScriptComponentSupport
{
public:
    ScriptingClassPtr FindScriptClassByName(const char* name) override;
    const char* GetScriptClassName(ScriptingClassPtr klass) override;
    const char* GetScriptClassNamespace(ScriptingClassPtr klass) override;
    bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    ScriptingClassPtr GetNativeScriptingClass(ClassID classID) override;
    Object* FindScriptObject(ScriptingClassPtr klass) override;
    int CheckScriptValidity(Object& script) override;
    bool IsEditorScript(Object& script) override;
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) override;
    void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result) override;
    ScriptingClassPtr GetScriptClassOfComponent(const Component& behaviour) override;
    void SetComponentScript(Component& behaviour, Object* script, ScriptingClassPtr klass) override;
    bool HasDestructionBegun(const Component& behaviour) override;
    void WillDestroyGameObject(GameObject& gameObject) override;
};
