#pragma once

#include "Game/Framework/Values/ComputedValue.h"
#include "Game/UI/Fading/CanvasGroupFader.h"

// A canvas-group switch driven by two sources: a has-value source and a flag. On every refresh the
// group becomes interactable when the first source has a value and the flag is true, and not
// interactable when the first source has none; a false flag beside a present value leaves the group
// as it is. Each source is found by its name (any when empty). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CanvasGroupSwitchByValue : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CanvasGroupSwitchByValue, Tarnwell::CanvasGroupFader, "Game",
                                    "CanvasGroupSwitchByValue")
    CanvasGroupSwitchByValue() : CanvasGroupFader() {}

    MIREL_FIELD(Ref<System::String>, presenceSourceName);
    MIREL_FIELD(Ref<System::String>, flagSourceName);
    MIREL_FIELD_F(Ref<Tarnwell::IOptionalValue>, presenceSource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::IValue<bool>>, flagSource, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        Set own = CanvasGroupFader::DeclareDependencies();
        Ref<InjectableBehaviour> self(this);
        return Combine3(own, Inject<Tarnwell::IOptionalValue>(self, presenceSource, presenceSourceName, false, true),
                        Inject<Tarnwell::IValue<bool>>(self, flagSource, flagSourceName, false, true));
    }
    void OnDependenciesChanged() override
    {
        CanvasGroupFader::OnDependenciesChanged();
        if (presenceSource.IsNull() || flagSource.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        if (!presenceSource->get_HasValue())
            Apply(false);
        else if (flagSource->get_Value())
            Apply(true);
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
