#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Values/SourceValues.h"
#include "Game/Online/Ads/AdResultReceiver.h"

// The small hooks beside the advertisement result receiver: the two buttons that ask the
// advertisement system for its primary provider's operation, the setter of one keyed state value
// and the text of the receiver's pending count. Main thread.

namespace Game
{
class LevelFlagProvider;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// A button that asks for the primary provider's operation.
class AdButtonForwarder : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdButtonForwarder, Tarnwell::CachedComponentBehaviour, "Game.Online",
                                    "AdButtonForwarder")
    AdButtonForwarder() : CachedComponentBehaviour() {}

    static void Forward();
    void OnClick() override { Forward(); }
    MIREL_METHOD(Forward)
    MIREL_METHOD(OnClick)
};

// The same button on the offer screen.
class AdOfferButtonForwarder : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdOfferButtonForwarder, Tarnwell::CachedComponentBehaviour, "Game.Online",
                                    "AdOfferButtonForwarder")
    AdOfferButtonForwarder() : CachedComponentBehaviour() {}

    static void Forward();
    void OnClick() override { Forward(); }
    MIREL_METHOD(Forward)
    MIREL_METHOD(OnClick)
};

// Marks the rewarded offer as ready to show once the tutorial is over (its state "Finished" or
// "Skipped"), the offer has not been marked yet and the flow's flag is set.
class KeyedStateSetter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedStateSetter, Tarnwell::InjectableBehaviour, "Game.Online", "KeyedStateSetter")
    KeyedStateSetter() : InjectableBehaviour() {}

    static constexpr const char* kStateKey = "TutorialState";
    static constexpr const char* kFinished = "Finished";
    static constexpr const char* kSkipped = "Skipped";
    static constexpr const char* kOfferKey = "RewardOffer";
    static constexpr const char* kOfferReady = "Ready";

    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, store, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelFlagProvider>, source, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// The receiver's pending count as decimal text.
class IntFieldText : public Tarnwell::SourceValue<Ref<System::String>, Ref<Tarnwell::AdResultReceiver>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, Ref<Tarnwell::AdResultReceiver>>;
    MIREL_CLASS(IntFieldText, SourceBase, "Game.Online", "IntFieldText")

    // The text, also written to text; a null receiver counts as 0.
    static Ref<System::String> CountText(Ref<Tarnwell::AdResultReceiver> receiver, Ref<System::String>& text);
    Ref<System::String> Convert(Ref<Tarnwell::AdResultReceiver> receiver) override
    {
        Ref<System::String> text;
        return CountText(receiver, text);
    }
    MIREL_METHOD(Convert)
};

} // namespace Game::Online
