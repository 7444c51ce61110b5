/*
 * Checks joining and describing collections, the XML round trip of objects, and the conversion of
 * records to dictionaries. The Score class declared here serves as the object for XML and as the
 * record for conversion; it is registered through a callback when the suite opens its assembly.
 * The XML tests write a Score, read it back and then feed in texts that must be refused. The
 * record tests compare string objects by identity, which shows that a value was passed along and
 * not rebuilt.
 */
#include "Game/Framework/Utilities/Text/DebugText.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Framework/Utilities/Text/XmlText.h"
#include "Game/Utilities/Service/DictionaryMapper.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace text_helper_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using routine_test::RaisedClass;
using SR::Ref;
using Tarnwell::DebugText;
using Tarnwell::RecordConversion;
using Tarnwell::StringHelpers;
using Tarnwell::XmlText;
using Text = Ref<System::String>;

Text S(const char* text)
{
    return System::String::New(text);
}

// Field flags decide what XML sees: the public fields are written and read, the private one is
// not. ToDictionary is independent of that and puts in the player alone.
class Score final : public Game::DictionaryMapper
{
    MIREL_CLASS(Score, Game::DictionaryMapper, "UtilityTests", "Score")
    MIREL_FIELD(Text, player);
    MIREL_FIELD(int32_t, stars);
    MIREL_FIELD(float, time);
    MIREL_FIELD(bool, perfect);
    MIREL_FIELD_F(int32_t, hidden, SR::kFieldPrivate);
    Ref<Map> ToDictionary() override
    {
        Ref<Map> form = Map::New();
        form->Add(S("player"), Ref<System::Object>(player));
        return form;
    }
    MIREL_METHOD(ToDictionary)
};

// Handed to OpenAssemblies as a callback, so the class is registered into the image made for this
// suite.
void RegisterTextTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Score>(image);
}

class TextHelpers : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("TextHelperTests.dll", &RegisterTextTestClasses); }
};

TEST_F(TextHelpers, JoinPlacesSeparatorsAroundEveryItemNullOnesToo)
{
    using Texts = SR::ManagedArray<Text>;
    struct Case
    {
        std::initializer_list<const char*> items;
        const char* expected;
    };
    // A null item counts as empty text but keeps its place, so three items always have two
    // separators: "a", null and "c" give "a, , c". No items give an empty text.
    const Case cases[] = {{{}, ""}, {{"a"}, "a"}, {{"a", nullptr, "c"}, "a, , c"}};
    for (const Case& c : cases)
    {
        Ref<Texts> items = Texts::New(int32_t(c.items.size()));
        int32_t i = 0;
        for (const char* item : c.items)
            (*items)[i++] = item != nullptr ? S(item) : nullptr;
        EXPECT_EQ(StringHelpers::Join<Text>(items, S(", "))->ToUTF8(), c.expected);
    }
    Ref<SR::ManagedArray<int32_t>> numbers = SR::ManagedArray<int32_t>::New(3);
    (*numbers)[0] = 1;
    (*numbers)[1] = 22;
    (*numbers)[2] = -3;
    EXPECT_EQ(StringHelpers::Join<int32_t>(numbers, S("|"))->ToUTF8(), "1|22|-3");
    EXPECT_EQ(RaisedClass([] { StringHelpers::Join<Text>(nullptr, S(",")); }), "NullReferenceException");

    using Map = System::Collections::Generic::Dictionary<Text, int32_t>;
    Ref<Map> map = Map::New();
    map->Add(S("a"), 1);
    map->Add(S("b"), 2);
    // One line per entry with the key in brackets, each ended by a break, the last included.
    EXPECT_EQ(DebugText::Describe(map)->ToUTF8(), "[a] = 1\n[b] = 2\n");
}

TEST_F(TextHelpers, ObjectsRoundTripThroughXmlByTheirPublicFields)
{
    Ref<Score> score = SR::New<Score>();
    // Contains the characters XML must escape, so the round trip fails if either writing or
    // reading leaves them as they are.
    score->player = S("Ada & <Bob>");
    score->stars = 3;
    // 12.375 is exact in binary, so it can be compared for equality after going through text.
    score->time = 12.375f;
    score->perfect = true;
    score->hidden = 9;
    const std::string xml = XmlText::ToXml(score)->ToUTF8();
    EXPECT_NE(xml.find("<stars>3</stars>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("hidden"), std::string::npos) << xml;
    Ref<Score> back = XmlText::FromXml<Score>(S(xml.c_str()));
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(back->player->ToUTF8(), "Ada & <Bob>");
    EXPECT_EQ(back->stars, 3);
    EXPECT_EQ(back->time, 12.375f);
    EXPECT_TRUE(back->perfect);
    // 9 was set before writing. Reading 0 back shows that the private field was left out and kept
    // its default.
    EXPECT_EQ(back->hidden, 0);
    EXPECT_EQ(RaisedClass([] { XmlText::ToXml(Ref<Score>()); }), "NullReferenceException");
}

TEST_F(TextHelpers, UnreadableXmlGivesNullAndTwoErrors)
{
    // Well-formed apart from its size: the two tags add 15 characters to a filling that already
    // has the full permitted length. It is a named variable because the table below keeps a
    // pointer into it.
    const std::string longText = "<Score>" + std::string(XmlText::kMaxTextLength, ' ') + "</Score>";
    const char* cases[] = {
        "<Score><stars>3</stars>",                                                   // malformed
        "<!DOCTYPE Score [<!ENTITY e \"x\">]><Score><player>&e;</player></Score>", // a document type
        "<Other><stars>1</stars></Other>",                                          // another class
        "<Score><stars>many</stars></Score>",                                       // not a number
        longText.c_str(),
    };
    for (const char* text : cases)
    {
        // Empties the log before each text, so that an error from the previous one cannot satisfy
        // the checks.
        TakeLog();
        // The message is cut to 60 characters because one of the texts is very long.
        EXPECT_TRUE(XmlText::FromXml<Score>(S(text)).IsNull()) << std::string(text).substr(0, 60);
        const std::string log = TakeLog();
        // Failure is reported by a null result and the log, not by an exception: one entry with
        // the fixed text and one naming the exception class.
        const size_t first = log.find(XmlText::kReadFailedText);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_NE(log.find("InvalidOperationException"), std::string::npos) << log;
    }
}

TEST_F(TextHelpers, RecordsConvertToTheirDictionaryForms)
{
    using Records = System::Collections::Generic::Dictionary<Text, Ref<Score>>;
    Ref<Records> records = Records::New();
    Ref<Score> score = SR::New<Score>();
    score->player = S("Ada");
    records->Add(S("best"), score);
    Ref<RecordConversion::Converted> converted = RecordConversion::ToDictionary<Score>(records);
    // The converted values are typed as plain objects, so each is cast back to the map. The key is
    // a new string and is found by its contents.
    auto playerOf = [](const Ref<System::Object>& form) {
        return SR::RefCast<Game::DictionaryMapper::Map>(form)->get_Item(S("player")).Get();
    };
    // The same string object must come out that went in through the record, under the same key
    // "best".
    EXPECT_EQ(playerOf(converted->get_Item(S("best"))), score->player.Get());
    using List = System::Collections::Generic::List<Ref<Score>>;
    Ref<List> list = List::New();
    list->Add(score);
    EXPECT_EQ(playerOf((*RecordConversion::ToList<Score>(list))[0]), score->player.Get());
    // The base class has no form of its own, so a record class that does not override ToDictionary
    // fails when it is converted.
    EXPECT_EQ(RaisedClass([] { SR::New<Game::DictionaryMapper>()->ToDictionary(); }), "NotImplementedException");
}

} // namespace
} // namespace text_helper_tests
