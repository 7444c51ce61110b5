#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Online/Ads/AdResultReceiver.h"
#include "Game/Framework/Injection/KeyedInstanceList.h"
#include "Game/Framework/Injection/RequiredReferenceBehaviour.h"
#include "Game/Framework/Injection/ServiceBoundBehaviour.h"
#include "Game/Framework/Injection/ServiceResetTrigger.h"
#include "Game/Framework/Values/KindKeyedValueSetter.h"
#include "Game/Framework/Values/LocalizedTokenText.h"
#include "Game/Framework/Values/SettableValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Framework/Values/ValueBinding.h"
#include "Game/Framework/Values/ValueVisibilityView.h"

// Scripts of the view, binding and derived-base suites, in their own "UIBindTests.dll".
namespace uibind_test
{
using Mirel::ScriptRuntime::Ref;
using Tarnwell::DependencySet;
using Text = Ref<System::String>;

class IntSetting final : public Tarnwell::SettableValue<int32_t>
{
    MIREL_CLASS(IntSetting, Tarnwell::SettableValue<int32_t>, "UIBindTests", "IntSetting")
};
class FlagSetting final : public Tarnwell::SettableValue<bool>
{
    MIREL_CLASS(FlagSetting, Tarnwell::SettableValue<bool>, "UIBindTests", "FlagSetting")
};
class TextSetting final : public Tarnwell::SettableValue<Ref<System::String>>
{
    MIREL_CLASS(TextSetting, Tarnwell::SettableValue<Ref<System::String>>, "UIBindTests", "TextSetting")
};

// A view over a text that keeps the base answer.
class PlainTextView final : public Tarnwell::ValueVisibilityView<Ref<System::String>>
{
    MIREL_CLASS(PlainTextView, Tarnwell::ValueVisibilityView<Ref<System::String>>, "UIBindTests", "PlainTextView")
};

// Counts the clicks it hears.
class ClickCounter final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS(ClickCounter, Tarnwell::CachedComponentBehaviour, "UIBindTests", "ClickCounter")
    void OnClick() override { ++clicks; }
    MIREL_FIELD(int32_t, clicks) = 0;
};

// A service with a counter that a reset sets back to 0.
class CounterService final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(CounterService, Tarnwell::InjectableBehaviour, "UIBindTests", "CounterService")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    void Reset()
    {
        counter = 0;
        NotifyChanged();
    }
    MIREL_METHOD(Reset)
    MIREL_FIELD(int32_t, counter) = 0;
};
class CounterReset final : public Tarnwell::ServiceResetTrigger<CounterService>
{
    MIREL_CLASS(CounterReset, Tarnwell::ServiceResetTrigger<CounterService>, "UIBindTests", "CounterReset")
};

// The button that resets the rewarded-advertisement flow's counter.
class RewardReset final : public Tarnwell::ServiceResetTrigger<Tarnwell::AdResultReceiver>
{
    MIREL_CLASS(RewardReset, Tarnwell::ServiceResetTrigger<Tarnwell::AdResultReceiver>, "UIBindTests", "RewardReset")
};

// The template the test sets, whatever the key.
class TemplateSource final : public Tarnwell::InjectableBehaviour,
                             public Tarnwell::IKeyedTemplateSource<Ref<System::String>>
{
    MIREL_CLASS(TemplateSource, Tarnwell::InjectableBehaviour, "UIBindTests", "TemplateSource")
    MIREL_IMPLEMENTS(Tarnwell::IKeyedTemplateSource<Ref<System::String>>)
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    Ref<MirelEngine::GameObject> GetTemplate(Ref<System::String> /*key*/) override { return item; }
    MIREL_METHOD(GetTemplate)
    MIREL_FIELD(Ref<MirelEngine::GameObject>, item);
};

// An item that remembers the key it was set up with.
class KeyedItem : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(KeyedItem, MirelEngine::MonoBehaviour, "UIBindTests", "KeyedItem")
    void SetUpKey(Ref<System::String> value) { key = value; }
    MIREL_METHOD(SetUpKey)
    MIREL_FIELD(Ref<System::String>, key);
};

class ItemList final : public Tarnwell::KeyedInstanceList<Ref<System::String>, KeyedItem>
{
    using ListBase = Tarnwell::KeyedInstanceList<Ref<System::String>, KeyedItem>;
    MIREL_CLASS(ItemList, ListBase, "UIBindTests", "ItemList")
};

class ReferenceCheck final : public Tarnwell::RequiredReferenceBehaviour<int32_t, Ref<MirelEngine::GameObject>>
{
    using CheckBase = Tarnwell::RequiredReferenceBehaviour<int32_t, Ref<MirelEngine::GameObject>>;
    MIREL_CLASS(ReferenceCheck, CheckBase, "UIBindTests", "ReferenceCheck")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
};

// What a binding writes to: a text that can be cleared.
class Caption final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(Caption, Tarnwell::InjectableBehaviour, "UIBindTests", "Caption")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_FIELD(Ref<System::String>, shown);
    MIREL_FIELD(int32_t, clears) = 0;
};

// The text's upper-case form on the caption.
class CaptionBinding final : public Tarnwell::ValueBinding<Ref<System::String>, Caption>
{
    using BindingBase = Tarnwell::ValueBinding<Ref<System::String>, Caption>;
    MIREL_CLASS(CaptionBinding, BindingBase, "UIBindTests", "CaptionBinding")
    void SetOnTarget(Ref<System::String> value) override { get_Target()->shown = value->ToUpperInvariant(); }
    void ClearTarget() override
    {
        get_Target()->shown = nullptr;
        ++get_Target()->clears;
    }
};

// A service whose text and colour the labels show.
class Score final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(Score, Tarnwell::InjectableBehaviour, "UIBindTests", "Score")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_FIELD(Ref<System::String>, text);
    MIREL_FIELD(MirelEngine::Color, color);
};

class ScoreLabel final : public Tarnwell::UITextBinding<Score>
{
    MIREL_CLASS(ScoreLabel, Tarnwell::UITextBinding<Score>, "UIBindTests", "ScoreLabel")
    Ref<System::String> GetText(Ref<Score> score) override { return score->text; }
};

// Both scores' texts, joined by a slash.
class PairLabel final : public Tarnwell::UITextBinding2<Score, Score>
{
    using LabelBase = Tarnwell::UITextBinding2<Score, Score>;
    MIREL_CLASS(PairLabel, LabelBase, "UIBindTests", "PairLabel")
    Ref<System::String> GetText(Ref<Score> a, Ref<Score> b) override
    {
        return System::String::Concat(a->text, System::String::New("/"), b->text);
    }
};

class ScoreColor final : public Tarnwell::UIColorBinding<Score>
{
    MIREL_CLASS(ScoreColor, Tarnwell::UIColorBinding<Score>, "UIBindTests", "ScoreColor")
    MirelEngine::Color GetColor(Ref<Score> score) override { return score->color; }
};

// Forgets to supply its text.
class ForgetfulLabel final : public Tarnwell::UITextBinding<Score>
{
    MIREL_CLASS(ForgetfulLabel, Tarnwell::UITextBinding<Score>, "UIBindTests", "ForgetfulLabel")
};

// Token texts over the score's text and the caption's shown text.
class NameText final : public Tarnwell::LocalizedTokenText<Score>
{
    MIREL_CLASS(NameText, Tarnwell::LocalizedTokenText<Score>, "UIBindTests", "NameText")
    void GetTokenValues(Ref<Score> score, Text& value) override { value = score->text; }
};
class PairText final : public Tarnwell::LocalizedTokenText2<Score, Caption>
{
    using TextBase = Tarnwell::LocalizedTokenText2<Score, Caption>;
    MIREL_CLASS(PairText, TextBase, "UIBindTests", "PairText")
    void GetTokenValues(Ref<Score> score, Text& first, Ref<Caption> caption, Text& second) override
    {
        first = score->text;
        second = caption->shown;
    }
};
// Forgets to supply its value.
class ForgetfulTokenText final : public Tarnwell::LocalizedTokenText<Score>
{
    MIREL_CLASS(ForgetfulTokenText, Tarnwell::LocalizedTokenText<Score>, "UIBindTests", "ForgetfulTokenText")
};

// The settings a selector reads its mode from.
class VariantSettings final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(VariantSettings, Tarnwell::InjectableBehaviour, "UIBindTests", "VariantSettings")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    int32_t get_Mode() { return mode; }
    MIREL_METHOD(get_Mode)
    MIREL_FIELD(int32_t, mode) = 0;
};
class Variant : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Variant, MirelEngine::MonoBehaviour, "UIBindTests", "Variant")
};
class VariantA final : public Variant
{
    MIREL_CLASS(VariantA, Variant, "UIBindTests", "VariantA")
};
class VariantB final : public Variant
{
    MIREL_CLASS(VariantB, Variant, "UIBindTests", "VariantB")
};
class VariantC final : public Variant
{
    MIREL_CLASS(VariantC, Variant, "UIBindTests", "VariantC")
};
// Modes 0 to 2 pick A, B and C; modes 3 to 5 name a variant that is never added.
class VariantD final : public Variant
{
    MIREL_CLASS(VariantD, Variant, "UIBindTests", "VariantD")
};
class VariantPicker final : public Tarnwell::BehaviourVariantSelector<VariantSettings, Variant>
{
    using SelectorBase = Tarnwell::BehaviourVariantSelector<VariantSettings, Variant>;
    MIREL_CLASS(VariantPicker, SelectorBase, "UIBindTests", "VariantPicker")
    Ref<System::Type> VariantType(int32_t mode) override;
};

// The level flow's gate and level check, as the test sets them.
class FlowGate final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(FlowGate, Tarnwell::InjectableBehaviour, "UIBindTests", "FlowGate")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    bool get_IsActive() { return active; }
    MIREL_METHOD(get_IsActive)
    MIREL_FIELD(bool, active) = false;
};
class LevelCheck final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(LevelCheck, Tarnwell::InjectableBehaviour, "UIBindTests", "LevelCheck")
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    bool CurrentLevelPassesCheck() { return passes; }
    MIREL_METHOD(CurrentLevelPassesCheck)
    MIREL_FIELD(bool, passes) = false;
};
class KindSetter final : public Tarnwell::KindKeyedValueSetter<FlowGate, LevelCheck>
{
    using SetterBase = Tarnwell::KindKeyedValueSetter<FlowGate, LevelCheck>;
    MIREL_CLASS(KindSetter, SetterBase, "UIBindTests", "KindSetter")
};

void RegisterUIBindTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace uibind_test

#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

namespace uibind_test
{
// The suites' shared ground: the assembly opened once, sources on a root and their dependants
// woken under it the way a scene wakes them.
class UIBindTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        static bool opened = false;
        if (!opened)
            OpenAssemblies("UIBindTests.dll", &RegisterUIBindTestClasses);
        opened = true;
    }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        TakeLog();
    }

    static Text S(const char* text) { return System::String::New(text); }
    // Whether the log holds a script failure that escaped into the engine (logged with its message
    // and the script stack, without a file).
    static bool HasScriptFailure(const std::string& log)
    {
        return log.find("(Filename: currently not available on quadrel") != std::string::npos;
    }

    // A service on the object, found by the name when one is given.
    template <class V>
    Ref<V> Service(const Ref<MirelEngine::GameObject>& holder, const char* name = nullptr)
    {
        Ref<V> service = AddScript<V>(holder);
        if (name != nullptr)
            service->injectName = S(name);
        return service;
    }
    // A dependant on a new child of the root, configured before it wakes, with its dependencies
    // served.
    template <class D, class Setup>
    Ref<D> Wake(const Ref<MirelEngine::GameObject>& root, Setup setup, const char* name = "Dependant")
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject(name, root);
        holder->SetActive(false);
        Ref<D> dependant = AddScript<D>(holder);
        setup(holder, *dependant);
        holder->SetActive(true);
        Tarnwell::DeferredCallQueue::Drain();
        return dependant;
    }
    static void Settle() { Tarnwell::DeferredCallQueue::Drain(); }
};
} // namespace uibind_test
