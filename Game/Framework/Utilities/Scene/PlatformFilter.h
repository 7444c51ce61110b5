#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Component.h"

// A prefab's list of the runtime platforms it must not be brought up on. The list lives in a
// settings object the filter makes with itself, so a filter added at run time excludes nothing.
// Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PlatformFilterSettings final : public System::Object
{
    MIREL_CLASS(PlatformFilterSettings, System::Object, "Game", "PlatformFilterSettings")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    using PlatformList = System::Collections::Generic::List<MirelEngine::RuntimePlatform>;

    MIREL_FIELD(Ref<PlatformList>, excludedPlatforms);
};

class PlatformFilter final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlatformFilter, MirelEngine::MonoBehaviour, "Game", "PlatformFilter")

    PlatformFilter();

    MIREL_FIELD(Ref<PlatformFilterSettings>, settings);

    // True when no excluded platform is the one the game runs on.
    bool IsAllowed();
    MIREL_METHOD(IsAllowed)
};

} // namespace Game
