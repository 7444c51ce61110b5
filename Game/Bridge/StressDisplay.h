#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The colouring of a bridge link by its load, on the link's own game object. The link writes the
// smoothed stress it shows into value every fixed step (0 outside the simulation), has it set up
// for its material and role, and asks it to repaint. The painting itself is not done yet: the
// operations only take the calls. Main thread.
namespace Game
{

class StressDisplay : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StressDisplay, Tarnwell::InjectableBehaviour, "Game", "StressDisplay")
    StressDisplay() : InjectableBehaviour() {}

    MIREL_FIELD(float, value) = 0.0f;

    // Takes the link's material, role and painting mode.
    void Configure() {}
    // Paints the colour of the current value.
    void Refresh() {}
    // The next refresh paints whatever it computes.
    void InvalidateColour() {}
    MIREL_METHOD(Configure)
    MIREL_METHOD(Refresh)
    MIREL_METHOD(InvalidateColour)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
