/*
 * Fetches a colour set from an injected theme and paints a UI element with it. Each setter returns
 * ThemeRoutine as its dependency set: the routine first yields the request for the theme, then
 * calls ApplyTheme. The theme and the routine share one dependency name, which is how they meet.
 */
#include "Game/Online/Components/ThemeColorSetters.h"

#include "Game/Online/OnlineNames.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game::Online
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Behaviour = Tarnwell::InjectableBehaviour;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

template <class Setter>
Ref<System::Collections::IEnumerator> ThemeRoutine(Ref<Setter> setter)
{
    // Setter must offer a Theme field and an ApplyTheme method; the request fills Theme directly.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        Behaviour::Empty(), Behaviour::Inject<ColorTheme>(setter, setter->Theme, Text(OnlineNames::kColorThemeDependencyName))));
    // Must stay after the yield, since ApplyTheme reads Theme at once.
    setter->ApplyTheme();
}
} // namespace

ColorTheme::ColorTheme() : InjectableBehaviour()
{
    // Has to be the same constant that ThemeRoutine asks for, or the setters would not find this
    // theme.
    injectName = Text(OnlineNames::kColorThemeDependencyName);
}

ThemeColors ColorTheme::GetColors(Ref<System::String> key)
{
    for (int32_t i = 0; i < entries->Count(); ++i)
    {
        // Empty list slots are skipped; of two entries with one key, the earlier wins.
        Ref<ThemeColorEntry> entry = (*entries)[i];
        if (!entry.IsNull() && System::String::Equals(entry->key, key))
            return entry->colors;
    }
    SR::Raise<System::KeyNotFoundException>("The theme has no colours of that key.");
}

ThemeColorSetter::ThemeColorSetter() : InjectableBehaviour()
{
    Key = Text(OnlineNames::kDefaultThemeColorKey);
}

Ref<Tarnwell::DependencySet> ThemeColorSetter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&ThemeRoutine<ThemeColorSetter>>(Ref<ThemeColorSetter>(this)).GetObject());
}

void ThemeColorSetter::ApplyTheme()
{
    Target = GetComponent<ME::UI::Graphic>();
    // The set is returned by value, so later edits to the theme show only after another
    // ApplyTheme.
    Colors = Theme->GetColors(Key);
    Target->set_color(Colors.m_HighlightedColor);
}

ThemeColorBlockSetter::ThemeColorBlockSetter() : InjectableBehaviour()
{
    Key = Text(OnlineNames::kDefaultThemeColorKey);
}

Ref<Tarnwell::DependencySet> ThemeColorBlockSetter::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&ThemeRoutine<ThemeColorBlockSetter>>(Ref<ThemeColorBlockSetter>(this)).GetObject());
}

void ThemeColorBlockSetter::ApplyTheme()
{
    Target = GetComponent<ME::UI::Selectable>();
    Colors = Theme->GetColors(Key);
    Target->set_colors(Colors);
}

} // namespace Game::Online
