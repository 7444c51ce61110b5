/*
 * Holds the non-template half of the label bindings, so every instantiation shares these two
 * writers.
 */
#include "Game/Framework/Values/UITextBindings.h"

#include "Platform/ScriptRuntime/ManagedException.h"

namespace Tarnwell
{

void TextBindingDetail::WriteText(const Ref<MirelEngine::UI::Text>& label, Ref<System::String> text)
{
    // Tested before the label, so a null text returns quietly even where no label was found.
    if (text.IsNull())
        return;
    if (label.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    label->set_text(StringHelpers::Unescape(text));
}

void TextBindingDetail::WriteColor(const Ref<MirelEngine::UI::Text>& label, MirelEngine::Color color)
{
    if (label.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    label->set_color(color);
}

} // namespace Tarnwell
