#include "Game/Registration/GameClassAreas.h"

#include "Game/LevelState/ViewProviders.h"
#include "Game/Levels/Views/BoundViews.h"
#include "Game/UI/Fading/ViewAnimations.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameViewClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The view animations: the anchored slide, the directional slide with its direction settings,
    // and the colour fade.
    Mirel::ScriptRuntime::RegisterClass<AnchoredSlideAnimation>(image);
    Mirel::ScriptRuntime::RegisterClass<SlideDirections>(image);
    Mirel::ScriptRuntime::RegisterClass<DirectionalSlideAnimation>(image);
    Mirel::ScriptRuntime::RegisterClass<ColourFadeAnimation>(image);
    // The level flow's item list and flag, and the views bound to them.
    Mirel::ScriptRuntime::RegisterClass<ItemListRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemListProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelFlagProvider>(image);
    Mirel::ScriptRuntime::RegisterClass<ItemCollectionView>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelFlagView>(image);
}
} // namespace Game
