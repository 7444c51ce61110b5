#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cstdint>

// A member path on an object, resolved by reflection: field and property names separated by full
// stops, list positions in square brackets ("wheels[1].grip"). Reading walks the members; writing
// sets the last one and writes each changed value back through the members above it, so a change
// inside a value type (a vector's component) reaches its owner. A path that fails to parse has no
// steps; a name that is not found leaves its step without a member. Main thread.
namespace Game::Published
{
using Mirel::ScriptRuntime::Ref;

// Stands in for a game object where a path names its own active flag.
class ActiveStateProxy final : public System::Object
{
    MIREL_CLASS(ActiveStateProxy, System::Object, "Game.Published", "ActiveStateProxy")
    MIREL_FIELD(Ref<MirelEngine::GameObject>, gameObject);

    bool get_isActive() { return gameObject->get_activeSelf(); }
    void set_isActive(bool value) { gameObject->SetActive(value); }
    MIREL_PROPERTY(isActive)
};

class MemberPathStep final : public System::Object
{
    MIREL_CLASS(MemberPathStep, System::Object, "Game.Published", "MemberPathStep")
    // A field or property; none when the name was not found.
    MIREL_FIELD(Ref<System::Reflection::MemberInfo>, member);
    MIREL_FIELD(int32_t, index) = -1;
    // The object the member was last read from.
    MIREL_FIELD(Ref<System::Object>, parent);
    MIREL_FIELD(Ref<System::Type>, valueType);
};

class MemberPath final : public System::Object
{
    MIREL_CLASS(MemberPath, System::Object, "Game.Published", "MemberPath")
    using StepArray = Mirel::ScriptRuntime::ManagedArray<Ref<MemberPathStep>>;
    // What editor-style paths put in front of a list position ("items.Array.data[2]").
    static constexpr const char* kListInfix = ".Array.data";
    static constexpr const char* kStoredPrefix = "m_";
    // The game object's stored active flag, which the proxy stands in for.
    static constexpr const char* kActiveName = "m_IsActive";

    MIREL_FIELD(Ref<System::Object>, root);
    MIREL_FIELD(Ref<System::String>, text);
    // None when the path failed to resolve.
    MIREL_FIELD(Ref<StepArray>, steps);

    // Parses the path on the root; a parse error is logged with its stack and leaves no steps.
    static Ref<MemberPath> Build(Ref<System::Object> root, Ref<System::String> path);
    bool IsResolved() { return !steps.IsNull(); }
    Ref<System::Object> Read();
    // IndexOutOfRangeException for a path without steps.
    void Write(Ref<System::Object> value);
    MIREL_METHOD(Build)
    MIREL_METHOD(IsResolved)
    MIREL_METHOD(Read)
    MIREL_METHOD(Write)

    // The look-up of one step's member: its special names, then the property (ignoring case,
    // also without the stored prefix), then any member whose name matches in upper case. `owner`
    // may become a proxy. No error leaves it.
    static Ref<System::Reflection::MemberInfo> FindMember(Ref<System::Object>& owner, const Ref<System::String>& name);
    static Ref<System::Object> ReadValue(const Ref<System::Object>& owner,
                                         const Ref<System::Reflection::MemberInfo>& member, int32_t index);
    static void WriteValue(const Ref<System::Object>& owner, const Ref<System::Reflection::MemberInfo>& member,
                           const Ref<System::Object>& value, int32_t index);
};

} // namespace Game::Published
