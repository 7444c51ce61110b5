#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Views/LocalizedTextVariants.h"
#include "Game/Replay/Video/VideoRecordingService.h"
#include "Game/UI/Text/LanguageSelector.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
void RegisterGameLanguageClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // The video recording service's availability that the alternate-key text reads.
    RegisterClass<VideoRecordingService>(image);
    // The localized texts that choose their key or fill their text, the platform's key selector
    // and the language selection.
    RegisterClass<PlaceholderLocalizedText>(image);
    RegisterClass<AlternateKeyText>(image);
    RegisterClass<PlatformKeySelector>(image);
    RegisterClass<Levels::LanguageSelector>(image);
}
} // namespace Game
