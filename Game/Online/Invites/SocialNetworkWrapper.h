#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"

// The social-network wrapper singleton; what stands here so far is the text it shares, which a
// setter writes. Main thread only.
namespace Tarnwell
{

class SocialNetworkWrapper final : public SingletonBehaviour<SocialNetworkWrapper>
{
    MIREL_CLASS(SocialNetworkWrapper, SingletonBehaviour<SocialNetworkWrapper>, "Tarnwell", "SocialNetworkWrapper")

    MIREL_FIELD(Ref<System::String>, shareText);

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
