/*
 * Turns a managed type into a native component in two ways: classes deriving from the script base
 * class share one class id and pass their own class along, while other classes are mapped from
 * their name to an engine class id. Both ways end in AddComponent, whose error text is logged when
 * it returns null.
 */
#include "Runtime/Mono/ScriptComponents/AddComponentByType.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"

#include <cstdio>

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr uint32_t kWarningMode = 512;
constexpr uint32_t kLogMode = 4;
} // namespace

ManagedObject* AddComponentByType(GameObject& gameObject, ManagedObject* type)
{
    RuntimeClass* klass = ScriptingClassFromTypeObject(type);
    if (klass == nullptr)
    {
        LogMessage("AddComponent asking for invalid type", 0, "", 0, kWarningMode, 0, 0, 0);
        return nullptr;
    }

    // Taken before AddComponent runs, so that the failure path can ask whether the object still
    // exists without touching the reference.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    core::string error;
    Component* component = nullptr;
    RuntimeClass* monoBehaviour = GetCommonScriptingClasses().monoBehaviour;
    if (monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour))
    {
        MonoManager* manager = GetMonoManager();
        if (manager != nullptr && manager->FindScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
        component = AddComponent(gameObject, kMonoBehaviourClassID, klass, &error);
    }
    else
    {
        const ClassID classID = ClassNameToId(ScriptingClassGetName(klass));
        if (classID == -1)
        {
            // A longer message is cut to 511 characters plus the terminator.
            char text[512];
            std::snprintf(text, sizeof(text), "AddComponent asking for \"%s\" which is not a Mirel engine type.",
                          ScriptingClassGetName(klass));
            LogMessage(text, 0, "", 0, kWarningMode, 0, 0, 0);
            return nullptr;
        }
        component = AddComponent(gameObject, classID, nullptr, &error);
    }

    if (component != nullptr)
        return ObjectToScriptingObject(component);
    // If the object went away during the failed add, the lookup finds nothing and the message is
    // logged with context 0 instead of a stale id.
    const InstanceID context = FindObjectInInstanceIDMap(gameObjectID) != nullptr ? gameObjectID : 0;
    LogMessage(error.c_str(), 0, "", 0, kLogMode, context, 0, 0);
    return nullptr;
}
