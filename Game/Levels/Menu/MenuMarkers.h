#pragma once

#include "Game/Framework/Values/SettableValues.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/Progress/WorldRecord.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Core/Component.h"

// The menus' markers, found by type (the world list's item root and the level page's root, and the
// menu's settings asset), and three binders whose generic bases do all the work: the selected
// world and level held for a page, and a level context passed on as it is. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class WorldItemMarker final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldItemMarker, MirelEngine::MonoBehaviour, "Game", "WorldItemMarker")
    WorldItemMarker() {}
};

class LevelPageMarker final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelPageMarker, MirelEngine::MonoBehaviour, "Game", "LevelPageMarker")
    LevelPageMarker() {}
};

class MenuSettingsAsset final : public MirelEngine::ScriptableObject
{
    MIREL_CLASS(MenuSettingsAsset, MirelEngine::ScriptableObject, "Game", "MenuSettingsAsset")
};

class SelectedWorldValue final : public Tarnwell::SettableValue<Ref<WorldRecord>>
{
    using ValueBase = Tarnwell::SettableValue<Ref<WorldRecord>>;
    MIREL_CLASS(SelectedWorldValue, ValueBase, "Game", "SelectedWorldValue")
};

class SelectedLevelValue final : public Tarnwell::SettableValue<Ref<LevelRecord>>
{
    using ValueBase = Tarnwell::SettableValue<Ref<LevelRecord>>;
    MIREL_CLASS(SelectedLevelValue, ValueBase, "Game", "SelectedLevelValue")
};

// Its level context's record, unchanged.
class LevelContextValue final : public Tarnwell::SourceValue<Ref<LevelRecord>, Ref<LevelRecord>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<LevelRecord>, Ref<LevelRecord>>;
    MIREL_CLASS(LevelContextValue, SourceBase, "Game", "LevelContextValue")
    Ref<LevelRecord> Convert(Ref<LevelRecord> level) override { return level; }
    MIREL_METHOD(Convert)
};

} // namespace Game
