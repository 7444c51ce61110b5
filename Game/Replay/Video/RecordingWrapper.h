#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Video/RecordingProviders.h"

// The recording object's switch between back ends: it runs on the provider that the provider
// chooser on its own object answers, and asks again whenever the player's choice changed. Each
// switch tells the dependants. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RecordingWrapper : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingWrapper, Tarnwell::InjectableBehaviour, "Game", "RecordingWrapper")
    RecordingWrapper() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<RecordingProvider>, provider, Mirel::ScriptRuntime::kFieldPrivate);

    // Null until the first choice, and after a choice that found no provider.
    Ref<RecordingProvider> get_Provider() { return provider; }
    MIREL_METHOD(get_Provider)

    // A recording object without a chooser raises NullReferenceException and keeps its provider.
    void ChooseProvider();
    MIREL_METHOD(ChooseProvider)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
