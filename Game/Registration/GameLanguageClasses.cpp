#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Views/LocalizedTextVariants.h"
#include "Game/Replay/Video/VideoRecordingService.h"
#include "Game/UI/Text/LanguageSelector.h"
#include "Game/UI/Text/ValueLabels.h"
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
    // The scaled-value record selector and the labels of a record or of the profile's coins.
    RegisterClass<ScaledValueRecordSelector>(image);
    RegisterClass<RecordNumberLabel>(image);
    RegisterClass<RecordValueLabel>(image);
    RegisterClass<ProfileValueCaptionLabel>(image);
    RegisterClass<ProfileValueLabel>(image);
}
} // namespace Game
