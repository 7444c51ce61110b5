#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Graphic.h"

// A colour theme: named colour sets (four colours and two floats, as a control's colour block) that
// the two setters read once their theme is injected, by the theme's fixed dependency name. The
// block setter gives a control on its own object the whole set, the colour setter gives a graphic
// the set's second colour; each element refreshes only when its colours changed. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;
using ThemeColors = MirelEngine::UI::StateColors;

class ThemeColorEntry final : public System::Object
{
    MIREL_CLASS(ThemeColorEntry, System::Object, "Game.Online", "ThemeColorEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(ThemeColors, colors);
};

class ColorTheme final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ColorTheme, Tarnwell::InjectableBehaviour, "Game.Online", "ColorTheme")
    // Found by the setters under the theme's fixed name.
    ColorTheme();
    using EntryList = System::Collections::Generic::List<Ref<ThemeColorEntry>>;

    MIREL_FIELD(Ref<EntryList>, entries) = Mirel::ScriptRuntime::New<EntryList>();

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    // The first entry of the key; the setters expect one for every key they use, and a missing one
    // raises KeyNotFoundException.
    ThemeColors GetColors(Ref<System::String> key);
    MIREL_METHOD(GetColors)
};

class ThemeColorSetter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ThemeColorSetter, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "ThemeColorSetter")
    ThemeColorSetter();

    MIREL_FIELD(Ref<System::String>, Key);
    MIREL_FIELD(Ref<ColorTheme>, Theme);
    MIREL_FIELD(Ref<MirelEngine::UI::Graphic>, Target);
    MIREL_FIELD(ThemeColors, Colors);

    // Asks for the theme; once it is there, colours the graphic.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void ApplyTheme();
    MIREL_METHOD(ApplyTheme)
};

class ThemeColorBlockSetter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ThemeColorBlockSetter, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "ThemeColorBlockSetter")
    ThemeColorBlockSetter();

    MIREL_FIELD(Ref<System::String>, Key);
    MIREL_FIELD(Ref<ColorTheme>, Theme);
    MIREL_FIELD(Ref<MirelEngine::UI::Selectable>, Target);
    MIREL_FIELD(ThemeColors, Colors);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void ApplyTheme();
    MIREL_METHOD(ApplyTheme)
};

} // namespace Game::Online
