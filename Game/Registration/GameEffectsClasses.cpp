// The game's effects classes: the destruction cost book and the breakable objects, the explosion
// effects, the small visual effects, the camera's image effects and the water, registered in the
// middle of the camera area (GameCameraClasses.cpp), whose compile they would otherwise lengthen.
#include "Game/Registration/GameClassAreas.h"

#include "Game/Bridge/BridgeCostCalculator.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Presentation/Destruction/Breakable.h"
#include "Game/Presentation/Destruction/ExplosionEffects.h"
#include "Game/Presentation/Effects/EffectBursts.h"
#include "Game/Presentation/Effects/ImageEffects.h"
#include "Game/Presentation/Effects/ParticleEffectControl.h"
#include "Game/Presentation/Effects/VisualEffects.h"
#include "Game/Presentation/Effects/Water.h"
#include "Game/UI/Scaling/WorldAnchoredLabel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameEffectsClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The run's destruction cost book, the breakable objects and the level's clean-up helpers.
    Mirel::ScriptRuntime::RegisterClass<BridgeCostCalculator>(image);
    Mirel::ScriptRuntime::RegisterClass<Breakable>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldLabelRoot>(image);
    Mirel::ScriptRuntime::RegisterClass<WorldAnchoredLabel>(image);
    Mirel::ScriptRuntime::RegisterClass<DestructionCostLabels>(image);
    Mirel::ScriptRuntime::RegisterClass<LevelEventDespawner>(image);
    Mirel::ScriptRuntime::RegisterClass<ConditionalSelfDestruct>(image);
    Mirel::ScriptRuntime::RegisterClass<SpawnAndHide>(image);
    // The explosion effects and the animation by distance.
    Mirel::ScriptRuntime::RegisterClass<BridgeBlast>(image);
    Mirel::ScriptRuntime::RegisterClass<VehicleExplosion>(image);
    Mirel::ScriptRuntime::RegisterClass<ObjectExplosion>(image);
    Mirel::ScriptRuntime::RegisterClass<ExplosionChildToggle>(image);
    Mirel::ScriptRuntime::RegisterClass<ProximityAnimation>(image);
    // The small visual effects.
    Mirel::ScriptRuntime::RegisterClass<TextureScroller>(image);
    Mirel::ScriptRuntime::RegisterClass<LightEffect>(image);
    Mirel::ScriptRuntime::RegisterClass<RandomAnimationSpeed>(image);
    Mirel::ScriptRuntime::RegisterClass<RandomAnimatorState>(image);
    Mirel::ScriptRuntime::RegisterClass<PulseMarker>(image);
    Mirel::ScriptRuntime::RegisterClass<MeshVertexColoring>(image);
    Mirel::ScriptRuntime::RegisterClass<ParticleEffectControl>(image);
    // The level's one-off bursts: the splash and the link debris.
    Mirel::ScriptRuntime::RegisterClass<ParticleBurst>(image);
    Mirel::ScriptRuntime::RegisterClass<WaterSplash>(image);
    Mirel::ScriptRuntime::RegisterClass<LinkBreakDebris>(image);
    // The camera image effects.
    Mirel::ScriptRuntime::RegisterClass<ImageEffectBase>(image);
    Mirel::ScriptRuntime::RegisterClass<BlurImageEffect>(image);
    // The water and its reflections.
    Mirel::ScriptRuntime::RegisterClass<WaterBase>(image);
    Mirel::ScriptRuntime::RegisterClass<WaterMirrorCamera>(image);
    Mirel::ScriptRuntime::RegisterClass<WaterTile>(image);
    Mirel::ScriptRuntime::RegisterClass<WaveDisplacementSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<WaterSpecularLight>(image);
    Mirel::ScriptRuntime::RegisterClass<AdjustWaterQuality>(image);
}
} // namespace Game
