/*
 * Keeps a list of texts for each font and passes a font's texture rebuild on to them. TrackText
 * creates the list and, for the first font, starts listening to the font event; UntrackText undoes
 * both once the last text has gone. Both look the text up by the font it holds at that moment, so
 * a text must be untracked before its font is changed and tracked again afterwards.
 */
#include "ScriptAPI/UI/FontUpdateTracker.h"

#include "ScriptAPI/UI/ListPool.h"
#include "ScriptAPI/UI/Text.h"

namespace MirelEngine::UI
{

Ref<FontUpdateTracker::TrackedMap> FontUpdateTracker::Tracked()
{
    if (m_Tracked.IsNull())
        m_Tracked = TrackedMap::New();
    return m_Tracked;
}

void FontUpdateTracker::TrackText(Ref<Text> t)
{
    Ref<Font> font = t->get_font();
    if (EngineObjectEquals(font, nullptr))
        return;
    Ref<TrackedMap> tracked = Tracked();
    Ref<TextList> texts;
    if (!tracked->TryGetValue(font, texts))
    {
        // An empty map means that nothing is listened to yet. The test has to come before the font
        // is added, or the count would never be zero here.
        if (tracked->Count() == 0)
        {
            // The bound handler is kept because UntrackText must hand the same one back to the
            // event.
            s_RebuildForFontHandler = Ref<FontTextureRebuiltAction>::FromObject(
                FontTextureRebuiltAction::Bind<&FontUpdateTracker::RebuildForFont>());
            Font::add_fontTextureRebuilt(s_RebuildForFontHandler);
        }
        texts = TextList::New();
        tracked->Add(font, texts);
    }
    // A linear search keeps a text from being listed twice; a second entry would survive one
    // UntrackText call and be told of rebuilds twice.
    for (const Ref<Text>& listed : *texts)
    {
        if (listed == t)
            return;
    }
    texts->Add(t);
}

void FontUpdateTracker::RebuildForFont(Ref<Font> f)
{
    Ref<TextList> texts;
    // A rebuild of a font that no listed text uses ends here.
    if (!Tracked()->TryGetValue(f, texts))
        return;
    // A destroyed text takes itself off the list while it is told, and a text regenerating at
    // once may be told again from inside: each is told from a copy, so none is skipped.
    PooledList<Ref<Text>> copy;
    for (const Ref<Text>& listed : *texts)
        copy->Add(listed);
    for (const Ref<Text>& listed : *copy)
        listed->FontTextureChanged();
}

void FontUpdateTracker::UntrackText(Ref<Text> t)
{
    Ref<Font> font = t->get_font();
    if (EngineObjectEquals(font, nullptr))
        return;
    Ref<TrackedMap> tracked = Tracked();
    Ref<TextList> texts;
    if (!tracked->TryGetValue(font, texts))
        return;
    // Stopping at the first match is enough because TrackText lists a text once.
    for (int32_t i = 0; i < texts->Count(); ++i)
    {
        if ((*texts)[i] == t)
        {
            texts->RemoveAt(i);
            break;
        }
    }
    if (texts->Count() != 0)
        return;
    // An empty list is dropped with its font, so that the map's count tells how many fonts are in
    // use and the handler goes with the last one.
    tracked->Remove(font);
    if (tracked->Count() == 0 && !s_RebuildForFontHandler.IsNull())
    {
        Font::remove_fontTextureRebuilt(s_RebuildForFontHandler);
        s_RebuildForFontHandler = nullptr;
    }
}

} // namespace MirelEngine::UI
