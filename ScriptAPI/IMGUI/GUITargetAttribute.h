#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// MirelEngine.GUITargetAttribute: on a behaviour's OnGUI, the displays whose GUI passes call it, as
// a bit mask (bit d for display d). The native GUI pass asks GetGUITargetAttrValue once per
// behaviour class; an answer of -1, or an exception, means display 0 only. Main thread.
namespace MirelEngine
{

class GUITargetAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GUITargetAttribute, System::Attribute, "MirelEngine", "GUITargetAttribute")
    GUITargetAttribute() {}
    explicit GUITargetAttribute(int32_t mask) : displayMask(mask) {}

    MIREL_FIELD_F(int32_t, displayMask, Mirel::ScriptRuntime::kFieldAssembly) = -1;

    // The mask of the first attribute of exactly this class on the instance method of that name
    // (public or not; the class's own or an inherited one), the overridden methods' attributes
    // after the method's own; -1 without such a method or attribute. A null class raises
    // NullReferenceException.
    static int32_t GetGUITargetAttrValue(Ref<System::Type> klass, Ref<System::String> methodName);
    MIREL_METHOD(GetGUITargetAttrValue)
};

// A use of GUITargetAttribute: MIREL_METHOD_ATTRIBUTES(OnGUI, GUITarget<0, 2>) targets displays 0 and 2.
template <int... Displays>
    requires(sizeof...(Displays) >= 1)
class GUITarget final : public GUITargetAttribute
{
public:
    GUITarget() : GUITargetAttribute(((1 << Displays) | ...)) {}
};

} // namespace MirelEngine
