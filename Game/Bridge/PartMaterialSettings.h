#pragma once

#include "ScriptAPI/Graphics/Material.h"

// One material's block of the building controller's material table: its spring, strength, weight,
// length limit and price, and the render materials of its support and deck links (two each, one
// per display state; a cable has no deck set). Edited in the scene. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PartMaterialSettings final : public System::Object
{
    MIREL_CLASS(PartMaterialSettings, System::Object, "Game", "PartMaterialSettings")
    using MaterialArray = MirelEngine::Material::MaterialArray;

    MIREL_FIELD(float, stiffness) = 5000.0f;
    // Stress is force over this.
    MIREL_FIELD(float, breakForce) = 500.0f;
    MIREL_FIELD(float, massPerLength) = 1.0f;
    // The longest link, in grid units.
    MIREL_FIELD(float, maxLength) = 4.0f;
    // Per grid unit of length.
    MIREL_FIELD(int32_t, pricePerLength) = 100;
    MIREL_FIELD(Ref<MaterialArray>, materialSet);
    MIREL_FIELD(Ref<MaterialArray>, deckMaterialSet);

    static Ref<PartMaterialSettings> Make(float stiffness, float breakForce, float massPerLength, float maxLength,
                                          int32_t pricePerLength)
    {
        Ref<PartMaterialSettings> settings = Mirel::ScriptRuntime::New<PartMaterialSettings>();
        settings->stiffness = stiffness;
        settings->breakForce = breakForce;
        settings->massPerLength = massPerLength;
        settings->maxLength = maxLength;
        settings->pricePerLength = pricePerLength;
        return settings;
    }
};

} // namespace Game
