#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Attributes/AttributeArguments.h"

#include <cstdint>

// The script attributes: small attribute classes with which script classes, fields
// and methods carry data for tools and for the engine's native side. The native side only asks
// whether a member carries one (by class, found by name in its table of core script classes) and
// reads no field; script code that reads them back gets the stored arguments unchanged, nulls
// included. Each constructor runs the attribute base constructor, then stores its arguments; no
// argument is checked. Main thread, like every script.
//
//   MIREL_FIELD_F(float, m_Speed, kFieldPrivate, SerializeField);  // a non-public field stored
//   MIREL_CLASS_ATTRIBUTE(SerializePrivateVariables)              // every non-public field stored
namespace MirelEngine
{

// A non-public field that carries it is stored by the script-field serialization.
class SerializeField final : public System::Attribute
{
    MIREL_CLASS(SerializeField, System::Attribute, "MirelEngine", "SerializeField")
};

// Every non-public field of a class that carries it is stored. Obsolete: "Use SerializeField on
// the private variables that you want to be serialized instead".
class SerializePrivateVariables final : public System::Attribute
{
    MIREL_CLASS(SerializePrivateVariables, System::Attribute, "MirelEngine", "SerializePrivateVariables")
};

// On methods only: the legacy networking invokes a remotely called method only when it carries it.
// Obsolete: "NetworkView RPC functions are deprecated. Refer to the new Multiplayer Networking
// system."
class RPC final : public System::Attribute
{
    MIREL_CLASS(RPC, System::Attribute, "MirelEngine", "RPC")
};

// A component class's place in the tools' component menu; nothing in the player reads it.
class ComponentMenuAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ComponentMenuAttribute, System::Attribute, "MirelEngine", "ComponentMenuAttribute")
    explicit ComponentMenuAttribute(Ref<System::String> menuName)
        : m_ComponentMenu(menuName)
    {
    }
    ComponentMenuAttribute(Ref<System::String> menuName, int32_t order)
        : m_ComponentMenu(menuName)
        , m_Ordering(order)
    {
    }

    MIREL_FIELD_F(Ref<System::String>, m_ComponentMenu, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_Ordering, Mirel::ScriptRuntime::kFieldPrivate) = 0;
};

template <AttributeText Path, int32_t Order = 0>
class ComponentMenu final : public ComponentMenuAttribute
{
public:
    ComponentMenu()
        : ComponentMenuAttribute(System::String::New(Path.text), Order)
    {
    }
};

// Extra room in points before a field where the tools show a script's fields; nothing in the player
// reads it.
class GapAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GapAttribute, System::Attribute, "MirelEngine", "GapAttribute")
    static constexpr float kDefaultSize = 8.0f;

    GapAttribute() = default;
    explicit GapAttribute(float gap)
        : size(gap)
    {
    }

    MIREL_FIELD(float, size) = kDefaultSize;
};

// A command of a component's context menu in the tools; nothing in the player reads it.
class ContextCommandAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ContextCommandAttribute, System::Attribute, "MirelEngine", "ContextCommandAttribute")
    explicit ContextCommandAttribute(Ref<System::String> label)
        : m_Label(label)
    {
    }

    MIREL_FIELD_F(Ref<System::String>, m_Label, Mirel::ScriptRuntime::kFieldPrivate);
};

template <AttributeText Label>
class ContextCommand final : public ContextCommandAttribute
{
public:
    ContextCommand()
        : ContextCommandAttribute(System::String::New(Label.text))
    {
    }
};

// The source text of a parameter's default ("Mathf.Infinity"), read back through reflection; the
// members that omit the parameter supply the value themselves.
class ParameterDefaultAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ParameterDefaultAttribute, System::Attribute, "MirelEngine",
                                    "ParameterDefaultAttribute")
    explicit ParameterDefaultAttribute(Ref<System::String> value)
        : m_Value(value)
    {
    }

    Ref<System::Object> get_Value() { return m_Value; }
    MIREL_METHOD(get_Value)

    MIREL_FIELD_F(Ref<System::Object>, m_Value, Mirel::ScriptRuntime::kFieldPrivate);
};

template <AttributeText Value>
class ParameterDefault final : public ParameterDefaultAttribute
{
public:
    ParameterDefault()
        : ParameterDefaultAttribute(System::String::New(Value.text))
    {
    }
};

// Marks a natively implemented member of the script API; nothing reads it.
class InternalCallMarkerAttribute final : public System::Attribute
{
    MIREL_CLASS(InternalCallMarkerAttribute, System::Attribute, "MirelEngine", "InternalCallMarkerAttribute")
};

// Marks a member of the engine's script classes; nothing reads it.
class EngineMemberMarkerAttribute final : public System::Attribute
{
    MIREL_CLASS(EngineMemberMarkerAttribute, System::Attribute, "MirelEngine", "EngineMemberMarkerAttribute")
};

namespace Serialization
{
// An earlier name of a stored field; a field may carry several. Held by name with the classes the
// native side looks up.
class FormerlySerializedAsAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FormerlySerializedAsAttribute, System::Attribute, "MirelEngine.Serialization",
                                    "FormerlySerializedAsAttribute")
    explicit FormerlySerializedAsAttribute(Ref<System::String> oldName)
        : m_oldName(oldName)
    {
    }

    Ref<System::String> get_oldName() { return m_oldName; }
    MIREL_METHOD(get_oldName)

    MIREL_FIELD_F(Ref<System::String>, m_oldName, Mirel::ScriptRuntime::kFieldPrivate);
};

template <AttributeText OldName>
class FormerlySerializedAs final : public FormerlySerializedAsAttribute
{
public:
    FormerlySerializedAs()
        : FormerlySerializedAsAttribute(System::String::New(OldName.text))
    {
    }
};
} // namespace Serialization

} // namespace MirelEngine
