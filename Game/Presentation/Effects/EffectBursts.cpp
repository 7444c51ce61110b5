/*
 * Small one-shot effects around particles, water and breaking links. The water splash remembers
 * the root of each body that has touched it and reacts to a root once. The link debris subscribes
 * only after its dependency coroutine has waited for the building controller, and unsubscribes on
 * disable. The particle burst logs a single line with its live particle count.
 */
#include "Game/Presentation/Effects/EffectBursts.h"

#include "Game/Bridge/Parts/BridgeLink.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Waits for the building controller, then subscribes.
Ref<System::Collections::IEnumerator> LinkBreakDebrisStart(Ref<LinkBreakDebris> debris, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    debris->SubscribeToBreaks();
}
} // namespace

void ParticleBurst::Update()
{
    // The counter moves past 2, so the line is logged once. At the first update a system that has
    // just started may not have emitted anything yet.
    if (++updates != 2)
        return;
    const std::string line = std::string(kLinePrefix) + SR::ToUTF8(get_gameObject()->get_name().Get()) + " " +
                             std::to_string(CountParticles()) + " particles";
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str())));
}

int32_t ParticleBurst::CountParticles()
{
    Ref<ME::ParticleSystem> system = GetComponentInChildren<ME::ParticleSystem>();
    if (!ME::IsAlive(system.Get()))
        return 0;
    const int32_t capacity = system->get_maxParticles();
    if (capacity <= 0)
        return 0;
    // GetParticles fills the array and returns how many are alive. An array of the system's full
    // capacity keeps that count from being cut short.
    return system->GetParticles(
        Ref<ME::ParticleSystem::ParticleArray>(ME::ParticleSystem::ParticleArray::New(capacity)));
}

WaterSplash::WaterSplash() : InjectableBehaviour()
{
    // Created here because OnTriggerEnter uses the list without a null test.
    m_Splashed = ObjectList::New();
}

Ref<Tarnwell::DependencySet> WaterSplash::DeclareDependencies()
{
    return Combine2(Empty(), Inject<GameSoundTrigger>(Ref<WaterSplash>(this), m_SoundTrigger));
}

void WaterSplash::OnTriggerEnter(Ref<ME::Collider> other)
{
    // Only what falls: bodies, not the level's static colliders.
    if (!ME::IsAlive(other.Get()))
        return;
    Ref<ME::Rigidbody> body = other->get_attachedRigidbody();
    if (!ME::IsAlive(body.Get()))
        return;
    // Compared by root, so a vehicle whose body and four wheels each enter the water makes one
    // splash, not five.
    Ref<ME::GameObject> root = body->get_transform()->get_root()->get_gameObject();
    for (int32_t i = 0, count = m_Splashed->Count(); i < count; ++i)
        if ((*m_Splashed)[i].Get() == root.Get())
            return;
    // Recorded before the prefab and sound are checked, so a root counts as splashed even if
    // neither is set.
    m_Splashed->Add(root);
    ME::Vector3 at = body->get_transform()->get_position();
    at.y = m_SurfaceHeight;
    Ref<ME::GameObject> splash;
    if (ME::IsAlive(m_SplashPrefab.Get()))
        splash = SR::RefCast<ME::GameObject>(
            ME::Object::ObjectInstantiateAt(Ref<ME::Object>(m_SplashPrefab.Get()), at, ME::QuaternionIdentity()));
    // Without a splash object the sound plays at this object's own transform.
    if (ME::IsAlive(m_SoundTrigger.Get()))
        m_SoundTrigger->PlayAtTransform(Text(kSplashSound),
                                        ME::IsAlive(splash.Get()) ? splash->get_transform() : get_transform());
}

LinkBreakDebris::LinkBreakDebris() : InjectableBehaviour()
{
    // Bound once, so subscribing and unsubscribing use the same delegate.
    m_OnLinkBroken = LinkBrokenHandler::Bind<&LinkBreakDebris::OnLinkBroken>(Ref<LinkBreakDebris>(this));
}

Ref<Tarnwell::DependencySet> LinkBreakDebris::DeclareDependencies()
{
    Ref<LinkBreakDebris> self(this);
    Ref<Tarnwell::DependencySet> set = Combine2(Empty(), Inject<BuildingController>(self, m_Bridge));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&LinkBreakDebrisStart>(self, set).GetObject());
}

void LinkBreakDebris::SubscribeToBreaks()
{
    if (ME::IsAlive(m_Bridge.Get()))
        m_Bridge->add_LinkBroken(m_OnLinkBroken);
}

void LinkBreakDebris::OnDisableEx()
{
    if (ME::IsAlive(m_Bridge.Get()))
        m_Bridge->remove_LinkBroken(m_OnLinkBroken);
}

void LinkBreakDebris::OnLinkBroken(Ref<BridgeLink> link)
{
    if (!ME::IsAlive(m_DebrisPrefab.Get()) || !ME::IsAlive(link.Get()))
        return;
    // A link's mesh runs from its origin back along its x axis, scaled to its length.
    const ME::Vector3 middle = link->get_transform()->TransformPoint(ME::Vector3{-0.5f, 0.0f, 0.0f});
    // TransformPoint applies the link's scale: at length 4 the middle lies 2 units back from its
    // origin. The debris has no parent, so it stays there whatever becomes of the link.
    ME::Object::ObjectInstantiateAt(Ref<ME::Object>(m_DebrisPrefab.Get()), middle, ME::QuaternionIdentity());
}

} // namespace Game
