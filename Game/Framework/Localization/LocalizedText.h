#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "ScriptAPI/UI/Text.h"

// A localized text of the user interface: shows the translation of its key on the label beside
// it, its backslash escapes decoded, upper-cased when asked. It refreshes once its localization is
// injected, whenever the localization reports a change (a new language) and when its key is set.
// The token texts derive from it and supply their key and formatting through GetKey and
// FormatText. A missing label leaves the text unshown; a missing localization (reported by its
// lookup) makes a refresh raise NullReferenceException. Main thread.
namespace Game
{

class LocalizedText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalizedText, Tarnwell::InjectableBehaviour, "Game", "LocalizedText")
    LocalizedText() : InjectableBehaviour() {}

    MIREL_FIELD(bool, upperCase) = false;
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, label, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    virtual Ref<System::String> GetKey() { return key; }
    // Upper-cased (the runtime's one culture is the invariant one) when upperCase is set.
    virtual Ref<System::String> FormatText(Ref<System::String> text)
    {
        return upperCase && !text.IsNull() ? text->ToUpperInvariant() : text;
    }
    // Stores the key and refreshes the text.
    void set_Key(Ref<System::String> value)
    {
        key = value;
        OnDependenciesChanged();
    }
    Ref<System::String> get_Key() const { return key; }
    MIREL_METHOD(GetKey)
    MIREL_METHOD(FormatText)
    MIREL_METHOD(set_Key)
    MIREL_METHOD(get_Key)

    // Caches the sibling label and injects the localization.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
