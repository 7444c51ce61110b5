#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"

#include <initializer_list>

// Copies bind their scripts through the scripts' assets, which the script manager keeps. The
// control suites run without the manager started; a suite that copies controls (a dropdown's
// list) starts one with the script classes the copies hold linked to their assets, unless one
// runs already, and stops it with those assets.
namespace ui_control_test
{

inline ::Object* StartScriptManagerFor(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> scriptClasses)
{
    if (GetMonoManager() != nullptr)
        return nullptr;
    ::Object* manager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGlobalManager(kManagerMonoManager, manager);
    for (Mirel::ScriptRuntime::RuntimeClass* klass : scriptClasses)
        CreateMonoScriptForClass(klass)->Rebuild(klass);
    return manager;
}

inline void StopScriptManager(::Object*& manager)
{
    if (manager == nullptr)
        return;
    for (InstanceID id : static_cast<MonoManager*>(manager)->GetRegisteredScriptIDs())
        if (::Object* script = FindObjectInInstanceIDMap(id))
            DestroySingleObject(script);
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(manager);
    manager = nullptr;
}

} // namespace ui_control_test
