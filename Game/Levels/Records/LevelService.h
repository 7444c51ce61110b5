#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

// The level service: the current level and its check. A level passes when it has no record of
// the checked kind, and otherwise by that record's flag. An injectable service; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelService : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelService, Tarnwell::InjectableBehaviour, "Game", "LevelService")
    LevelService() : InjectableBehaviour() {}

    using CheckRecords = System::Collections::Generic::Dictionary<Ref<System::String>, bool>;

    MIREL_FIELD(Ref<System::String>, currentLevel);
    // The checked kind's record of each level that has one: its flag.
    MIREL_FIELD(Ref<CheckRecords>, checkRecords);

    Ref<System::String> get_CurrentLevel() const { return currentLevel; }
    bool CurrentLevelPassesCheck()
    {
        bool flag = true;
        if (currentLevel.IsNull() || checkRecords.IsNull() || !checkRecords->TryGetValue(currentLevel, flag))
            return true;
        return flag;
    }
    MIREL_METHOD(get_CurrentLevel)
    MIREL_METHOD(CurrentLevelPassesCheck)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
