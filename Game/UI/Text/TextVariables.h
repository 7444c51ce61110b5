#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Values/ObservableValue.h"
#include "Game/LevelState/LevelFlowList.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// Keyed text variables: the named variables of the screens' texts, each written into the screen's
// keyed values (KeyedValues) under its key. A variable holds a formatted text, made from a value by
// the formatting its concrete subclass supplies, and a fallback text; the triggers beside the
// screen's buttons tell it which to write. Every write goes through KeyedValues.SetValue, so the
// same text again tells nobody and an unknown key is a warning that stores nothing. Main thread.

namespace Tarnwell
{
class KeyedValues;
class UIView;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

using TextArguments = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
using ObjectSource = Tarnwell::IValue<Ref<System::Object>>;

// Writes the list source's item as formatted text once asked to; tells its dependants whenever an
// item of the list changes. Items added after the list became ready are heard from the next enable.
class ListTextVariable : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ListTextVariable, Tarnwell::InjectableBehaviour, "Game", "ListTextVariable")
    ListTextVariable();

    static constexpr const char* kDefaultKey = "list";

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, fallbackText);
    MIREL_FIELD(Ref<System::String>, formattedText);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelFlowList>, listSource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelFlowList::ReadyHandler>, onListReady, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::SourceChangedHandler>, onItemChanged, Mirel::ScriptRuntime::kFieldPrivate);

    virtual Ref<System::String> Format(Ref<System::Object> value) = 0;
    void Write(Ref<System::Object> value);
    void WriteFallback();
    MIREL_METHOD(Format)
    MIREL_METHOD(Write)
    MIREL_METHOD(WriteFallback)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnDependenciesChanged)

    void OnListReady();
    void OnItemChanged(Ref<Tarnwell::IObservableSource> item);
    MIREL_METHOD(OnListReady)
    MIREL_METHOD(OnItemChanged)

private:
    // Each item is unsubscribed first, so a second call adds no second handler.
    void ListenToItems();
    void StopListeningToItems();
};

// Formats the arguments it is given.
class ArgumentTextVariable : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentTextVariable, Tarnwell::InjectableBehaviour, "Game", "ArgumentTextVariable")
    ArgumentTextVariable() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, formattedText);
    MIREL_FIELD(Ref<System::String>, fallbackText);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);

    virtual Ref<System::String> Format(Ref<TextArguments> arguments) = 0;
    void Write(Ref<TextArguments> arguments);
    void WriteFallback();
    MIREL_METHOD(Format)
    MIREL_METHOD(Write)
    MIREL_METHOD(WriteFallback)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Formats its observable value with the arguments it is given; whoever owns the value sets it.
class ObservableTextVariable : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObservableTextVariable, Tarnwell::InjectableBehaviour, "Game",
                                    "ObservableTextVariable")
    ObservableTextVariable();

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, formattedText);
    MIREL_FIELD(Ref<System::String>, fallbackText);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::ObservableValue>, value, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::ObservableValue> get_Value() { return value; }
    MIREL_METHOD(get_Value)

    virtual Ref<System::String> Format(Ref<System::Object> current, Ref<TextArguments> arguments) = 0;
    void Write(Ref<TextArguments> arguments);
    void WriteFallback();
    MIREL_METHOD(Format)
    MIREL_METHOD(Write)
    MIREL_METHOD(WriteFallback)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// The conversion a view's text variable passes its input through.
class TextValueConverter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextValueConverter, Tarnwell::InjectableBehaviour, "Game", "TextValueConverter")
    TextValueConverter() : InjectableBehaviour() {}

    virtual Ref<System::Object> Convert(Ref<System::Object> input) = 0;
    MIREL_METHOD(Convert)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// An observable text variable of one view: its value is its input through the converter, worked
// out again on every refresh while the view is shown and never while it is hidden, so a hidden
// screen costs nothing and shows the current value once it opens.
class ViewTextVariable : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ViewTextVariable, Tarnwell::InjectableBehaviour, "Game", "ViewTextVariable")
    ViewTextVariable();

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, formattedText);
    MIREL_FIELD(Ref<System::String>, fallbackText);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::UIView>, view, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TextValueConverter>, converter, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::ObservableValue>, value, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::ObservableValue> get_Value() { return value; }
    MIREL_METHOD(get_Value)

    // The input the converter turns into the value.
    virtual Ref<System::Object> GetInput() = 0;
    virtual Ref<System::String> Format(Ref<System::Object> current, Ref<TextArguments> arguments) = 0;
    // The input through the converter becomes the value (its listeners hear of a new one).
    void Recompute();
    void Write(Ref<TextArguments> arguments);
    void WriteFallback();
    MIREL_METHOD(GetInput)
    MIREL_METHOD(Format)
    MIREL_METHOD(Recompute)
    MIREL_METHOD(Write)
    MIREL_METHOD(WriteFallback)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// The triggers: each acts on its variable when its button is clicked (the scenes wire which
// button); a trigger without its variable is refused by the injection.
class ListFallbackTrigger : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ListFallbackTrigger, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ListFallbackTrigger")
    ListFallbackTrigger() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<ListTextVariable>, variable, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// Writes its source's value; a source without a value writes nothing.
class ListValueTrigger : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ListValueTrigger, Tarnwell::CachedComponentBehaviour, "Game", "ListValueTrigger")
    ListValueTrigger() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD_F(Ref<ObjectSource>, source, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ListTextVariable>, variable, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

class ArgumentFallbackTrigger : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentFallbackTrigger, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ArgumentFallbackTrigger")
    ArgumentFallbackTrigger() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<ArgumentTextVariable>, variable, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

class ArgumentValueTrigger : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentValueTrigger, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ArgumentValueTrigger")
    ArgumentValueTrigger() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<TextArguments>, arguments);
    MIREL_FIELD_F(Ref<ArgumentTextVariable>, variable, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

class ObservableFallbackTrigger : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObservableFallbackTrigger, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ObservableFallbackTrigger")
    ObservableFallbackTrigger() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<ObservableTextVariable>, variable, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

class ObservableValueTrigger : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObservableValueTrigger, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ObservableValueTrigger")
    ObservableValueTrigger() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<TextArguments>, arguments);
    MIREL_FIELD_F(Ref<ObservableTextVariable>, variable, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// What a source forwarder feeds.
class IValueReceiver
{
    MIREL_INTERFACE(IValueReceiver, "Game", "IValueReceiver")
    virtual void Receive(Ref<System::Object> value) = 0;
    MIREL_METHOD(Receive)

protected:
    ~IValueReceiver() = default;
};

// Passes its source's value (null while it has none) to the receiver.
class SourceForwarder : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SourceForwarder, Tarnwell::CachedComponentBehaviour, "Game", "SourceForwarder")
    SourceForwarder() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD_F(Ref<ObjectSource>, source, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IValueReceiver>, receiver, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

} // namespace Game

namespace Game
{

// Marks an object of a screen's text variables; it has no behaviour of its own.
class TextVariableMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TextVariableMarker, MirelEngine::MonoBehaviour, "Game", "TextVariableMarker")
};

} // namespace Game
