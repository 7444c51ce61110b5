/*
 * Turns injected dependencies into the text or colour of a UI label, with one template for each
 * number of dependencies. DeclareDependencies has to run first: it stores the Text component in
 * label and injects the dependencies into their fields. OnDependenciesChanged then calls the base
 * class and Refresh, which passes those fields to the virtual GetText or GetColor and hands the
 * answer to the shared writers in TextBindingDetail. No template remembers its last answer, so
 * each refresh computes it afresh.
 */
#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/UI/Text.h"

// Labels bound to one, two or three injected dependencies: a concrete label names its dependency
// types and supplies GetText (or GetColor); at every refresh (after injection and after each
// change of an observed dependency) the answer is written to the sibling Text. A null text leaves
// the label as it is; backslash escapes in a text are decoded first. The label must sit on the same
// game object: without one a refresh raises NullReferenceException. Main thread only.
namespace Tarnwell
{

namespace TextBindingDetail
{
// The decoded text on the label; null changes nothing.
void WriteText(const Ref<MirelEngine::UI::Text>& label, Ref<System::String> text);
// Unlike WriteText it has no value meaning "no change", so a missing label raises on every call.
void WriteColor(const Ref<MirelEngine::UI::Text>& label, MirelEngine::Color color);
} // namespace TextBindingDetail

template <class T1>
class UITextBinding : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS(UITextBinding, InjectableBehaviour, "Tarnwell", "UITextBinding", T1)
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    // Goes to Inject together with the type, so it has to be set before DeclareDependencies runs.
    MIREL_FIELD(Ref<System::String>, firstName);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);

    // Raises unless overridden, so a concrete label without its own GetText fails at its first
    // refresh.
    virtual Ref<System::String> GetText(Ref<T1> /*first*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(GetText)

    Ref<DependencySet> DeclareDependencies() override
    {
        // Looked up here and reused by Refresh, which does not search again: a Text added or
        // replaced later is not picked up until the dependencies are declared again. A missing one
        // goes unnoticed here and raises only when something is written.
        label = GetComponent<MirelEngine::UI::Text>();
        Ref<InjectableBehaviour> self(this);
        // A subclass that overrides this method has to call it as well, or label and first stay
        // unset.
        return Combine2(Empty(), Inject<T1>(self, first, firstName));
    }
    void OnDependenciesChanged() override
    {
        // The base handles the change before GetText reads the dependency; an override in a
        // concrete label should call this method, or the label stops refreshing.
        InjectableBehaviour::OnDependenciesChanged();
        Refresh();
    }
    // GetText runs before the label is checked, so its side effects and exceptions come first even
    // when the label is missing.
    void Refresh() { TextBindingDetail::WriteText(label, GetText(first)); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Refresh)
};

template <class T1, class T2>
class UITextBinding2 : public InjectableBehaviour
{
    // Shares its script name with the one-dependency form and differs there by its type arguments.
    // The C++ name has to be distinct because class templates cannot be overloaded on their number
    // of parameters.
    MIREL_GENERIC_CLASS(UITextBinding2, InjectableBehaviour, "Tarnwell", "UITextBinding", T1, T2)
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, firstName);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, secondName);
    MIREL_FIELD_F(Ref<T2>, second, Mirel::ScriptRuntime::kFieldPrivate);

    // Gets both dependencies whichever of them changed, and the arguments do not tell which one
    // did.
    virtual Ref<System::String> GetText(Ref<T1> /*first*/, Ref<T2> /*second*/)
    {
        ComputedValueDetail::ThrowNotImplemented();
    }
    MIREL_METHOD(GetText)

    Ref<DependencySet> DeclareDependencies() override
    {
        label = GetComponent<MirelEngine::UI::Text>();
        Ref<InjectableBehaviour> self(this);
        // C++ does not fix the order in which function arguments are evaluated, so either Inject
        // may run first; neither can count on the other's field being filled.
        return Combine3(Empty(), Inject<T1>(self, first, firstName), Inject<T2>(self, second, secondName));
    }
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        Refresh();
    }
    void Refresh() { TextBindingDetail::WriteText(label, GetText(first, second)); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Refresh)
};

template <class T1, class T2, class T3>
class UITextBinding3 : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS(UITextBinding3, InjectableBehaviour, "Tarnwell", "UITextBinding", T1, T2, T3)
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, firstName);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, secondName);
    MIREL_FIELD_F(Ref<T2>, second, Mirel::ScriptRuntime::kFieldPrivate);
    // Declared ahead of its name, unlike the two pairs above; Inject is given both members
    // explicitly, so the lookup does not depend on this order.
    MIREL_FIELD_F(Ref<T3>, third, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, thirdName);

    virtual Ref<System::String> GetText(Ref<T1> /*first*/, Ref<T2> /*second*/, Ref<T3> /*third*/)
    {
        ComputedValueDetail::ThrowNotImplemented();
    }
    MIREL_METHOD(GetText)

    Ref<DependencySet> DeclareDependencies() override
    {
        label = GetComponent<MirelEngine::UI::Text>();
        Ref<InjectableBehaviour> self(this);
        // The count in the Combine name includes Empty(), hence Combine4 for three dependencies.
        return Combine4(Empty(), Inject<T1>(self, first, firstName), Inject<T2>(self, second, secondName),
                        Inject<T3>(self, third, thirdName));
    }
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        Refresh();
    }
    void Refresh() { TextBindingDetail::WriteText(label, GetText(first, second, third)); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Refresh)
};

template <class T1>
class UIColorBinding : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS(UIColorBinding, InjectableBehaviour, "Tarnwell", "UIColorBinding", T1)
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, firstName);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);

    // There is no answer that leaves the colour alone, as a null text does for GetText; an
    // override that wants no change has to return the colour the label already has.
    virtual MirelEngine::Color GetColor(Ref<T1> /*first*/) { ComputedValueDetail::ThrowNotImplemented(); }
    MIREL_METHOD(GetColor)

    Ref<DependencySet> DeclareDependencies() override
    {
        label = GetComponent<MirelEngine::UI::Text>();
        Ref<InjectableBehaviour> self(this);
        return Combine2(Empty(), Inject<T1>(self, first, firstName));
    }
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        Refresh();
    }
    // Raises on each refresh without a label, where the text form raises only for a text that is
    // not null.
    void Refresh() { TextBindingDetail::WriteColor(label, GetColor(first)); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Refresh)
};

template <class T1, class T2>
class UIColorBinding2 : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS(UIColorBinding2, InjectableBehaviour, "Tarnwell", "UIColorBinding", T1, T2)
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, firstName);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, secondName);
    MIREL_FIELD_F(Ref<T2>, second, Mirel::ScriptRuntime::kFieldPrivate);

    virtual MirelEngine::Color GetColor(Ref<T1> /*first*/, Ref<T2> /*second*/)
    {
        ComputedValueDetail::ThrowNotImplemented();
    }
    MIREL_METHOD(GetColor)

    Ref<DependencySet> DeclareDependencies() override
    {
        label = GetComponent<MirelEngine::UI::Text>();
        Ref<InjectableBehaviour> self(this);
        // As in UITextBinding2, the order of the two injections is unspecified.
        return Combine3(Empty(), Inject<T1>(self, first, firstName), Inject<T2>(self, second, secondName));
    }
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        Refresh();
    }
    void Refresh() { TextBindingDetail::WriteColor(label, GetColor(first, second)); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Refresh)
};

} // namespace Tarnwell
