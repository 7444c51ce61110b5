#pragma once

#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Framework/Values/TokenReplace.h"
#include "Platform/ScriptRuntime/GenericClasses.h"

// Localized texts with tokens: the translation of the key with each token replaced by a value
// that the concrete text derives from its injected dependencies (GetTokenValues). The two-token
// form replaces the second token in the result of the first replacement, so a second token inside
// the first value is replaced too. The upper-casing of the plain localized text is not applied. A
// null or empty token is skipped with a warning. Main thread only.
namespace Tarnwell
{

template <class T1>
class LocalizedTokenText : public Game::LocalizedText
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(LocalizedTokenText, Game::LocalizedText, "Tarnwell", "LocalizedTokenText",
                                            T1)
    LocalizedTokenText() : LocalizedText() {}

    MIREL_FIELD(Ref<System::String>, token);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);

    virtual void GetTokenValues(Ref<T1> /*first*/, Ref<System::String>& /*value*/)
    {
        ComputedValueDetail::ThrowNotImplemented();
    }
    MIREL_METHOD(GetTokenValues)

    Ref<System::String> PostProcess(Ref<System::String> text) override
    {
        Ref<System::String> value;
        GetTokenValues(first, value);
        return TokenReplace::Replace(text, token, value, Ref<MirelEngine::Object>(this));
    }
    Ref<DependencySet> DeclareDependencies() override
    {
        Set own = LocalizedText::DeclareDependencies();
        return Combine2(own, Inject<T1>(Ref<InjectableBehaviour>(this), first));
    }
    MIREL_METHOD(PostProcess)
    MIREL_METHOD(DeclareDependencies)
};

template <class T1, class T2>
class LocalizedTokenText2 : public Game::LocalizedText
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(LocalizedTokenText2, Game::LocalizedText, "Tarnwell", "LocalizedTokenText",
                                            T1, T2)
    LocalizedTokenText2() : LocalizedText() {}

    MIREL_FIELD(Ref<System::String>, firstToken);
    MIREL_FIELD(Ref<System::String>, secondToken);
    MIREL_FIELD_F(Ref<T1>, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<T2>, second, Mirel::ScriptRuntime::kFieldPrivate);

    virtual void GetTokenValues(Ref<T1> /*first*/, Ref<System::String>& /*firstValue*/, Ref<T2> /*second*/,
                                Ref<System::String>& /*secondValue*/)
    {
        ComputedValueDetail::ThrowNotImplemented();
    }
    MIREL_METHOD(GetTokenValues)

    Ref<System::String> PostProcess(Ref<System::String> text) override
    {
        Ref<System::String> firstValue;
        Ref<System::String> secondValue;
        GetTokenValues(first, firstValue, second, secondValue);
        const Ref<MirelEngine::Object> context(this);
        return TokenReplace::Replace(TokenReplace::Replace(text, firstToken, firstValue, context), secondToken,
                                     secondValue, context);
    }
    Ref<DependencySet> DeclareDependencies() override
    {
        Set own = LocalizedText::DeclareDependencies();
        Ref<InjectableBehaviour> self(this);
        return Combine3(own, Inject<T1>(self, first), Inject<T2>(self, second));
    }
    MIREL_METHOD(PostProcess)
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
