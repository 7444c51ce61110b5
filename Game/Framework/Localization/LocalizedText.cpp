/*
 * Refreshes a label by composing the whole string before looking at the text element, so a missing
 * localization raises even when there is no element to write to.
 */
#include "Game/Framework/Localization/LocalizedText.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{

Ref<Tarnwell::DependencySet> LocalizedText::DeclareDependencies()
{
    textElement = GetComponent<MirelEngine::UI::Text>();
    return Combine2(Empty(), Inject<LocalizationService>(Ref<InjectableBehaviour>(this), localization));
}

void LocalizedText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    UpdateText();
}

void LocalizedText::UpdateText()
{
    Ref<System::String> text = Compose();
    // The cached element is an engine object that may be destroyed while the reference stays set,
    // hence a liveness test.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(textElement.Get())))
        textElement->set_text(text);
}

Ref<System::String> LocalizedText::Compose()
{
    if (localization.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return PostProcess(Tarnwell::StringHelpers::Unescape(localization->GetText(GetKey())));
}

} // namespace Game
