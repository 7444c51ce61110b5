#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

// Named text values of a screen (which tab, mode or page is current), held by one scene component.
// The keys are the entries stored with it; nothing adds or removes keys at run time. Setting a
// different value notifies the registry's dependants, so the views and setters wired to it
// refresh. Keys and values compare ordinally; an unregistered key is reported with a warning and
// never created. Main thread only.

namespace Tarnwell
{
class ClipNamePair;
} // namespace Tarnwell

namespace Tarnwell
{

class KeyedValueEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedValueEntry, System::Object, "Tarnwell", "KeyedValueEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    KeyedValueEntry();

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, value);
    MIREL_FIELD(Ref<System::String>, initialValue);
};

class KeyedValues : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedValues, InjectableBehaviour, "Tarnwell", "KeyedValues")
    KeyedValues() : InjectableBehaviour() {}

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<KeyedValueEntry>>;
    using EntryMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<KeyedValueEntry>>;
    static constexpr const char* kUnknownKey = "KeyedValues: no such key ";
    static constexpr const char* kDuplicateKey = "KeyedValues: a second entry for the key ";

    MIREL_FIELD(Ref<EntryArray>, entries);
    MIREL_FIELD_F(Ref<EntryMap>, lookup, Mirel::ScriptRuntime::kFieldPrivate);

    // Outside the editor every entry starts at its initial value; then the lookup is built. A
    // second entry with a key already seen is left out of it, with an error naming the key.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    void SetValue(Ref<System::String> key, Ref<System::String> value);
    bool Matches(Ref<System::String> key, Ref<System::String> value);
    MIREL_METHOD(SetValue)
    MIREL_METHOD(Matches)

private:
    // The key's entry, or null after the unregistered-key warning.
    Ref<KeyedValueEntry> Find(Ref<System::String> key);
};

// Writes one configured value under one configured key when applied by a UI event.
class KeyedValueSetter : public CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedValueSetter, CachedComponentBehaviour, "Tarnwell", "KeyedValueSetter")
    KeyedValueSetter();

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, value);
    MIREL_FIELD_F(Ref<KeyedValues>, registry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<DependencySet> DeclareDependencies() override;
    void OnClick() override { Apply(); }
    // Nothing while disabled.
    void Apply();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(Apply)
};

// Visible exactly while its key holds the expected value. Left at NameMarker, the expected value is
// the name of the view's game object, so sibling views named after the values of one key need no
// configuration: the one named like the current value shows.
class KeyedValueView : public UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyedValueView, UIView, "Tarnwell", "KeyedValueView")
    KeyedValueView();
    static constexpr const char* NameMarker = "<object name>";

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, expectedValue);
    MIREL_FIELD_F(Ref<KeyedValues>, registry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override { Refresh(); }
    void Refresh();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Refresh)
};

// Copies its two names into the injected pair when applied (its own hide name first, the pair's
// show name first).
class ClipNamePairSetter : public CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ClipNamePairSetter, CachedComponentBehaviour, "Tarnwell", "ClipNamePairSetter")
    ClipNamePairSetter();
    static constexpr const char* kInitialHideName = "Hide";
    static constexpr const char* kInitialShowName = "Show";

    MIREL_FIELD(Ref<System::String>, hideName);
    MIREL_FIELD(Ref<System::String>, showName);
    MIREL_FIELD_F(Ref<ClipNamePair>, target, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<DependencySet> DeclareDependencies() override;
    void OnClick() override { Apply(); }
    void Apply();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(Apply)
};

} // namespace Tarnwell
