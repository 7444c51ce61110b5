#pragma once

#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

// A localized text that shows a value of one injected source: a derived label turns the source
// into text through Describe, and the label shows the translation of its key (when one is set)
// followed by a space and that text, or the text alone without a key. The source is found by
// type, under the name set in the scene when there is one; the label refreshes with the
// localization and whenever the source reports a change. A missing source makes a refresh raise
// NullReferenceException, as the derived Describe reads it. Main thread only.
namespace Game
{

template <class T>
class ValueLabel : public LocalizedText
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ValueLabel, LocalizedText, "Game", "ValueLabel", T)
    ValueLabel() : LocalizedText() {}

    static constexpr const char* kKeySeparator = " ";

    MIREL_FIELD(Ref<System::String>, sourceName);
    MIREL_FIELD_F(Ref<T>, source, Mirel::ScriptRuntime::kFieldPrivate);

    // The text of the source, handed back through text.
    virtual void Describe(Ref<T> /*value*/, Ref<System::String>& /*text*/)
    {
        Tarnwell::ComputedValueDetail::ThrowNotImplemented();
    }
    MIREL_METHOD(Describe)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        Ref<Tarnwell::DependencySet> localized = LocalizedText::DeclareDependencies();
        return Combine2(localized, Inject<T>(Ref<InjectableBehaviour>(this), source, sourceName));
    }
    // Without a key there is no translated part: the described text alone.
    Ref<System::String> PostProcess(Ref<System::String> translated) override
    {
        Ref<System::String> described;
        Describe(source, described);
        if (!System::String::IsNullOrEmpty(GetKey()) && !translated.IsNull())
            described = System::String::Concat(translated, Ref<System::String>(System::String::New(kKeySeparator)), described);
        return LocalizedText::PostProcess(described);
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(PostProcess)
};

} // namespace Game
