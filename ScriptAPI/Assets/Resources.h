#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.Resources: the assets stored in the player data under path names. Paths compare
// with '\' read as '/' and in lower case; one path may name several assets, tried in the table's
// order. Main thread, like every script.
namespace MirelEngine
{

class Resources : public System::Object
{
    MIREL_CLASS(Resources, System::Object, "MirelEngine", "Resources")

    // The first asset under the path whose class is the type or derives from it, or a game
    // object's first component of the type; null when nothing matches. A null type raises
    // NullReferenceException.
    static Ref<MirelEngine::Object> Load(Ref<System::String> path, Ref<System::Type> systemTypeInstance)
    {
        return Ref<MirelEngine::Object>::FromObject(s_Load(path.Get(), systemTypeInstance.GetObject()));
    }
    // The first asset under the path, of any class.
    static Ref<MirelEngine::Object> ResourcesLoadAnyType(Ref<System::String> path)
    {
        return Load(path, Mirel::ScriptRuntime::TypeOf<MirelEngine::Object>());
    }
    // A new array of every live engine object of the type: assets, hidden objects and inactive
    // scene objects included.
    static Ref<System::Array> FindObjectsOfTypeAll(Ref<System::Type> type)
    {
        return Ref<System::Array>::FromObject(s_FindObjectsOfTypeAll(type.GetObject()));
    }
    template <class T>
    static Ref<System::TypeArrayOf<T>> FindObjectsOfTypeAll()
    {
        return ConvertObjects<T>(FindObjectsOfTypeAll(Mirel::ScriptRuntime::TypeOf<T>()));
    }
    // A new array of T of the same length, element by element (InvalidCastException at the first
    // that is not a T); null for null.
    template <class T>
    static Ref<System::TypeArrayOf<T>> ConvertObjects(Ref<System::Array> rawObjects)
    {
        return TypedResults::ConvertTo<T>(rawObjects);
    }

    MIREL_BOUND_MEMBER(s_Load, System::Object*(System::String*, System::Object*),
                       "MirelEngine.Resources::Load(System.String,System.Type)");
    MIREL_BOUND_MEMBER(s_FindObjectsOfTypeAll, System::Array*(System::Object*),
                       "MirelEngine.Resources::FindObjectsOfTypeAll(System.Type)");
};

} // namespace MirelEngine
