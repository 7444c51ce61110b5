#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// A member of the movie-capture family that only carries one stored number for whoever looks it
// up; it waits for no service and does nothing of its own. Main thread.
namespace Kits::MovieCapture
{
using Mirel::ScriptRuntime::Ref;

class MovieCaptureSetting : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MovieCaptureSetting, Tarnwell::InjectableBehaviour, "Kits.MovieCapture",
                                    "MovieCaptureSetting")
    MovieCaptureSetting() : InjectableBehaviour() {}

    MIREL_FIELD(float, value) = 800.0f;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Kits::MovieCapture
