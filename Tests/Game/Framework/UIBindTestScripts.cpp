/*
 * Supplies the bodies that the UI binding test scripts keep out of their header: the mapping from
 * a mode to a variant class, and the registration of the script classes. The fixture hands the
 * registration function to OpenAssemblies behind a static flag, because each suite built on the
 * fixture runs the set-up again.
 */
#include "Tests/Game/Framework/UIBindTestScripts.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace uibind_test
{
namespace SR = Mirel::ScriptRuntime;

Ref<System::Type> VariantPicker::VariantType(int32_t mode)
{
    switch (mode)
    {
    case 0:
        return SR::TypeOf<VariantA>();
    case 1:
        return SR::TypeOf<VariantB>();
    case 2:
        return SR::TypeOf<VariantC>();
    default:
        // Takes negative modes as well as those above 2, so there is no null answer: mode 4 gives
        // VariantD.
        return SR::TypeOf<VariantD>();
    }
}

// VariantD is registered like the others although no object carries it, since VariantType still
// hands out its type.
void RegisterUIBindTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<IntSetting>(image);
    SR::RegisterClass<FlagSetting>(image);
    SR::RegisterClass<TextSetting>(image);
    SR::RegisterClass<PlainTextView>(image);
    SR::RegisterClass<ClickCounter>(image);
    SR::RegisterClass<CounterService>(image);
    SR::RegisterClass<CounterReset>(image);
    SR::RegisterClass<RewardReset>(image);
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
    SR::RegisterClass<NameText>(image);
    SR::RegisterClass<PairText>(image);
    SR::RegisterClass<ForgetfulTokenText>(image);
    SR::RegisterClass<VariantSettings>(image);
    SR::RegisterClass<Variant>(image);
    SR::RegisterClass<VariantA>(image);
    SR::RegisterClass<VariantB>(image);
    SR::RegisterClass<VariantC>(image);
    SR::RegisterClass<VariantD>(image);
    SR::RegisterClass<VariantPicker>(image);
    SR::RegisterClass<FlowGate>(image);
    SR::RegisterClass<LevelCheck>(image);
    SR::RegisterClass<KindSetter>(image);
}

} // namespace uibind_test
