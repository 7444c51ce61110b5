#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Text/Font.h"

// MirelEngine.UI.FontUpdateTracker: which enabled texts use which font, so that a rebuilt glyph
// texture reaches every text laid out with it. It listens to the font texture-rebuilt event exactly
// while at least one font has texts listed. Main thread only.
namespace MirelEngine::UI
{
class Text;

class FontUpdateTracker final : public System::Object
{
    MIREL_CLASS(FontUpdateTracker, System::Object, "MirelEngine.UI", "FontUpdateTracker")
    using TextList = System::Collections::Generic::List<Ref<Text>>;
    using TrackedMap = System::Collections::Generic::Dictionary<Ref<Font>, Ref<TextList>>;

    MIREL_STATIC_FIELD_F(Ref<TrackedMap>, m_Tracked, Mirel::ScriptRuntime::kFieldPrivate);
    // The one handler given to the font event, so that removing it finds it again.
    MIREL_STATIC_FIELD_F(Ref<FontTextureRebuiltAction>, s_RebuildForFontHandler, Mirel::ScriptRuntime::kFieldPrivate);

    // Nothing for a text without a font; a text is listed once.
    static void TrackText(Ref<Text> t);
    // Every text listed for the font, in list order, even when one of them leaves the list on the
    // way (a destroyed text does).
    static void RebuildForFont(Ref<Font> f);
    static void UntrackText(Ref<Text> t);
    MIREL_METHOD(TrackText)
    MIREL_METHOD(RebuildForFont)
    MIREL_METHOD(UntrackText)

    // Whether the tracker listens to the font event now; for tests and tools.
    static bool IsListening() { return !s_RebuildForFontHandler.IsNull(); }

private:
    static Ref<TrackedMap> Tracked();
};

} // namespace MirelEngine::UI
