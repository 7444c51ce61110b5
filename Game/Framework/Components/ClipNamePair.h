#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The pair of clip names a named view transition plays: showName when its view is shown,
// hideName when it is hidden. Main thread only.
namespace Tarnwell
{

class ClipNamePair : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ClipNamePair, InjectableBehaviour, "Tarnwell", "ClipNamePair")
    ClipNamePair() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, showName);
    MIREL_FIELD(Ref<System::String>, hideName);

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
