/*
 * Gives a bridge part its controller, renderer and body, and switches its highlight and its
 * physics on and off. The start routine waits for the controller to be injected and then runs
 * Attach, which a creator may already have called. Highlighting depends on the material cache:
 * until CacheMaterials has run, the request is parked in pendingHighlight, and CacheMaterials
 * invokes it.
 */
#include "Game/Bridge/Parts/BridgeElement.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Utilities/RendererUtility.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> ElementStart(Ref<BridgeElement> element)
{
    // The routine is suspended here until the injection step is done, so Attach below reads a
    // controller that has been filled in.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(
        Tarnwell::InjectableBehaviour::Inject<BuildingController>(element, element->controller));
    element->Attach(element->controller);
}
} // namespace

Ref<System::Collections::IEnumerator> BridgeElement::GetStartRoutine()
{
    return ElementStart(Ref<BridgeElement>(this));
}

Ref<Tarnwell::DependencySet> BridgeElement::DeclareDependencies()
{
    // The start routine itself serves as the declaration, so the dependencies and the start-up
    // share one source.
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ElementStart>(Ref<BridgeElement>(this)).GetObject());
}

void BridgeElement::Attach(Ref<BuildingController> owner)
{
    controller = owner;
    // May run more than once for a part: a living renderer is kept, while the transform and body
    // are looked up again.
    if (!IsAlive(partRenderer.Get()))
        partRenderer = GetComponentInChildren<ME::Renderer>();
    cachedTransform = get_transform();
    body = GetComponent<ME::Rigidbody>();
}

void BridgeElement::Highlight()
{
    if (highlighted)
        return;
    highlighted = true;
    // Painting before the cache is filled would let CacheMaterials store the highlight as the
    // part's own look.
    if (materialsCached)
        ApplyHighlightMaterials();
    else
        pendingHighlight = ElementAction::Combine(pendingHighlight.Get(),
                                                  ElementAction::Bind<&BridgeElement::ApplyHighlightMaterials>(
                                                      Ref<BridgeElement>(this)));
}

void BridgeElement::Unhighlight()
{
    if (!highlighted)
        return;
    // Drops a waiting highlight as well, or a later CacheMaterials would paint a part that is no
    // longer highlighted.
    pendingHighlight = nullptr;
    highlighted = false;
    if (materialsCached)
        RestoreMaterials();
}

void BridgeElement::ApplyHighlightMaterials()
{
    pendingHighlight = nullptr;
    if (!IsAlive(partRenderer.Get()))
        return;
    const int32_t slots = partRenderer->get_sharedMaterials()->GetLength();
    for (int32_t i = 0; i < slots; ++i)
        RendererUtility::SetMaterialAt(partRenderer, i, highlightMaterial);
}

void BridgeElement::RestoreMaterials()
{
    if (cachedMaterials.IsNull() || !IsAlive(partRenderer.Get()))
        return;
    for (int32_t i = 0; i < cachedMaterials->GetLength(); ++i)
        RendererUtility::SetMaterialAt(partRenderer, i, (*cachedMaterials)[i]);
}

void BridgeElement::CacheMaterials()
{
    if (!IsAlive(partRenderer.Get()))
        return;
    // The cache is filled before the waiting highlight runs, since that overwrites the slots being
    // read here.
    cachedMaterials = partRenderer->get_sharedMaterials();
    materialsCached = true;
    if (!pendingHighlight.IsNull())
        pendingHighlight->Invoke();
}

void BridgeElement::SetPhysical(bool on, bool freezeRotation)
{
    // With nothing to add or remove, a kept body has just its constraints refreshed; its drag and
    // mass stay as they are.
    if (on == HasBody())
    {
        if (on)
            ApplyConstraints(freezeRotation);
        return;
    }
    if (!on)
    {
        ME::Object::Destroy(Ref<ME::Object>(body.Get()), 0.0f);
        // Cleared at once, so HasBody is false even though the destruction itself comes later.
        body = nullptr;
        return;
    }
    Ref<ME::Rigidbody> existing = GetComponent<ME::Rigidbody>();
    body = IsAlive(existing.Get()) ? existing : get_gameObject()->AddComponent<ME::Rigidbody>();
    body->set_useGravity(false);
    body->set_drag(controller.IsNull() ? 0.0f : controller->linearDrag);
    ApplyConstraints(freezeRotation);
    // Derived parts supply their own mass through the virtual call; zero or less becomes 1.
    const float mass = GetMass();
    body->set_mass(mass > 0.0f ? mass : 1.0f);
}

void BridgeElement::ApplyConstraints(bool freezeRotation)
{
    if (!HasBody())
        return;
    body->set_constraints(freezeRotation ? static_cast<ME::RigidbodyConstraints>(kFrozenRotationXY)
                                         : ME::RigidbodyConstraints::None);
}

} // namespace Game
