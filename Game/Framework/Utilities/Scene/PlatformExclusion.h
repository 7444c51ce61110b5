#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Component.h"

// The runtime platforms a prefab must not be brought up on: PlatformExclusion carries a
// PlatformList it makes with itself, so an exclusion added at run time excludes nothing, and the
// framework's start-up spawner asks the list before it makes the prefab's object. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PlatformList final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlatformList, System::Object, "Game", "PlatformList")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    using ValueList = System::Collections::Generic::List<MirelEngine::RuntimePlatform>;

    PlatformList();

    MIREL_FIELD(Ref<ValueList>, values);

    // True when no value is the platform the game runs on; an empty list is active everywhere.
    bool IsActiveOnCurrentPlatform();
    // Appends the value unless it is listed already.
    void Add(MirelEngine::RuntimePlatform value);
    // Removes the value's first occurrence, when there is one.
    void Remove(MirelEngine::RuntimePlatform value);
    MIREL_METHOD(IsActiveOnCurrentPlatform)
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
};

class PlatformExclusion final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlatformExclusion, MirelEngine::MonoBehaviour, "Game", "PlatformExclusion")

    PlatformExclusion();

    MIREL_FIELD(Ref<PlatformList>, platforms);
};

} // namespace Game
