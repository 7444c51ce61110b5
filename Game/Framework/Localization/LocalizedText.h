#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "ScriptAPI/UI/Text.h"

// A localized text of the user interface: shows the translation of its key on the text element
// beside it, its backslash escapes decoded, upper-cased when asked. It refreshes once its
// localization is injected, whenever the localization reports a change (a new language, so every
// text shows the new language in the frame of the switch) and when its key is set. Derived texts
// choose their key through GetKey and finish the text through PostProcess (the token texts fill
// their tokens there). A missing text element leaves the text unshown; a missing localization
// (reported by its lookup) makes a refresh raise NullReferenceException. Main thread.
namespace Game
{

class LocalizedText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalizedText, Tarnwell::InjectableBehaviour, "Game", "LocalizedText")
    LocalizedText() : InjectableBehaviour() {}

    MIREL_FIELD(bool, upperCase) = false;
    MIREL_FIELD_F(Ref<MirelEngine::UI::Text>, textElement, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);

    // Writes Compose's text into the text element while it is live.
    void UpdateText();
    // The localization's text of GetKey, its escapes decoded, through PostProcess.
    Ref<System::String> Compose();
    virtual Ref<System::String> GetKey() { return key; }
    // Upper-cased (the runtime's one culture is the invariant one) when upperCase is set.
    virtual Ref<System::String> PostProcess(Ref<System::String> text)
    {
        return upperCase && !text.IsNull() ? text->ToUpperInvariant() : text;
    }
    // Stores the key and updates the text.
    void SetKey(Ref<System::String> text)
    {
        key = text;
        UpdateText();
    }
    MIREL_METHOD(UpdateText)
    MIREL_METHOD(Compose)
    MIREL_METHOD(GetKey)
    MIREL_METHOD(PostProcess)
    MIREL_METHOD(SetKey)

    // Caches the sibling text element and injects the localization.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
