#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Attributes/AttributeArguments.h"

#include <cstdint>

// The attributes with which script component classes state their rules for the engine (Part
// 8.125), which the engine asks about through AttributeHelperEngine, and the small attribute
// classes of the inspector and the scripting namespace, which nothing in the player reads: their
// constructors only store their arguments. Main thread, like every script.
namespace MirelEngine
{

// The component class needs components of these types (each may be null) on its game object.
class RequiredComponentsAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RequiredComponentsAttribute, System::Attribute, "MirelEngine",
                                    "RequiredComponentsAttribute")
    explicit RequiredComponentsAttribute(Ref<System::Type> requiredComponent)
        : m_Type0(requiredComponent)
    {
    }
    RequiredComponentsAttribute(Ref<System::Type> requiredComponent, Ref<System::Type> requiredComponent2)
        : m_Type0(requiredComponent)
        , m_Type1(requiredComponent2)
    {
    }
    RequiredComponentsAttribute(Ref<System::Type> requiredComponent, Ref<System::Type> requiredComponent2,
                                Ref<System::Type> requiredComponent3)
        : m_Type0(requiredComponent)
        , m_Type1(requiredComponent2)
        , m_Type2(requiredComponent3)
    {
    }

    MIREL_FIELD_F(Ref<System::Type>, m_Type0, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<System::Type>, m_Type1, Mirel::ScriptRuntime::kFieldAssembly);
    MIREL_FIELD_F(Ref<System::Type>, m_Type2, Mirel::ScriptRuntime::kFieldAssembly);
};

// A use of RequiredComponentsAttribute: MIREL_CLASS_ATTRIBUTE(RequiredComponents<Rigidbody>).
template <class... Required>
    requires(sizeof...(Required) >= 1 && sizeof...(Required) <= 3)
class RequiredComponents final : public RequiredComponentsAttribute
{
public:
    RequiredComponents()
        : RequiredComponentsAttribute(Mirel::ScriptRuntime::TypeOf<Required>()...)
    {
    }
};

// At most one component of the class that carries it (or of a class derived from that class) on a
// game object.
class SingleComponentAttribute final : public System::Attribute
{
    MIREL_CLASS(SingleComponentAttribute, System::Attribute, "MirelEngine", "SingleComponentAttribute")
};

// The class's messages also run outside play mode.
class EditModeScriptAttribute final : public System::Attribute
{
    MIREL_CLASS(EditModeScriptAttribute, System::Attribute, "MirelEngine", "EditModeScriptAttribute")
};

// The base of the inspector's property attributes.
class PropertyAttribute : public System::Attribute
{
    MIREL_CLASS(PropertyAttribute, System::Attribute, "MirelEngine", "PropertyAttribute")
};

// The inspector's value range of a number field.
class RangeAttribute : public PropertyAttribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RangeAttribute, PropertyAttribute, "MirelEngine", "RangeAttribute")
    RangeAttribute(float minimum, float maximum)
        : min(minimum)
        , max(maximum)
    {
    }

    MIREL_FIELD(float, min) = 0.0f;
    MIREL_FIELD(float, max) = 0.0f;
};

// A use of RangeAttribute: MIREL_FIELD_F(float, m_Mass, kFieldPublic, Range<0.0f, 10.0f>).
template <AttributeFloat Minimum, AttributeFloat Maximum>
class Range final : public RangeAttribute
{
public:
    Range()
        : RangeAttribute(Minimum.Value(), Maximum.Value())
    {
    }
};

// The inspector's tooltip of a field.
class TooltipAttribute : public PropertyAttribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TooltipAttribute, PropertyAttribute, "MirelEngine", "TooltipAttribute")
    explicit TooltipAttribute(Ref<System::String> text)
        : tooltip(text)
    {
    }

    MIREL_FIELD(Ref<System::String>, tooltip);
};

template <AttributeText Text>
class Tooltip final : public TooltipAttribute
{
public:
    Tooltip()
        : TooltipAttribute(System::String::New(Text.text))
    {
    }
};

// Marks an assembly of editor code.
class AssemblyIsEditorAssembly final : public System::Attribute
{
    MIREL_CLASS(AssemblyIsEditorAssembly, System::Attribute, "MirelEngine", "AssemblyIsEditorAssembly")
};

// Markers of the scripting namespace for code that strippers and native code need kept.
namespace Scripting
{
class PreserveAttribute final : public System::Attribute
{
    MIREL_CLASS(PreserveAttribute, System::Attribute, "MirelEngine.Scripting", "PreserveAttribute")
};
class RequiredByNativeCodeAttribute final : public System::Attribute
{
    MIREL_CLASS(RequiredByNativeCodeAttribute, System::Attribute, "MirelEngine.Scripting", "RequiredByNativeCodeAttribute")
};
class UsedByNativeCodeAttribute final : public System::Attribute
{
    MIREL_CLASS(UsedByNativeCodeAttribute, System::Attribute, "MirelEngine.Scripting", "UsedByNativeCodeAttribute")
};
} // namespace Scripting

} // namespace MirelEngine
