/*
 * Writes formatted or fallback texts into a screen's keyed values when a trigger is clicked. The
 * click handler reaches its variable through Live and calls Write or WriteFallback; Write runs the
 * subclass's Format, keeps the result in formattedText and hands it to WriteKeyed, where both
 * paths end. The list and view variables also announce changes with NotifyChanged, but their
 * change handlers call no Write. References are filled from the sets DeclareDependencies returns,
 * so a write before the keyed values are injected raises a null reference. SourceForwarder feeds a
 * receiver instead of a variable.
 */
#include "Game/UI/Text/TextVariables.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/KeyedValues.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::InjectableBehaviour;

namespace
{
Ref<System::String> EmptyText()
{
    return Ref<System::String>(System::String::New(""));
}

void WriteKeyed(const Ref<Tarnwell::KeyedValues>& keyedValues, const Ref<System::String>& key,
                const Ref<System::String>& text)
{
    // Raises the managed null reference exception instead of calling through a null pointer.
    if (keyedValues.IsNull())
        SR::ThrowNullReference();
    keyedValues->SetValue(key, text);
}

// Whether the source has a value: an optional value says so itself; any other source has one while
// it answers an object.
bool SourceHasValue(const Ref<ObjectSource>& source)
{
    // A null source counts as having no value, so callers can pass their reference unchecked.
    System::Object* object = source.GetObject();
    if (object == nullptr)
        return false;
    // The optional interface is looked up on the object behind the source, because ObjectSource
    // itself does not offer get_HasValue.
    if (auto* optional = dynamic_cast<Tarnwell::IOptionalValue*>(object))
        return optional->get_HasValue();
    // This reads the value just to test it, so a caller that then takes the value reads it a
    // second time.
    return !source->get_Value().IsNull();
}

// Tests for a null reference only. Whether the engine object still exists is a separate question,
// which OnDisableEx asks with EngineObjectIsAlive.
template <class Variable>
Variable& Live(const Ref<Variable>& variable)
{
    if (variable.IsNull())
        SR::ThrowNullReference();
    return *variable.Get();
}
} // namespace

// --- ListTextVariable ---

ListTextVariable::ListTextVariable()
    : InjectableBehaviour(), key(System::String::New(kDefaultKey)), fallbackText(EmptyText()),
      formattedText(EmptyText())
{
    // Both handlers are bound once and kept, so enabling and disabling pass the same handler
    // objects to the add and remove calls.
    Ref<ListTextVariable> self(this);
    onListReady = LevelFlowList::ReadyHandler::Bind<&ListTextVariable::OnListReady>(self);
    onItemChanged = Tarnwell::SourceChangedHandler::Bind<&ListTextVariable::OnItemChanged>(self);
}

Ref<Tarnwell::DependencySet> ListTextVariable::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<Tarnwell::KeyedValues>(self, keyedValues), Inject<LevelFlowList>(self, listSource));
}

void ListTextVariable::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    Live(listSource).add_Ready(onListReady);
    // A list that became ready before this enable may not announce it again, so its items are
    // subscribed to here. If OnListReady runs as well, ListenToItems replaces the handlers and
    // does not double them.
    if (listSource->get_IsReady())
        ListenToItems();
}

void ListTextVariable::OnDisableEx()
{
    // The list can be destroyed before this variable, for example while a scene is torn down; its
    // items and event are then left alone.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(listSource.Get())))
    {
        StopListeningToItems();
        listSource->remove_Ready(onListReady);
    }
    InjectableBehaviour::OnDisableEx();
}

void ListTextVariable::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // Dependants are told only once both references are ready, so a change that arrives with just
    // one of them in place passes silently.
    if (IsDependencyReady(Ref<InjectableBehaviour>(keyedValues.Get())) &&
        IsDependencyReady(Ref<InjectableBehaviour>(listSource.Get())))
        NotifyChanged();
}

void ListTextVariable::OnListReady()
{
    // Subscribes before telling dependants, so an item that changes during the notification is
    // already heard.
    ListenToItems();
    NotifyChanged();
}

// Which item changed makes no difference. The stored text stays as it was until a trigger calls
// Write.
void ListTextVariable::OnItemChanged(Ref<Tarnwell::IObservableSource> /*item*/)
{
    NotifyChanged();
}

void ListTextVariable::ListenToItems()
{
    Ref<LevelFlowList::ItemList> items = listSource->get_Items();
    // Null entries in the list are skipped.
    for (int32_t i = 0; i < items->Count(); ++i)
        if (Ref<Tarnwell::IObservableSource> item = (*items)[i]; !item.IsNull())
        {
            item->Unsubscribe(onItemChanged);
            item->Subscribe(onItemChanged);
        }
}

void ListTextVariable::StopListeningToItems()
{
    Ref<LevelFlowList::ItemList> items = listSource->get_Items();
    for (int32_t i = 0; i < items->Count(); ++i)
        if (Ref<Tarnwell::IObservableSource> item = (*items)[i]; !item.IsNull())
            item->Unsubscribe(onItemChanged);
}

// A null value is passed on as it is, so Format has to cope with it. The field is set before the
// keyed write, so it holds the new text even when that write throws.
void ListTextVariable::Write(Ref<System::Object> value)
{
    formattedText = Format(value);
    WriteKeyed(keyedValues, key, formattedText);
}

// Leaves formattedText alone, so after a fallback it still holds the last formatted text and not
// the one on display.
void ListTextVariable::WriteFallback()
{
    WriteKeyed(keyedValues, key, fallbackText);
}

// --- ArgumentTextVariable ---

Ref<Tarnwell::DependencySet> ArgumentTextVariable::DeclareDependencies()
{
    return Combine2(Empty(), Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), keyedValues));
}

void ArgumentTextVariable::Write(Ref<TextArguments> arguments)
{
    formattedText = Format(arguments);
    WriteKeyed(keyedValues, key, formattedText);
}

void ArgumentTextVariable::WriteFallback()
{
    WriteKeyed(keyedValues, key, fallbackText);
}

// --- ObservableTextVariable ---

ObservableTextVariable::ObservableTextVariable() : InjectableBehaviour(), value(SR::New<Tarnwell::ObservableValue>())
{
}

Ref<Tarnwell::DependencySet> ObservableTextVariable::DeclareDependencies()
{
    return Combine2(Empty(), Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), keyedValues));
}

// The value is read at the moment of writing; setting it beforehand does not by itself call Write.
void ObservableTextVariable::Write(Ref<TextArguments> arguments)
{
    formattedText = Format(value->get_Value(), arguments);
    WriteKeyed(keyedValues, key, formattedText);
}

void ObservableTextVariable::WriteFallback()
{
    WriteKeyed(keyedValues, key, fallbackText);
}

// --- ViewTextVariable ---

ViewTextVariable::ViewTextVariable() : InjectableBehaviour(), value(SR::New<Tarnwell::ObservableValue>())
{
}

Ref<Tarnwell::DependencySet> ViewTextVariable::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine4(Empty(), Inject<Tarnwell::KeyedValues>(self, keyedValues), Inject<Tarnwell::UIView>(self, view),
                    Inject<TextValueConverter>(self, converter));
}

void ViewTextVariable::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // The view is asked whether it is shown only after it has been found ready. While it is hidden
    // the return also skips NotifyChanged.
    if (!IsDependencyReady(Ref<InjectableBehaviour>(view.Get())) ||
        !IsDependencyReady(Ref<InjectableBehaviour>(converter.Get())) || !view->get_IsShown())
        return;
    // The value is renewed before the notification, so dependants that read it in response get the
    // new one.
    Recompute();
    NotifyChanged();
}

void ViewTextVariable::Recompute()
{
    value->set_Value(Live(converter).Convert(GetInput()));
}

// Formats the value of the last Recompute and does not ask for the input again, so a write while
// the view is hidden uses the value from when it was last refreshed.
void ViewTextVariable::Write(Ref<TextArguments> arguments)
{
    formattedText = Format(value->get_Value(), arguments);
    WriteKeyed(keyedValues, key, formattedText);
}

void ViewTextVariable::WriteFallback()
{
    WriteKeyed(keyedValues, key, fallbackText);
}

// --- Triggers ---

Ref<Tarnwell::DependencySet> ListFallbackTrigger::DeclareDependencies()
{
    // The base class's set is kept and extended, where the variables above start from Empty();
    // dropping it would lose whatever the base declares.
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<ListTextVariable>(Ref<InjectableBehaviour>(this), variable));
}

void ListFallbackTrigger::OnClick()
{
    Live(variable).WriteFallback();
}

Ref<Tarnwell::DependencySet> ListValueTrigger::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    Ref<InjectableBehaviour> self(this);
    return Combine3(own, Inject<ObjectSource>(self, source, sourceName, false, true),
                    Inject<ListTextVariable>(self, variable));
}

void ListValueTrigger::OnClick()
{
    // Leaves before the variable is touched, so a click without a value raises nothing and the
    // earlier text stays.
    if (!SourceHasValue(source))
        return;
    Live(variable).Write(source->get_Value());
}

Ref<Tarnwell::DependencySet> ArgumentFallbackTrigger::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<ArgumentTextVariable>(Ref<InjectableBehaviour>(this), variable));
}

void ArgumentFallbackTrigger::OnClick()
{
    Live(variable).WriteFallback();
}

Ref<Tarnwell::DependencySet> ArgumentValueTrigger::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<ArgumentTextVariable>(Ref<InjectableBehaviour>(this), variable));
}

void ArgumentValueTrigger::OnClick()
{
    // Passes the trigger's own arguments unchanged, null included, so Format has to handle an
    // unset array.
    Live(variable).Write(arguments);
}

Ref<Tarnwell::DependencySet> ObservableFallbackTrigger::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<ObservableTextVariable>(Ref<InjectableBehaviour>(this), variable));
}

void ObservableFallbackTrigger::OnClick()
{
    Live(variable).WriteFallback();
}

Ref<Tarnwell::DependencySet> ObservableValueTrigger::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<ObservableTextVariable>(Ref<InjectableBehaviour>(this), variable));
}

void ObservableValueTrigger::OnClick()
{
    // Only the arguments come from the trigger. The variable adds its current value, so two clicks
    // with equal arguments can write different texts.
    Live(variable).Write(arguments);
}

Ref<Tarnwell::DependencySet> SourceForwarder::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    Ref<InjectableBehaviour> self(this);
    return Combine3(own, Inject<ObjectSource>(self, source, sourceName, false, true),
                    Inject<IValueReceiver>(self, receiver));
}

void SourceForwarder::OnClick()
{
    if (receiver.IsNull())
        SR::ThrowNullReference();
    // Unlike ListValueTrigger, a click without a value still reaches the other side: Receive is
    // called with null, so each receiver must accept it.
    receiver->Receive(SourceHasValue(source) ? source->get_Value() : nullptr);
}

} // namespace Game
