#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/Rigidbody.h"

// The common base of the bridge's joints and links: the building controller they belong to, the
// preview flag, the rigid body that exists only while the part is simulated, and the highlight
// that puts one highlight material into every render material slot and later puts the cached
// materials back. A highlight asked for before the materials are cached waits for them. Main
// thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuildingController;

using ElementAction = Mirel::ScriptRuntime::Delegate<void()>;

class BridgeElement : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeElement, Tarnwell::InjectableBehaviour, "Game", "BridgeElement")
    BridgeElement() : InjectableBehaviour() {}

    using MaterialArray = MirelEngine::Material::MaterialArray;

    // The constraint value of a part whose rotation about x and y is frozen.
    static constexpr int32_t kFrozenRotationXY = 48;

    MIREL_FIELD(Ref<BuildingController>, controller);
    MIREL_FIELD(bool, highlighted) = false;
    MIREL_FIELD(Ref<MaterialArray>, cachedMaterials);
    MIREL_FIELD(Ref<MirelEngine::Material>, highlightMaterial);
    MIREL_FIELD(bool, isPreview) = false;
    MIREL_FIELD(Ref<MirelEngine::Transform>, cachedTransform);
    MIREL_FIELD(Ref<MirelEngine::Rigidbody>, body);
    MIREL_FIELD(bool, materialsCached) = false;
    MIREL_FIELD(Ref<ElementAction>, pendingHighlight);
    MIREL_FIELD(Ref<MirelEngine::Renderer>, partRenderer);
    MIREL_FIELD(bool, marked) = false;

    // --- Overridable, in this order ---
    virtual void RefreshMaterialCache() { CacheMaterials(); }
    virtual void ApplyHighlightMaterials();
    virtual void RestoreMaterials();
    virtual void CacheMaterials();
    virtual float GetMass() { return 1.0f; }
    MIREL_METHOD(RefreshMaterialCache)
    MIREL_METHOD(ApplyHighlightMaterials)
    MIREL_METHOD(RestoreMaterials)
    MIREL_METHOD(CacheMaterials)
    MIREL_METHOD(GetMass)

    bool IsHighlighted() const { return highlighted; }
    bool IsMarked() const { return marked; }
    void SetMarked(bool value) { marked = value; }
    // Whether a living body is attached.
    bool HasBody() { return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(body.Get())); }
    Ref<BuildingController> GetController() { return controller; }
    MIREL_METHOD(IsHighlighted)
    MIREL_METHOD(IsMarked)
    MIREL_METHOD(SetMarked)
    MIREL_METHOD(HasBody)
    MIREL_METHOD(GetController)

    void Highlight();
    void Unhighlight();
    MIREL_METHOD(Highlight)
    MIREL_METHOD(Unhighlight)

    // Adds or removes the part's rigid body. A new or kept body gets no engine gravity (the
    // controller applies its own), the controller's linear drag, the constraints and a positive
    // mass; a removed one goes at the end of the frame.
    void SetPhysical(bool on, bool freezeRotation);
    // Frozen rotation about x and y, or no constraint at all.
    void ApplyConstraints(bool freezeRotation);
    MIREL_METHOD(SetPhysical)
    MIREL_METHOD(ApplyConstraints)

    // The start-up the derived parts run first in their own: it declares the controller, and once
    // that is injected finds the renderer, the transform and the body (Attach).
    Ref<System::Collections::IEnumerator> GetStartRoutine();
    MIREL_METHOD(GetStartRoutine)
    // The second step of the start-up run at once for the given controller: the creator of a part
    // calls it so that the part is usable before its own injection, which a nesting scope may hold
    // back, has run.
    void Attach(Ref<BuildingController> owner);
    MIREL_METHOD(Attach)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
