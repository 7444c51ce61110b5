/*
 * Turns impacts and the explosion into visible damage. The morpher subscribes to the destruction
 * trigger while enabled, which leads to OnExploded, whereas the light and heavy damage methods are
 * handed a collision by their caller. Heavy damage and the explosion both set blend shape weights,
 * add to one colour property of the material and break parts off. Weights are set outright, but
 * colour builds up, because each addition first reads the material back. A missing mesh, material
 * or prefab skips its own effect.
 */
#include "Game/Vehicles/VehicleDamage.h"

#include "Game/Vehicles/VehicleAxle.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/HingeJoint.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<System::String> ColorProperty()
{
    return Ref<System::String>(System::String::New(VehicleDamageColor::kColorProperty));
}

// Accepts null, so the result of a failed component lookup can be passed straight in.
void DestroyIfAlive(ME::Object* object)
{
    if (IsAlive(object))
        ME::Object::Destroy(Ref<ME::Object>(object), 0.0f);
}
} // namespace

void VehicleDamageColor::Start()
{
    if (!IsAlive(rendererHost.Get()))
        return;
    Ref<ME::Renderer> renderer = rendererHost->GetComponent<ME::Renderer>();
    if (IsAlive(renderer.Get()))
        material = renderer->get_material();
}

void VehicleDamageColor::AddColor(ME::Color added)
{
    if (!IsAlive(material.Get()))
        return;
    // Read from the material and not from color, because SetDamageColor changes the first without
    // the second.
    const ME::Color current = material->GetColor(ColorProperty());
    // Starting from zero, two heavy hits on channel 0 take red to 1 and then to 2.
    const ME::Color sum{current.r + added.r, current.g + added.g, current.b + added.b, current.a + added.a};
    SetDamageColor(sum);
    color = sum;
}

// Writes the material only; color keeps its old value until AddColor or set_color changes it.
void VehicleDamageColor::SetDamageColor(ME::Color value)
{
    if (IsAlive(material.Get()))
        material->SetColor(ColorProperty(), value);
}

void VehicleDamageMorpher::FindDestruction()
{
    // A live trigger that is already set is kept, and the parents are searched only when there is
    // none.
    if (!IsAlive(destruction.Get()))
        destruction = GetComponentInParent<DestructionTrigger>();
}

void VehicleDamageMorpher::OnEnable()
{
    // The first enable comes before Start, which is where the trigger would otherwise be found.
    FindDestruction();
    if (!IsAlive(destruction.Get()))
        return;
    Ref<VehicleDamageMorpher> self(this);
    destruction->AddExplodingHandler(ExplosionHandler::Bind<&VehicleDamageMorpher::OnExploded>(self));
    destruction->AddTriggeredHandler(ExplosionHandler::Bind<&VehicleDamageMorpher::OnExplosionStarted>(self));
}

void VehicleDamageMorpher::OnDisable()
{
    if (!IsAlive(destruction.Get()))
        return;
    Ref<VehicleDamageMorpher> self(this);
    // These are newly bound handlers, so removal relies on them matching the ones from OnEnable by
    // target and method.
    destruction->RemoveExplodingHandler(ExplosionHandler::Bind<&VehicleDamageMorpher::OnExploded>(self));
    destruction->RemoveTriggeredHandler(ExplosionHandler::Bind<&VehicleDamageMorpher::OnExplosionStarted>(self));
}

void VehicleDamageMorpher::Start()
{
    FindDestruction();
    damageColor = GetComponent<VehicleDamageColor>();
    // Records the material's current colour.
    if (IsAlive(damageColor.Get()))
        damageColor->AddColor(ME::Color{0.0f, 0.0f, 0.0f, 0.0f});
    if (IsAlive(damageMesh.Get()) && useMorph)
    {
        skinnedMesh = damageMesh->GetComponent<ME::SkinnedMeshRenderer>();
        if (CanMorph())
            skinnedMesh->SetBlendShapeWeight(morphChannel, 0.1f);
    }
}

bool VehicleDamageMorpher::CanMorph()
{
    // The renderer is looked up only in Start and only with useMorph set, so switching useMorph on
    // later does not enable morphing.
    return useMorph && IsAlive(skinnedMesh.Get());
}

void VehicleDamageMorpher::SpawnContactEffect(ME::ContactPoint contact, Ref<ME::GameObject> prefab)
{
    if (!IsAlive(prefab.Get()))
        return;
    // The new instance is not kept, so nothing here removes the effect afterwards.
    ME::Object::ObjectInstantiateAt(Ref<ME::Object>(prefab.Get()), contact.get_point(),
                                    ME::Quaternion::FromToRotation(ME::Vector3{0.0f, 1.0f, 0.0f}, contact.get_normal()));
}

void VehicleDamageMorpher::LightDamage(Ref<ME::Collision> collision)
{
    Ref<ME::ContactPointArray> contacts = collision->get_contacts();
    // One effect per impact, at the first contact, however many contacts there are; the length
    // test guards the index.
    if (!contacts.IsNull() && contacts->GetLength() > 0)
        SpawnContactEffect((*contacts)[0], lightEffect);
}

ME::Color VehicleDamageMorpher::ChannelColor(int32_t channel)
{
    switch (channel)
    {
    case 0:
        return ME::Color{1.0f, 0.0f, 0.0f, 0.0f};
    case 1:
        return ME::Color{0.0f, 1.0f, 0.0f, 0.0f};
    case 2:
        return ME::Color{0.0f, 0.0f, 1.0f, 0.0f};
    default:
        // A channel outside 0 to 2 can still drive a blend shape but leaves the colour unchanged.
        return ME::Color{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void VehicleDamageMorpher::HeavyDamage(Ref<ME::Collision> collision)
{
    Ref<ME::ContactPointArray> contacts = collision->get_contacts();
    if (!contacts.IsNull() && contacts->GetLength() > 0)
        SpawnContactEffect((*contacts)[0], heavyEffect);
    if (IsAlive(damageMesh.Get()))
    {
        // The first heavy hit already sets the full weight, so further ones leave the shape as it
        // is and only add colour.
        if (CanMorph())
            skinnedMesh->SetBlendShapeWeight(morphChannel, 100.0f);
        if (IsAlive(damageColor.Get()))
            damageColor->AddColor(ChannelColor(morphChannel));
    }
    // Outside the mesh test, so parts come off even when there is no damage mesh.
    DetachParts();
}

void VehicleDamageMorpher::OnExploded()
{
    if (IsAlive(damageMesh.Get()))
    {
        if (CanMorph())
        {
            Ref<ME::Mesh> mesh = skinnedMesh->get_sharedMesh();
            // The explosion drives every blend shape, not just morphChannel; a missing mesh gives
            // a count of 0 and the loop is skipped.
            const int32_t count = IsAlive(mesh.Get()) ? mesh->get_blendShapeCount() : 0;
            for (int32_t channel = 0; channel < count; ++channel)
                skinnedMesh->SetBlendShapeWeight(channel, 100.0f);
        }
        if (IsAlive(damageColor.Get()))
            damageColor->AddColor(ME::Color{1.0f, 1.0f, 1.0f, 1.0f});
    }
    DetachParts();
}

// A part loses its hinge and the axle that watched it.
void VehicleDamageMorpher::DetachParts()
{
    if (detachables.IsNull())
        return;
    for (const Ref<ME::Component>& part : *detachables)
    {
        if (!IsAlive(part.Get()))
            continue;
        // Only the two components go; the part's object stays. A later call finds neither and
        // passes over the part.
        DestroyIfAlive(part->GetComponent<ME::HingeJoint>().Get());
        DestroyIfAlive(part->GetComponent<VehicleAxle>().Get());
    }
}

} // namespace Game
