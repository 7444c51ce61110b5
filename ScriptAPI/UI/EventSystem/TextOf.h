#pragma once

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdio>
#include <string>

// Small helpers for the event system's debugging texts. Main thread.
namespace MirelEngine::EventSystems::text_of
{

// The object's name; "Null" for none or a destroyed object.
template <class T>
std::string Name(const Mirel::ScriptRuntime::Ref<T>& object)
{
    Mirel::ScriptRuntime::Ref<Object> engineObject(object.Get());
    if (!EngineObjectIsAlive(engineObject))
        return "Null";
    Mirel::ScriptRuntime::Ref<System::String> name = engineObject->get_name();
    return name.IsNull() ? std::string() : name->ToUTF8();
}

inline std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    return buffer;
}

inline std::string Vector(Vector2 v) { return "(" + Number(v.x) + ", " + Number(v.y) + ")"; }
inline std::string Vector(Vector3 v) { return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")"; }

} // namespace MirelEngine::EventSystems::text_of
