#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

// What the object model asks of the scripting layer about script classes and script components.

class Component;
class GameObject;

// A managed class as the object model passes it around; only the scripting layer looks inside.
using ScriptingClassPtr = void*;

// What adding, finding and destroying components asks of the scripting layer: script classes and
// their script objects, the script-side attributes that govern script components, and the state of
// a script component. The scripting layer installs its implementation at start-up; until then
// (and in a player without scripts) no name resolves to a script class, and script components
// are handled as plain components. Main thread.
class IScriptComponentSupport
{
public:
    virtual ~IScriptComponentSupport() = default;

    // The loaded script class of that name, or null.
    virtual ScriptingClassPtr FindScriptClassByName(const char* name) = 0;
    virtual const char* GetScriptClassName(ScriptingClassPtr klass) = 0;
    virtual const char* GetScriptClassNamespace(ScriptingClassPtr klass) = 0;
    // True when klass is base or derives from it.
    virtual bool IsSameOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr base) = 0;
    // The script-side class of a native class, or null.
    virtual ScriptingClassPtr GetNativeScriptingClass(ClassID classID) = 0;

    // The script object of a script class, or null when it has none.
    virtual Object* FindScriptObject(ScriptingClassPtr klass) = 0;
    // 0 valid; -1 not compiled yet, -3 file name mismatch, -4 abstract, -5 interface, -6 generic;
    // any other value: not a behaviour.
    virtual int CheckScriptValidity(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;

    // The type that the class's attributes allow only once per game object, or null.
    virtual ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) = 0;
    // The types the class's attributes require on the same game object, in order.
    virtual void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& result) = 0;

    // The script class of a script component, or null when it has none.
    virtual ScriptingClassPtr GetScriptClassOfComponent(const Component& behaviour) = 0;
    // Gives a new script component its script: the script object when one is given, else the class.
    virtual void SetComponentScript(Component& behaviour, Object* script, ScriptingClassPtr klass) = 0;
    // True once the component's WillDestroyComponent has run.
    virtual bool HasDestructionBegun(const Component& behaviour) = 0;
    // Runs for each game object of a hierarchy being destroyed, before it is marked.
    virtual void WillDestroyGameObject(GameObject& gameObject) = 0;
};

// Null until the scripting layer installs one.
IScriptComponentSupport* GetScriptComponentSupport();
void SetScriptComponentSupport(IScriptComponentSupport* support);
