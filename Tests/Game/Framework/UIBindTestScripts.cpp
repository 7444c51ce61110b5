#include "Tests/Game/Framework/UIBindTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace uibind_test
{
namespace SR = Mirel::ScriptRuntime;

void RegisterUIBindTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<IntSetting>(image);
    SR::RegisterClass<FlagSetting>(image);
    SR::RegisterClass<TextSetting>(image);
    SR::RegisterClass<PlainTextView>(image);
    SR::RegisterClass<ClickCounter>(image);
    SR::RegisterClass<TemplateSource>(image);
    SR::RegisterClass<KeyedItem>(image);
    SR::RegisterClass<ItemList>(image);
    SR::RegisterClass<ReferenceCheck>(image);
    SR::RegisterClass<Caption>(image);
    SR::RegisterClass<CaptionBinding>(image);
    SR::RegisterClass<Score>(image);
    SR::RegisterClass<ScoreLabel>(image);
    SR::RegisterClass<PairLabel>(image);
    SR::RegisterClass<ScoreColor>(image);
    SR::RegisterClass<ForgetfulLabel>(image);
}

} // namespace uibind_test
