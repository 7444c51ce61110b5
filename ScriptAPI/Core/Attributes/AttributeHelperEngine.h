#pragma once

#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"

// MirelEngine.AttributeHelperEngine: the engine's questions about the component rules a script
// class declares, found by the native side by class and member name. Each walks the
// class chain from the class itself up to, not including, MonoBehaviour, and reads the attributes
// each class declares itself. A null class gives false, null and null. Main thread, while the
// engine adds or checks components.
namespace MirelEngine
{

class AttributeHelperEngine final : public System::Object
{
    MIREL_CLASS(AttributeHelperEngine, System::Object, "MirelEngine", "AttributeHelperEngine")

    using TypeArray = System::TypeArrayOf<System::Type>;

    // Whether any class of the chain carries EditModeScriptAttribute.
    static bool CheckIsEditorScript(Ref<System::Type> type);
    // The class of the chain nearest to MonoBehaviour that carries SingleComponentAttribute, or null.
    static Ref<System::Type> GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type);
    // The required types, or null when no class of the chain requires any. A class derived directly
    // from MonoBehaviour with a single declaration gets exactly its three types, nulls included;
    // every other case only the non-null ones, nearest class first, declarations in order.
    static Ref<TypeArray> GetRequiredComponents(Ref<System::Type> klass);

    MIREL_METHOD(CheckIsEditorScript)
    MIREL_METHOD(GetParentTypeDisallowingMultipleInclusion)
    MIREL_METHOD(GetRequiredComponents)

    // One-element arrays of each attribute class, made on the class's first use; the members above
    // do not depend on them.
    using SingleComponentArray = System::TypeArrayOf<SingleComponentAttribute>;
    using EditModeScriptArray = System::TypeArrayOf<EditModeScriptAttribute>;
    using RequiredComponentsArray = System::TypeArrayOf<RequiredComponentsAttribute>;
    MIREL_STATIC_FIELD_F(Ref<SingleComponentArray>, s_SingleComponentArray, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<EditModeScriptArray>, s_EditModeScriptArray, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<RequiredComponentsArray>, s_RequiredComponentsArray, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static void EnsureStaticArrays();
};

} // namespace MirelEngine
