#pragma once

#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Levels/Menu/ItemBinders.h"

// The stars of a menu level item: the level's earned stars and its star count, "earned/count",
// rewritten whenever the item's context gets another level or its level changes. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelStarsText : public LevelTextBase
{
    MIREL_CLASS(LevelStarsText, LevelTextBase, "Game", "LevelStarsText")
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kNoLevelText = "-/-";
    Ref<System::String> GetText(Ref<LevelItemContext> context) override;
    MIREL_METHOD(GetText)
};

} // namespace Game
