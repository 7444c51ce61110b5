#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Small searches and moves in the scene hierarchy. Main thread only.

namespace MirelEngine
{
class Transform;
}

namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

using TransformTest = Mirel::ScriptRuntime::Delegate<bool(Ref<MirelEngine::Transform>)>;

class TransformHelpers final : public System::Object
{
    MIREL_CLASS(TransformHelpers, System::Object, "Tarnwell", "TransformHelpers")

    // Between the names of NamePath; unlike the "/" of hierarchy paths in messages.
    static constexpr const char* kNamePathSeparator = " > ";

    // The first transform under the root that passes the test, depth first, each child before its
    // own children; the root itself is never tested. Children are counted afresh at every step.
    static Ref<MirelEngine::Transform> FindChild(Ref<MirelEngine::Transform> root, Ref<TransformTest> test,
                                                 bool recursive);
    static Ref<MirelEngine::Transform> FindChildByName(Ref<MirelEngine::Transform> root, Ref<System::String> name,
                                                       bool recursive);
    // Moves the transform under the parent keeping its world pose and its local scale, so its
    // world size follows the new parent's scale.
    static void SetParentKeepScale(Ref<MirelEngine::Transform> transform, Ref<MirelEngine::Transform> parent);
    // The names from the root down to the transform, joined by kNamePathSeparator.
    static Ref<System::String> NamePath(Ref<MirelEngine::Transform> transform);
    MIREL_METHOD(FindChild)
    MIREL_METHOD(FindChildByName)
    MIREL_METHOD(SetParentKeepScale)
    MIREL_METHOD(NamePath)
};

} // namespace Tarnwell
