#pragma once

#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/ParticleSystem.h"
#include "ScriptAPI/Physics/Collider.h"

// The level's one-off effects: a particle burst prefab that reports how many particles it shows
// the frame after it was placed, the splash where a body falls into the water and the debris where
// a bridge link breaks. Each places its burst prefab where it happens; the burst removes itself
// once its particles are gone. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// On a burst prefab, above its particle system: in the frame after it was placed (its second
// update; the system emits its burst in the particle step of the first) it logs one line
// "ParticleBurst: <object name> <count> particles", so that a run's log shows what the player saw.
class ParticleBurst : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ParticleBurst, MirelEngine::MonoBehaviour, "Game", "ParticleBurst")

    static constexpr const char* kLinePrefix = "ParticleBurst: ";

    MIREL_FIELD_F(int32_t, updates, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    void Update();
    MIREL_METHOD(Update)
    // The live particles of the first system at or below it, 0 without one.
    int32_t CountParticles();
};

// On the water: a body that enters its trigger volume raises a splash at the surface where it went
// in, once per falling object (a vehicle's body and wheels splash once), with the splash sound.
class WaterSplash : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WaterSplash, Tarnwell::InjectableBehaviour, "Game", "WaterSplash")
    WaterSplash();

    static constexpr const char* kSplashSound = "WaterSplash";

    using ObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_SplashPrefab);
    // The world height of the water's surface.
    MIREL_FIELD(float, m_SurfaceHeight) = 0.0f;
    MIREL_FIELD(Ref<GameSoundTrigger>, m_SoundTrigger);
    // The root objects that have splashed already.
    MIREL_FIELD_F(Ref<ObjectList>, m_Splashed, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnTriggerEnter(Ref<MirelEngine::Collider> other);
    MIREL_METHOD(OnTriggerEnter)
};

// Beside the building controller's users: every link that breaks throws its debris burst at the
// link's middle (the link itself plays the break sound).
class LinkBreakDebris : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LinkBreakDebris, Tarnwell::InjectableBehaviour, "Game", "LinkBreakDebris")
    LinkBreakDebris();

    MIREL_FIELD(Ref<MirelEngine::GameObject>, m_DebrisPrefab);
    MIREL_FIELD(Ref<BuildingController>, m_Bridge);
    MIREL_FIELD_F(Ref<LinkBrokenHandler>, m_OnLinkBroken, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDisableEx)
    void SubscribeToBreaks();
    void OnLinkBroken(Ref<BridgeLink> link);
    MIREL_METHOD(SubscribeToBreaks)
    MIREL_METHOD(OnLinkBroken)
};

} // namespace Game
