/*
 * Resolves text keys to entry objects through a dictionary built from the stored array while
 * dependencies are declared; both hold the same entries, so a write through the lookup also shows
 * in the array. Setters push their configured text from Apply, the registry notifies when the text
 * differs, and views compare again in Refresh. The declarations also supply the registry and
 * target references, so they must run first: a null one raises a null reference when it is
 * reached.
 */
#include "Game/Framework/Values/KeyedValues.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Framework/Components/ClipNamePair.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::String;
using Text = Ref<String>;

namespace
{
Text Empty_()
{
    return String::New("");
}

// Ordinal equality where two missing texts are equal and a missing one differs from any other.
bool SameText(const Text& a, const Text& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return String::Equals(a, b);
}
} // namespace

KeyedValueEntry::KeyedValueEntry()
{
    key = Empty_();
    value = Empty_();
    initialValue = Empty_();
}

// --- KeyedValues ---

Ref<DependencySet> KeyedValues::DeclareDependencies()
{
    if (entries.IsNull())
        SR::ThrowNullReference();
    // In the editor the stored value is kept, even where it differs from initialValue. Elsewhere a
    // repeated declaration discards values set since the last one, without a notification.
    if (!MirelEngine::Application::get_isEditor())
        for (int32_t i = 0; i < entries->GetLength(); ++i)
        {
            Ref<KeyedValueEntry> entry = (*entries)[i];
            if (entry.IsNull())
                SR::ThrowNullReference();
            entry->value = entry->initialValue;
        }
    // Filled locally and assigned to lookup only when complete, so an exception on a null entry or
    // key leaves the previous lookup in place. With entries ("tab", "A") and ("tab", "B"),
    // Matches("tab", "A") is true, and later writes never reach the second entry.
    Ref<EntryMap> map = EntryMap::New();
    for (int32_t i = 0; i < entries->GetLength(); ++i)
    {
        Ref<KeyedValueEntry> entry = (*entries)[i];
        if (entry.IsNull())
            SR::ThrowNullReference();
        if (entry->key.IsNull())
            SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(String::New("key")));
        // One bad entry must not take the whole registry down: the first entry of a key wins.
        if (!map->TryAdd(entry->key, entry))
            MirelEngine::Debug::DebugLogErrorWithContext(String::Concat(String::New(kDuplicateKey),
                                                                        StringHelpers::Quote(entry->key)),
                                                         Ref<KeyedValues>(this));
    }
    lookup = map;
    return Empty();
}

Ref<KeyedValueEntry> KeyedValues::Find(Text key)
{
    if (lookup.IsNull())
        SR::ThrowNullReference();
    // A null key is raised as an error, while an unknown one only warns and gives null, which
    // callers must check.
    if (key.IsNull())
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(String::New("key")));
    Ref<KeyedValueEntry> entry;
    if (!lookup->TryGetValue(key, entry))
    {
        MirelEngine::Debug::DebugLogWarningWithContext(String::Concat(String::New(kUnknownKey),
                                                                      StringHelpers::Quote(key)),
                                                       Ref<KeyedValues>(this));
        return nullptr;
    }
    return entry;
}

void KeyedValues::SetValue(Text key, Text value)
{
    Ref<KeyedValueEntry> entry = Find(key);
    // With "A" held, setting "A" stops here; setting "B" goes on to store it, then notifies, so a
    // dependant that refreshes in response reads "B".
    if (entry.IsNull() || SameText(entry->value, value))
        return;
    entry->value = value;
    NotifyChanged();
}

bool KeyedValues::Matches(Text key, Text value)
{
    // An unknown key gives false even when the value asked for is null, and logs its warning on
    // each call.
    Ref<KeyedValueEntry> entry = Find(key);
    return !entry.IsNull() && SameText(entry->value, value);
}

// --- KeyedValueSetter ---

KeyedValueSetter::KeyedValueSetter()
{
    key = Empty_();
    value = Empty_();
}

Ref<DependencySet> KeyedValueSetter::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<KeyedValues>(Ref<InjectableBehaviour>(this), registry));
}

void KeyedValueSetter::Apply()
{
    // Checked before the registry, so a disabled setter without one returns quietly instead of
    // raising.
    if (!get_enabled())
        return;
    if (registry.IsNull())
        SR::ThrowNullReference();
    registry->SetValue(key, value);
}

// --- KeyedValueView ---

KeyedValueView::KeyedValueView()
{
    key = Empty_();
    expectedValue = String::New(NameMarker);
}

namespace
{
// The view's two-step declaration: the expected value and the registry, then nothing.
Ref<System::Collections::IEnumerator> DeclareKeyedValueView(Ref<KeyedValueView> view)
{
    // The name replaces the marker in the field itself, so a later renaming of the object is not
    // followed. A view on an object named "Shop" then expects "Shop".
    if (SameText(view->expectedValue, String::New(KeyedValueView::NameMarker)))
        view->expectedValue = view->get_gameObject()->get_name();
    // The qualified call bypasses virtual dispatch, which would lead back into the view's own
    // override and start this declaration again.
    Ref<DependencySet> own = view->UIView::DeclareDependencies();
    co_yield InjectableBehaviour::Combine2(
        own, InjectableBehaviour::Inject<KeyedValues>(Ref<InjectableBehaviour>(view.Get()), view->registry));
}
} // namespace

Ref<DependencySet> KeyedValueView::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = DeclareKeyedValueView(Ref<KeyedValueView>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void KeyedValueView::Refresh()
{
    if (registry.IsNull())
        SR::ThrowNullReference();
    // A mismatch is passed as a present false, not as a missing value.
    SetVisible(OptionalBool::Of(registry->Matches(key, expectedValue)));
}

// --- ClipNamePairSetter ---

ClipNamePairSetter::ClipNamePairSetter()
{
    hideName = String::New(kInitialHideName);
    showName = String::New(kInitialShowName);
}

Ref<DependencySet> ClipNamePairSetter::DeclareDependencies()
{
    Set own = CachedComponentBehaviour::DeclareDependencies();
    return Combine2(own, Inject<ClipNamePair>(Ref<InjectableBehaviour>(this), target));
}

void ClipNamePairSetter::Apply()
{
    if (!get_enabled())
        return;
    if (target.IsNull())
        SR::ThrowNullReference();
    // Both names are overwritten on each enabled call, with no comparison and no notification from
    // here.
    target->showName = showName;
    target->hideName = hideName;
}

} // namespace Tarnwell
