#pragma once

#include "Game/Vehicles/DestructionTrigger.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Physics/Collision.h"

// How a vehicle shows damage: effects at the contact of an impact, a damage colour added to the
// body's material, and loose parts broken off by heavy impacts and the explosion. The vehicle's
// destruction trigger decides how hard an impact was and calls the morpher. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The damage colour of a vehicle's material, which the replay recorder reads and its player sets
// back.
class VehicleDamageColor : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VehicleDamageColor, MirelEngine::MonoBehaviour, "Game", "VehicleDamageColor")

    // The material property the vehicle shaders add to their colour.
    static constexpr const char* kColorProperty = "_DamageColor";

    // On the object whose renderer's material gets the colour.
    MIREL_FIELD(Ref<MirelEngine::Component>, rendererHost);
    // The renderer's own material instance, taken at start.
    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    // The colour last written.
    MIREL_FIELD(MirelEngine::Color, color) = MirelEngine::Color{0.0f, 0.0f, 0.0f, 0.0f};

    void Start();
    MIREL_METHOD(Start)
    // Adds to the material's current damage colour, unclamped; nothing without a material.
    void AddColor(MirelEngine::Color added);
    void SetDamageColor(MirelEngine::Color value);
    MIREL_METHOD(AddColor)
    MIREL_METHOD(SetDamageColor)
    MirelEngine::Color get_color() const { return color; }
    void set_color(MirelEngine::Color value) { color = value; }
    MIREL_METHOD(get_color)
    MIREL_METHOD(set_color)
};

class VehicleDamageMorpher : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VehicleDamageMorpher, MirelEngine::MonoBehaviour, "Game", "VehicleDamageMorpher")

    using ComponentArray = System::TypeArrayOf<MirelEngine::Component>;

    // On the object of the mesh heavy damage deforms.
    MIREL_FIELD(Ref<MirelEngine::Component>, damageMesh);
    // The blend shape heavy damage drives; also picks the damage colour (0 red, 1 green, 2 blue).
    MIREL_FIELD(int32_t, morphChannel) = 0;
    MIREL_FIELD(bool, useMorph) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, lightEffect);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, heavyEffect);
    // Parts whose joints heavy damage and the explosion destroy.
    MIREL_FIELD(Ref<ComponentArray>, detachables);
    // Found at start on the damage mesh's object, when morphing is on.
    MIREL_FIELD(Ref<MirelEngine::SkinnedMeshRenderer>, skinnedMesh);
    MIREL_FIELD(Ref<DestructionTrigger>, destruction);
    MIREL_FIELD(Ref<VehicleDamageColor>, damageColor);

    // The explosion's handler is subscribed while enabled, with one that does nothing on the
    // explosion's start.
    void OnEnable();
    void OnDisable();
    void Start();
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(Start)

    void LightDamage(Ref<MirelEngine::Collision> collision);
    void HeavyDamage(Ref<MirelEngine::Collision> collision);
    void OnExploded();
    void OnExplosionStarted() {}
    MIREL_METHOD(LightDamage)
    MIREL_METHOD(HeavyDamage)
    MIREL_METHOD(OnExploded)
    MIREL_METHOD(OnExplosionStarted)

    // The prefab, when there is one, at the contact point and turned so that its up is the normal.
    static void SpawnContactEffect(MirelEngine::ContactPoint contact, Ref<MirelEngine::GameObject> prefab);
    MIREL_METHOD(SpawnContactEffect)
    // The colour heavy damage adds for a channel.
    static MirelEngine::Color ChannelColor(int32_t channel);

private:
    void FindDestruction();
    bool CanMorph();
    void DetachParts();
};

} // namespace Game
