#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/BridgeTypes.h"

// The material a screen element stands for (a material button and what sits inside it), set in the
// scene or by the list that makes the element; None means the element stands for no material yet.
// A change tells the dependants. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class MaterialContext : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MaterialContext, Tarnwell::InjectableBehaviour, "Game", "MaterialContext")
    MaterialContext() : InjectableBehaviour() {}

    MIREL_FIELD(PartMaterial, material) = PartMaterial::None;

    PartMaterial get_Material() { return material; }
    void set_Material(PartMaterial value)
    {
        if (value == material)
            return;
        material = value;
        NotifyChanged();
    }
    // Whether the element stands for a material.
    bool get_HasValue() { return material != PartMaterial::None; }
    MIREL_METHOD(get_Material)
    MIREL_METHOD(set_Material)
    MIREL_METHOD(get_HasValue)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
