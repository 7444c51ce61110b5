/*
 * Builds the star text from the context's level, so 2 earned of 3 gives "2/3"; the value check
 * comes first because an empty context has no level to read.
 */
#include "Game/Levels/Menu/LevelStarsText.h"

#include <string>

namespace Game
{

Ref<System::String> LevelStarsText::GetText(Ref<LevelItemContext> context)
{
    if (!context->get_HasValue())
        return Ref<System::String>(System::String::New(kNoLevelText));
    Ref<LevelRecord> level = context->get_Value();
    const std::string text = std::to_string(level->get_Stars()) + kSeparator + std::to_string(level->get_StarCount());
    return Ref<System::String>(System::String::New(text.c_str()));
}

} // namespace Game
