/*
 * Answers the object model's questions about scripts by forwarding each to the script manager, the
 * scripting runtime, a script asset or a script component. Classes travel through the interface as
 * ScriptingClassPtr and are turned into RuntimeClass by AsClass where the runtime needs them. The
 * methods keep no state of their own, so they need no particular order of calls. Where a lookup
 * can come up empty, the result is null or false and nothing is logged here.
 */
#include "Runtime/Mono/ScriptComponents/MonoScriptComponentSupport.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
RuntimeClass* AsClass(ScriptingClassPtr klass)
{
    // A bare cast without any check: null stays null, so callers that can meet null have to test
    // for it themselves.
    return static_cast<RuntimeClass*>(klass);
}
} // namespace

ScriptingClassPtr MonoScriptComponentSupport::FindScriptClassByName(const char* name)
{
    MonoManager* manager = GetMonoManager();
    // Null comes back in three cases the caller can't tell apart: there is no manager, no script
    // has that name, or the script has no class.
    MonoScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    return script != nullptr ? script->GetClass() : nullptr;
}

const char* MonoScriptComponentSupport::GetScriptClassName(ScriptingClassPtr klass)
{
    return ScriptingClassGetName(AsClass(klass));
}

const char* MonoScriptComponentSupport::GetScriptClassNamespace(ScriptingClassPtr klass)
{
    return ScriptingClassGetNamespace(AsClass(klass));
}

bool MonoScriptComponentSupport::IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // Both null tests come first, so the runtime is asked only about two real classes; a null on
    // either side means false.
    return klass != nullptr && base != nullptr && ScriptingClassIsSubclassOf(AsClass(klass), AsClass(base));
}

ScriptingClassPtr MonoScriptComponentSupport::GetNativeScriptingClass(ClassID classID)
{
    return GetScriptingClassForClassID(classID);
}

Object* MonoScriptComponentSupport::FindScriptObject(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->FindScriptForClass(AsClass(klass)) : nullptr;
}

// Zero means the script can be used as a behaviour. A negative script type is handed back
// unchanged as its own error code, while any other type, such as a scriptable object's, becomes
// the "not inheriting" code. The cast is unchecked, so the object must really be a MonoScript.
int MonoScriptComponentSupport::CheckScriptValidity(Object& script)
{
    const int32_t type = static_cast<MonoScript&>(script).GetScriptType();
    if (type == kScriptTypeMonoBehaviourDerived)
        return 0;
    // A scriptable object is a valid script but not a behaviour.
    return type < 0 ? type : kScriptTypeClassNotInheritingFromMonoBehaviour;
}

bool MonoScriptComponentSupport::IsEditorScript(Object& script)
{
    return static_cast<MonoScript&>(script).IsEditorScript();
}

ScriptingClassPtr MonoScriptComponentSupport::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    ScriptingInvocation invocation(
        GetCommonScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion);
    // The managed helper works on type objects, so the class is wrapped on the way in and its
    // answer unwrapped on the way out.
    invocation.arguments.AddObject(ScriptingClassGetTypeObject(AsClass(klass)));
    ManagedObject* type = invocation.Invoke();
    return type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
}

// Appends to the result without clearing it. A null type is kept as a null entry, so three types
// with an empty middle one add three entries and positions still match; a null array adds none.
void MonoScriptComponentSupport::GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result)
{
    ScriptingArray* types = GetRequiredComponentsOfScriptClass(AsClass(klass));
    const int32_t count = types != nullptr ? GetScriptingArrayLength(types) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedObject* type = ScriptingArrayGetObject(types, i);
        result.push_back(type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr);
    }
}

ScriptingClassPtr MonoScriptComponentSupport::GetScriptClassOfComponent(const Component& behaviour)
{
    return static_cast<const MonoBehaviour&>(behaviour).GetClass();
}

void MonoScriptComponentSupport::SetComponentScript(Component& behaviour, Object* script, ScriptingClassPtr klass)
{
    MonoBehaviour& component = static_cast<MonoBehaviour&>(behaviour);
    // A script asset takes precedence and is passed on by instance id; klass is then ignored. Only
    // without an asset is the component bound straight to the class.
    if (script != nullptr)
        component.SetScript(script->GetInstanceID());
    else
        component.SetScriptClass(AsClass(klass));
}

bool MonoScriptComponentSupport::HasDestructionBegun(const Component& behaviour)
{
    return static_cast<const MonoBehaviour&>(behaviour).IsDestroying();
}

void MonoScriptComponentSupport::WillDestroyGameObject(GameObject&)
{
    // Script components learn of their destruction one by one through WillDestroyComponent.
}
