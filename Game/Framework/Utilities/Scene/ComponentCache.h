#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// Remembers an object's rigid body on the object itself, so code that starts from any component
// of a bridge part or vehicle looks the body up once. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class ComponentCache final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ComponentCache, MirelEngine::MonoBehaviour, "Tarnwell", "ComponentCache")

    MIREL_FIELD_F(Ref<MirelEngine::Rigidbody>, cached, Mirel::ScriptRuntime::kFieldPrivate);

    // The rigid body on the component's object, through the object's cache (added on first use);
    // null for a missing component. A cache that holds nothing looks again.
    static Ref<MirelEngine::Rigidbody> Get(Ref<MirelEngine::Component> component);
    MIREL_METHOD(Get)
};

} // namespace Tarnwell
