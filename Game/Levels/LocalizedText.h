#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// A localized text of the user interface: shows the translation of its key on the label beside
// it, upper-cased when asked. The token texts derive from it and supply their key and formatting
// through GetKey and FormatText. Main thread.
namespace Game
{

class LocalizedText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LocalizedText, Tarnwell::InjectableBehaviour, "Game", "LocalizedText")
    LocalizedText() : InjectableBehaviour() {}

    MIREL_FIELD(bool, upperCase) = false;
    MIREL_FIELD(Ref<System::String>, key);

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

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
