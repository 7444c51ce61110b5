#include "Game/GameClassAreas.h"

#include "Game/UI/ViewAnimations.h"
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
}
} // namespace Game
