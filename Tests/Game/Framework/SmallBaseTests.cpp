/*
 * Checks three small framework types by driving them directly and comparing results: the folding
 * of gesture phases, a picker that enables one variant out of several, and a store of boxed
 * records in two groups of four slots. The scene helpers come from the UI binding fixture. Several
 * checks compare object identity rather than content, because they ask whether a box was replaced,
 * shared or left alone.
 */
#include "Game/Framework/Utilities/Data/DataRecords.h"
#include "Kits/Gestures/FrameworkGesture.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/UIBindTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace uibind_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::GameObject;
using Tarnwell::FlagValueRecord;
using Tarnwell::FourSlotValues;

class SmallBaseTest : public UIBindTest
{
};

TEST_F(SmallBaseTest, SimplePhaseFoldsTheKitsPhases)
{
    // The index is the kit's phase and the entry is the simple one: phases 3 and 4 both fold to 3,
    // and phase 5 falls back to 0 like phase 0.
    const int32_t expected[] = {0, 1, 2, 3, 3, 0};
    Ref<Kits::Gestures::Gesture> gesture = SR::New<Tarnwell::FrameworkGesture>();
    EXPECT_EQ(gesture->fingers->Count(), 0);
    for (int32_t phase = 0; phase < 6; ++phase)
    {
        gesture->phase = phase;
        EXPECT_EQ(Tarnwell::FrameworkGesture::SimplePhase(gesture), expected[phase]) << "phase " << phase;
    }
}

TEST_F(SmallBaseTest, TheSelectedVariantIsTheOnlyOneEnabled)
{
    Ref<GameObject> root = MakeGameObject("Root");
    Ref<VariantSettings> settings = Service<VariantSettings>(root);
    Ref<VariantA> a;
    Ref<VariantB> b;
    Ref<VariantC> c;
    // The callback puts the variants on the picker's own object and hands them out through the
    // captured references.
    Ref<VariantPicker> picker = Wake<VariantPicker>(root, [&](const Ref<GameObject>& holder, VariantPicker&) {
        a = AddScript<VariantA>(holder);
        b = AddScript<VariantB>(holder);
        c = AddScript<VariantC>(holder);
    });
    // Switched off beforehand, so finding it enabled later proves that the selection turned it on.
    // Modes count from zero, so 2 selects the third variant.
    c->set_enabled(false);
    settings->mode = 2;
    EXPECT_EQ(picker->SelectVariant().GetObject(), static_cast<System::Object*>(c.Get()));
    EXPECT_FALSE(a->get_enabled());
    EXPECT_FALSE(b->get_enabled());
    EXPECT_TRUE(c->get_enabled());
    EXPECT_TRUE(picker->get_enabled()) << "the selector itself is no variant";

    // Gives the class name of the raised exception, or "none" if the selection succeeds.
    auto failure = [&](int32_t mode) -> std::string {
        settings->mode = mode;
        try
        {
            picker->SelectVariant();
        }
        catch (const SR::ManagedException& raised)
        {
            return Ref<System::Exception>(raised.GetException())->GetType()->get_Name()->ToUTF8();
        }
        return "none";
    };
    EXPECT_EQ(failure(6), "InvalidOperationException");
    EXPECT_EQ(failure(-1), "InvalidOperationException");
    EXPECT_TRUE(c->get_enabled()) << "a mode out of range changes nothing";
    // Mode 3 passes the range check but has no variant behind it. The order shows in the result:
    // the range is checked first, then all variants are disabled, and only then is the chosen one
    // used.
    EXPECT_EQ(failure(3), "NullReferenceException");
    EXPECT_FALSE(c->get_enabled()) << "the variants were disabled first";
}

TEST_F(SmallBaseTest, FourSlotValuesKeepTwoGroupsOfBoxedRecords)
{
    Ref<FourSlotValues> values = SR::New<FourSlotValues>();
    // Slots run from 1 to 4. Each starts with a boxed default record, and the two groups do not
    // share boxes.
    for (int32_t slot = 1; slot <= 4; ++slot)
    {
        EXPECT_FALSE(SR::Unbox<FlagValueRecord>(values->GetFirst(slot)).flag);
        EXPECT_NE(values->GetFirst(slot).GetObject(), values->GetSecond(slot).GetObject());
    }
    // A slot outside 1 to 4 reads as null instead of raising.
    EXPECT_TRUE(values->GetFirst(0).IsNull());
    EXPECT_TRUE(values->GetSecond(5).IsNull());

    // The pair in the last record supplies its values 8 and 9, between the seven single values and
    // the final 10.
    FlagValueRecord record(true, Tarnwell::IntQuad(1, 2, 3, 4), Tarnwell::IntPair(5, 6), Tarnwell::IntQuad(),
                           Tarnwell::TenIntRecord(1, 2, 3, 4, 5, 6, 7, Tarnwell::IntPair(8, 9), 10));
    Ref<System::Object> before = values->GetFirst(1);
    values->SetFirst(record, 0, 7);
    EXPECT_EQ(values->selector, 7);
    EXPECT_EQ(values->GetFirst(1).GetObject(), before.GetObject()) << "slot 0 changes only the selector";
    values->CopyFirstToSecond();
    EXPECT_NE(values->GetSecond(1).GetObject(), before.GetObject()) << "a selector other than 0 copies nothing";

    // Selector 0 is the one that lets the copy below go ahead.
    values->SetFirst(record, 2, 0);
    FlagValueRecord stored = SR::Unbox<FlagValueRecord>(values->GetFirst(2));
    EXPECT_TRUE(stored.flag);
    EXPECT_EQ(stored.tens.get_Value8(), 8);
    EXPECT_EQ(stored.tens.get_Value9(), 9);
    EXPECT_EQ(stored.tens.get_Value10(), 10);
    values->CopyFirstToSecond();
    // The copy passes on the reference, so both groups now hold the same box.
    EXPECT_EQ(values->GetSecond(2).GetObject(), values->GetFirst(2).GetObject());
}

} // namespace
} // namespace uibind_test
