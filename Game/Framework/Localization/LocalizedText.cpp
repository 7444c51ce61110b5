#include "Game/Framework/Localization/LocalizedText.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game
{

Ref<Tarnwell::DependencySet> LocalizedText::DeclareDependencies()
{
    label = GetComponent<MirelEngine::UI::Text>();
    return Combine2(Empty(), Inject<LocalizationService>(Ref<InjectableBehaviour>(this), localization));
}

void LocalizedText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (localization.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    Ref<System::String> text = FormatText(Tarnwell::StringHelpers::Unescape(localization->GetText(GetKey())));
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(label.Get())))
        label->set_text(text);
}

} // namespace Game
