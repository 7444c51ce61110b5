#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.ScriptableObject: a data asset whose class is a script class. Its native object is a
// script component without a game object. Instances come from CreateInstance; one made with a
// plain constructor still gets its native object, with a warning. Main thread, like every script.
namespace MirelEngine
{

class ScriptableObject : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ScriptableObject, Object, "MirelEngine", "ScriptableObject")
    // Asks the engine for the native object of this instance, whose messages (Awake and the rest)
    // wait until the derived classes are constructed too; the engine's own instances arrive
    // already bound and are left alone.
    ScriptableObject() { s_CreateScriptableObject(this); }

    // A new instance of the script class of that name, or null with an error line.
    static Ref<ScriptableObject> CreateInstance(Ref<System::String> className)
    {
        return Ref<ScriptableObject>::FromObject(s_CreateInstance(className.Get()));
    }
    // A new instance of the type, or null when it has no script class.
    static Ref<ScriptableObject> ScriptableObjectCreateInstanceFromType(Ref<System::Type> type)
    {
        return Ref<ScriptableObject>::FromObject(s_CreateInstanceFromType(type.GetObject()));
    }
    template <class T>
    static Ref<T> CreateInstance()
    {
        return TypedResults::CastTo<T>(ScriptableObjectCreateInstanceFromType(Mirel::ScriptRuntime::TypeOf<T>()));
    }

    MIREL_BOUND_MEMBER(s_CreateScriptableObject, void(System::Object*),
                       "MirelEngine.ScriptableObject::Internal_CreateScriptableObject(MirelEngine.ScriptableObject)");
    MIREL_BOUND_MEMBER(s_CreateInstance, System::Object*(System::String*),
                       "MirelEngine.ScriptableObject::CreateInstance(System.String)");
    MIREL_BOUND_MEMBER(s_CreateInstanceFromType, System::Object*(System::Object*),
                       "MirelEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
};

} // namespace MirelEngine
