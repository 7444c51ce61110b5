#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// What the vehicle registry reads of the level registry: whether it is ready, and the selected
// level's identifier and theme key. The level registry implements it; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ISelectedLevel
{
    MIREL_INTERFACE(ISelectedLevel, "Game", "ISelectedLevel")
    virtual bool get_IsReady() = 0;
    // Null when no level is selected.
    virtual Ref<System::String> get_SelectedLevelId() = 0;
    virtual Ref<System::String> get_SelectedThemeKey() = 0;
    MIREL_METHOD(get_IsReady)
    MIREL_METHOD(get_SelectedLevelId)
    MIREL_METHOD(get_SelectedThemeKey)

protected:
    ~ISelectedLevel() = default;
};

} // namespace Game
