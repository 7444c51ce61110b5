// The option labels of the selection lists: the fixed first label, then names kept apart by
// fillers; and the label of an item that may be unavailable.
#include "Game/Online/Components/EmptyBases.h"
#include "Game/Online/Components/OptionLabels.h"
#include "Game/Online/OnlineNames.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace option_labels_test
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::OptionEntry;
using Game::Online::OptionLabels;
using SR::Ref;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

std::vector<std::string> Texts(const Ref<OptionLabels::TextArray>& labels)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < labels->GetLength(); ++i)
        texts.push_back((*labels)[i]->ToUTF8());
    return texts;
}

// An item that is available or not, with its display text.
class ShopItem final : public System::Object, public Game::Online::IAvailableItem, public Game::Online::IDisplayTextItem
{
    MIREL_CLASS(ShopItem, System::Object, "OptionLabelsTests", "ShopItem")
    MIREL_IMPLEMENTS(Game::Online::IAvailableItem)
    MIREL_IMPLEMENTS(Game::Online::IDisplayTextItem)
    MIREL_FIELD(bool, available) = true;
    bool IsAvailable() override { return available; }
    Ref<System::String> GetDisplayText() override { return Text("Gold"); }
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(GetDisplayText)
};

void RegisterSuiteClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<ShopItem>(image);
}

class OptionLabelsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("OptionLabelsTests", &RegisterSuiteClasses); }

    static Ref<OptionEntry> Entry(const char* name, std::vector<const char*> options)
    {
        Ref<OptionEntry::TextList> list(SR::New<OptionEntry::TextList>());
        for (const char* option : options)
            list->Add(Text(option));
        return Ref<OptionEntry>(SR::New<OptionEntry>(Text(name), options.empty() ? nullptr : list, 0, nullptr));
    }
};

// Names A, A and B get no, one and two fillers after the first label; no list is the first label
// alone, and so is an entry without options.
TEST_F(OptionLabelsTest, RepeatedNamesAreKeptApartByFillers)
{
    const std::string first = Game::OnlineNames::kOptionFirstLabel;
    const std::string filler = Game::OnlineNames::kOptionLabelFiller;
    Ref<OptionLabels::EntryList> entries(SR::New<OptionLabels::EntryList>());
    for (Ref<OptionEntry> entry : {Entry("A", {"x", "x", "y"}), Entry("A", {}), Entry("B", {"z"})})
        entries->Add(entry);
    EXPECT_EQ(Texts(OptionLabels::EntryLabels(entries)),
              (std::vector<std::string>{first, "A", "A" + filler, "B" + filler + filler}));
    EXPECT_EQ(Texts(OptionLabels::EntryOptionLabels(0, entries)),
              (std::vector<std::string>{first, "x", "x" + filler, "y" + filler + filler}));
    EXPECT_EQ(Texts(OptionLabels::EntryOptionLabels(1, entries)), std::vector<std::string>{first});
    EXPECT_EQ(Texts(OptionLabels::EntryLabels(nullptr)), std::vector<std::string>{first});
    EXPECT_EQ(Texts(OptionLabels::EntryLabels(Ref<OptionLabels::EntryList>(SR::New<OptionLabels::EntryList>()))),
              std::vector<std::string>{first});
    EXPECT_EQ(Texts(OptionLabels::EntryOptionLabels(0, nullptr)), std::vector<std::string>{first});
}

TEST_F(OptionLabelsTest, AnUnavailableItemIsLabelledSo)
{
    Ref<ShopItem> item(SR::New<ShopItem>());
    EXPECT_EQ(Game::Online::AvailabilityLabel::LabelOf(Ref<System::Object>(item))->ToUTF8(), "Gold");
    item->available = false;
    EXPECT_EQ(Game::Online::AvailabilityLabel::LabelOf(Ref<System::Object>(item))->ToUTF8(),
              Game::OnlineNames::kUnavailableItemLabel);
}

// The demonstration interface's component arrives with its text builder and field map ready.
TEST_F(OptionLabelsTest, TheRestJsonInterfaceComesWithItsBuilderAndMap)
{
    Ref<Game::Online::RestJsonInterface> component =
        AddScript<Game::Online::RestJsonInterface>(MakeGameObject("Rest"));
    ASSERT_FALSE(component->text.IsNull());
    ASSERT_FALSE(component->fields.IsNull());
    EXPECT_EQ(component->fields->get_Count(), 0);
}

} // namespace option_labels_test
