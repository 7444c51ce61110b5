#include "Game/Levels/SavedReplays/DialogBinders.h"

namespace Game
{

Ref<Tarnwell::DependencySet> DialogTitleBinder::DeclareDependencies()
{
    return Combine2(ValueBase::DeclareDependencies(), Inject<TextInputDialog>(Ref<InjectableBehaviour>(this), dialog));
}

Ref<System::String> DialogTitleBinder::Compute()
{
    return dialog.IsNull() ? Ref<System::String>() : dialog->get_Title();
}

Ref<Tarnwell::DependencySet> DialogTextBinder::DeclareDependencies()
{
    Ref<Tarnwell::DependencySet> found = Inject<TextInputDialog>(Ref<InjectableBehaviour>(this), dialog);
    // The dialog tells its dependants only when it resets the text; typing changes the text's own
    // value, which is observed beside it.
    if (!dialog.IsNull())
        AddObservedSource(Ref<Tarnwell::IObservableSource>(dialog->get_InputTextValue().Get()));
    return Combine2(ValueBase::DeclareDependencies(), found);
}

Ref<System::String> DialogTextBinder::Compute()
{
    return dialog.IsNull() ? Ref<System::String>() : dialog->get_InputText();
}

} // namespace Game
