#pragma once

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// What the wheel and input suites build their vehicles from.
namespace vehicle_test
{
using Mirel::ScriptRuntime::Ref;

template <class T>
Ref<T> AddComponent(const Ref<MirelEngine::GameObject>& object)
{
    return Mirel::ScriptRuntime::RefCast<T>(object->AddComponent(Mirel::ScriptRuntime::TypeOf<T>()));
}

// A body of the mass without the engine's gravity: only the forces a test applies move it.
inline Ref<MirelEngine::Rigidbody> FloatingBody(const Ref<MirelEngine::GameObject>& object, float mass)
{
    Ref<MirelEngine::Rigidbody> body = AddComponent<MirelEngine::Rigidbody>(object);
    body->set_mass(mass);
    body->set_useGravity(false);
    return body;
}

} // namespace vehicle_test
