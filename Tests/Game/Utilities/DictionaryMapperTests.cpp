// The service records' dictionary mapping: every field written in declaration order, the exact
// type tests of reading with the platform errors they raise unwrapped, the error entry of a
// response, and the rewrapping of application errors by the wrapping conversions.

#include "Game/Utilities/Logging/LevelLog.h"
#include "Game/Utilities/Service/DictionaryMapper.h"
#include "Game/Utilities/Service/JsonText.h"
#include "Game/Utilities/Service/ServiceRecords.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace dictionary_mapper_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

// A record whose own conversion fails with the error it is told to raise: 1 a ServiceError, 2 an
// application error of another class, 3 a platform error.
class FailingRecord final : public Game::DictionaryMapper
{
    MIREL_CLASS(FailingRecord, Game::DictionaryMapper, "DictionaryMapperTests", "FailingRecord")
    MIREL_FIELD(int32_t, failure) = 1;
    // Runs its body through Wrapped with the dictionary failure text. Each path through the body
    // raises, so no map is ever returned; a failure value other than 1 or 2 ends in the platform
    // error.
    Ref<Map> ToDictionary() override
    {
        // The return type has to be spelled out: the body has no return statement, so it would
        // otherwise be deduced as void.
        return Wrapped(kToDictionaryFailed, [&]() -> Ref<Map> {
            if (failure == 1)
                SR::RuntimeApiRaiseException(SR::New<Game::ServiceError>(System::String::New("inner")));
            if (failure == 2)
                SR::RuntimeApiRaiseException(SR::New<System::ApplicationException>(System::String::New("app")));
            SR::Raise<System::InvalidOperationException>("platform");
        });
    }
    // The conversion to JSON goes through ToDictionary above, so an application error raised there
    // is wrapped twice: first with the dictionary text, then with the JSON text.
    Ref<System::String> ToJson() { return ToJsonOf(this); }
    MIREL_METHOD(ToDictionary)
};

// Handed by address to OpenAssemblies in the fixture's suite setup, which is why it sits in a
// named namespace with the record it registers.
void RegisterClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FailingRecord>(image);
}
} // namespace dictionary_mapper_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
using dictionary_mapper_test::FailingRecord;
using Game::DictionaryMapper;
using SR::Ref;
using Map = DictionaryMapper::Map;

// Meant for non-null text. The one case with a null pointer builds an empty Ref itself instead of
// coming through here.
Ref<System::String> S(const char* text)
{
    return System::String::New(text);
}

// "ok", or the raised error's class followed by its message and, per cause, " <- " and the
// cause's class and message ("null" for a null message).
std::string Outcome(const std::function<void()>& call)
{
    // Only managed exceptions are turned into text; any other C++ exception leaves this function
    // and fails the test that called it.
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        std::string out;
        // Walks from the outermost error to the innermost cause, so a ServiceError "x" caused by a
        // ServiceError "y" reads "ServiceError x <- ServiceError y".
        for (System::Exception* e = raised.GetException(); e != nullptr; e = e->get_InnerException().Get())
        {
            out += out.empty() ? "" : " <- ";
            out += e->GetRuntimeClass()->name;
            // The classes are compared exactly, so only these two print a message. Platform errors
            // appear by class name alone, which keeps the expected strings free of the platform's
            // wording.
            if (e->GetRuntimeClass() == Game::ServiceError::StaticClass() ||
                e->GetRuntimeClass() == System::ApplicationException::StaticClass())
                out += std::string(" ") + (e->get_Message().IsNull() ? "null" : e->get_Message()->ToUTF8());
        }
        return out;
    }
    return "ok";
}

Ref<Map> Parsed(const char* json)
{
    return SR::RefCast<Map>(Game::JsonText::Deserialize(S(json)));
}

// Serializes the result of ToDictionary directly rather than through the record's ToJson, so it
// also serves where only the base type is known and adds no JSON wrapping to an error.
std::string Json(DictionaryMapper* record)
{
    return Game::JsonText::Serialize(Ref<System::Object>(record->ToDictionary().GetObject()))->ToUTF8();
}

class DictionaryMapperTest : public framework_test::FrameworkTest
{
protected:
    // Runs once before the first test of the suite, so the classes are registered before any test
    // creates a FailingRecord.
    static void SetUpTestSuite()
    {
        OpenAssemblies("DictionaryMapperTests.dll", &dictionary_mapper_test::RegisterClasses);
    }
};

TEST_F(DictionaryMapperTest, EveryFieldIsWrittenInDeclarationOrderNullOrNot)
{
    // A fresh record has nothing set, yet all six keys must appear: a null field is written as
    // null, not left out.
    EXPECT_EQ(Json(SR::New<Game::EntryRecord>()),
              "{\"text1\":null,\"text2\":null,\"text3\":null,\"text4\":null,\"text5\":null,\"text6\":null}");
    EXPECT_EQ(SR::New<Game::ItemsEvent>()->ToJson()->ToUTF8(),
              "{\"head\":null,\"detail\":null,\"items\":null,\"tail\":null,\"flag\":false}");

    Ref<Game::ItemsEvent> event = SR::New<Game::ItemsEvent>();
    event->head = S("h");
    event->detail = SR::New<Game::DetailPair>();
    // Only the first half of the pair is set, so the nested record must still write its second
    // field as null.
    event->detail->first = S("f");
    event->itemList = DictionaryMapper::RecordList<Game::ItemRecord>::New();
    Ref<Game::ItemRecord> item = SR::New<Game::ItemRecord>();
    item->primary = S("p");
    // Below the smallest 32-bit value, -2147483648, so the expected text is met only if the number
    // stays 64 bits wide through writing and reading.
    item->number1 = -9000000000;
    item->number2 = 7;
    event->itemList->Add(item);
    event->flag = true;
    const std::string json = event->ToJson()->ToUTF8();
    EXPECT_EQ(json,
              "{\"head\":\"h\",\"detail\":{\"first\":\"f\",\"second\":null},\"items\":[{\"primary\":\"p\","
              "\"number1\":-9000000000,\"number2\":7,\"text1\":null,\"text2\":null}],\"tail\":null,\"flag\":true}");
    // Read back, the text is the same.
    EXPECT_EQ(Game::ItemsEvent::FromJson(S(json.c_str()))->ToJson()->ToUTF8(), json);

    // The list of texts is the record's own object, not a copy.
    Ref<Game::EntriesEvent> entries = SR::New<Game::EntriesEvent>();
    entries->names = DictionaryMapper::TextList::New();
    // The dictionary is taken before the text is added. "later" can show up in the JSON below only
    // if the dictionary holds the same list object.
    Ref<Map> form = entries->ToDictionary();
    entries->names->Add(S("later"));
    EXPECT_EQ(form->get_Item(S("names")).Get(), static_cast<System::Object*>(entries->names.Get()));
    EXPECT_EQ(Game::JsonText::Serialize(Ref<System::Object>(form.GetObject()))->ToUTF8(),
              "{\"head\":null,\"entries\":null,\"names\":[\"later\"],\"tail\":null}");
}

// Every case reads through FromJson, so the dictionary is what the codec makes of the text.
TEST_F(DictionaryMapperTest, ReadingTestsEachKindExactlyAndPassesPlatformErrorsUnwrapped)
{
    // One table serves successful and failing reads: expected is compared with the record's text
    // when the read succeeds and with the Outcome text when it raises.
    struct Case
    {
        const char* json;
        // The record read back as JSON, or the outcome of the failure.
        const char* expected;
        std::function<std::string(Ref<System::String>)> read;
    };
    // These readers parse and then write back, so an error from either direction becomes the
    // outcome of the case.
    auto item = [](Ref<System::String> json) { return Game::ItemRecord::FromJson(json)->ToJson()->ToUTF8(); };
    auto items = [](Ref<System::String> json) { return Game::ItemsEvent::FromJson(json)->ToJson()->ToUTF8(); };
    auto entries = [](Ref<System::String> json) { return Game::EntriesEvent::FromJson(json)->ToJson()->ToUTF8(); };
    // Lists the elements directly instead of writing the event back, since the writer raises on a
    // null record. Each record that is not null must have its primary set, or the reader itself
    // would fail on it.
    auto itemShapes = [](Ref<System::String> json) {
        std::string out;
        for (const Ref<Game::ItemRecord>& record : *Game::ItemsEvent::FromJson(json)->itemList)
            out += (out.empty() ? "" : ",") + (record.IsNull() ? std::string("null") : record->primary->ToUTF8());
        return out;
    };
    // The same for a map, as key=text2 pairs: an entry "k" with text2 "b" and an entry "n" holding
    // a number give "k=b,n=null". Records that are present need a text2.
    auto entryShapes = [](Ref<System::String> json) {
        std::string out;
        Game::EntriesEvent::FromJson(json)->entryMap->ForEach(
            [&](const Ref<System::String>& key, const Ref<Game::EntryRecord>& record) {
                out += (out.empty() ? "" : ",") + key->ToUTF8() + "=" +
                       (record.IsNull() ? std::string("null") : record->text2->ToUTF8());
            });
        return out;
    };
    auto detail = [](Ref<System::String> json) { return Game::DetailEvent::FromJson(json)->ToJson()->ToUTF8(); };
    auto flag = [](Ref<System::String> json) { return Game::FlagRequest::FromJson(json)->ToJson()->ToUTF8(); };
    // What an empty object reads as: absent keys leave the fields at their defaults and raise
    // nothing.
    const char* kItemDefaults = "{\"primary\":null,\"number1\":0,\"number2\":0,\"text1\":null,\"text2\":null}";
    // An absent key and a key holding null differ: without "number1" the field stays 0, while
    // "number1":null raises. The kinds differ too: a number for a text raises
    // InvalidCastException, but a text in place of a nested record just gives null. For "error"
    // the presence of the key decides, so even a null value raises, with a null message.
    const Case cases[] = {
        {"{\"number1\":5,\"other\":1}", "{\"primary\":null,\"number1\":5,\"number2\":0,\"text1\":null,\"text2\":null}",
         item},
        {"{}", kItemDefaults, item},
        {"{\"number1\":5.0}", "InvalidCastException", item},
        {"{\"number1\":\"5\"}", "InvalidCastException", item},
        {"{\"number1\":null}", "NullReferenceException", item},
        {"{\"primary\":7}", "InvalidCastException", item},
        {"{\"primary\":[]}", "InvalidCastException", item},
        {"{\"enabled\":true}", "{\"enabled\":true}", flag},
        {"{\"enabled\":1}", "InvalidCastException", flag},
        {"{\"enabled\":null}", "NullReferenceException", flag},
        {"{\"head\":\"h\"}", "{\"head\":\"h\",\"detail\":null,\"items\":null,\"tail\":null,\"flag\":false}", items},
        {"{\"items\":null}", "NullReferenceException", items},
        {"{\"items\":{}}", "NullReferenceException", items},
        // Elements that are no dictionary become null records (which the writer then refuses).
        {"{\"items\":[{\"primary\":\"a\"},3]}", "a,null", itemShapes},
        {"{\"names\":[\"a\",null]}", "{\"head\":null,\"entries\":null,\"names\":[\"a\",null],\"tail\":null}", entries},
        {"{\"names\":[\"a\",1]}", "InvalidCastException", entries},
        {"{\"names\":\"a\"}", "InvalidCastException", entries},
        {"{\"names\":null}", "ArgumentNullException", entries},
        {"{\"entries\":{\"k\":{\"text2\":\"b\"},\"n\":1}}", "k=b,n=null", entryShapes},
        {"{\"entries\":[]}", "NullReferenceException", entries},
        {"{\"detail\":\"text\",\"tail\":\"t\"}", "{\"head\":null,\"detail\":null,\"tail\":\"t\"}", detail},
        // Not a JSON object, or no text at all: the error check meets null.
        {"[1]", "NullReferenceException", item},
        {"5", "NullReferenceException", item},
        {nullptr, "NullReferenceException", item},
        // The codec's own failures pass as they are.
        {"", "OverflowException", item},
        {"{\"a\":\"\\u00zz\"}", "FormatException", item},
        // A response carrying the native side's error: the error text as the cause's message.
        {"{\"error\":\"denied\",\"head\":\"h\"}",
         "ServiceError Reading a service record from JSON failed. <- ServiceError denied", item},
        {"{\"error\":3}", "ServiceError Reading a service record from JSON failed. <- ServiceError null", item},
        {"{\"error\":null}", "ServiceError Reading a service record from JSON failed. <- ServiceError null", item},
    };
    for (const Case& c : cases)
    {
        std::string result;
        // The text is also built inside the call, so an error at any step is caught. The result is
        // assigned only when the read finishes and stays empty otherwise.
        const std::string outcome = Outcome([&] { result = c.read(c.json ? S(c.json) : Ref<System::String>()); });
        // Picks the record's text on success and the error chain on failure; the input is printed
        // because the cases have no names.
        EXPECT_EQ(outcome == "ok" ? result : outcome, c.expected) << (c.json ? c.json : "(null)");
    }
}

TEST_F(DictionaryMapperTest, CollectionsConvertElementByElement)
{
    // A null dictionary gives a null record and no error, unlike the null collections further
    // down, which raise.
    EXPECT_TRUE(Game::ItemRecord::FromDictionary(nullptr).IsNull());
    // Three kinds of element: a dictionary, a text and a null. Only the first becomes a record,
    // but the other two keep their places as nulls, so the count stays 3.
    Ref<DictionaryMapper::ValueList> values =
        SR::RefCast<DictionaryMapper::ValueList>(Game::JsonText::Deserialize(S("[{\"text1\":\"a\"},\"b\",null]")));
    Ref<DictionaryMapper::RecordList<Game::TextRecord>> records = Game::TextRecord::ListFromList(values);
    ASSERT_EQ(records->Count(), 3);
    EXPECT_EQ((*records)[0]->text1->ToUTF8(), "a");
    EXPECT_TRUE((*records)[1].IsNull());
    EXPECT_TRUE((*records)[2].IsNull());
    // The value 2 under "y" is no dictionary, yet its key is still counted.
    EXPECT_EQ(Game::PairRequest::MapFromMap(Parsed("{\"x\":{\"secondary\":\"s\"},\"y\":2}"))->Count(), 2);

    // The two null records must go before the list can be written. Removing the higher index first
    // leaves index 1 pointing at the other null.
    records->RemoveAt(2);
    records->RemoveAt(1);
    EXPECT_EQ(Game::JsonText::Serialize(
                  Ref<System::Object>(DictionaryMapper::ToObjectList<Game::TextRecord>(records).GetObject()))
                  ->ToUTF8(),
              "[{\"text1\":\"a\"}]");
    // Puts a null record back for the first case below, which captures this list by reference.
    records->Add(nullptr);
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case nullCases[] = {
        {"a null record in a list", [&] { DictionaryMapper::ToObjectList<Game::TextRecord>(records); }},
        {"a null list", [] { DictionaryMapper::ToObjectList<Game::TextRecord>(nullptr); }},
        {"a null map", [] { DictionaryMapper::ToObjectMap<Game::TextRecord>(nullptr); }},
        {"a null source list", [] { Game::TextRecord::ListFromList(nullptr); }},
        {"a null source map", [] { Game::TextRecord::MapFromMap(nullptr); }},
        {"a null dictionary to check", [] { DictionaryMapper::ThrowIfError(nullptr); }},
    };
    for (const Case& c : nullCases)
        EXPECT_EQ(Outcome(c.call), "NullReferenceException") << c.what;
    // Without an "error" entry the check returns false and leaves the dictionary's other entries
    // alone.
    EXPECT_FALSE(DictionaryMapper::ThrowIfError(Parsed("{\"head\":1}")));
    // Called directly, the check raises a single ServiceError with the entry's text; the outer
    // "Reading a service record" layer seen in the table above comes from FromJson.
    EXPECT_EQ(Outcome([] { DictionaryMapper::ThrowIfError(Parsed("{\"error\":\"no\"}")); }), "ServiceError no");
}

// Application errors are rewrapped once by every wrapping conversion they pass; platform errors
// pass through unchanged.
TEST_F(DictionaryMapperTest, ApplicationErrorsAreRewrappedOncePerConversion)
{
    struct Case
    {
        int32_t failure;
        const char* toDictionary;
        const char* toJson;
    };
    // The JSON column is the dictionary column with one more layer in front for failures 1 and 2.
    // For failure 3 both are the same, as no layer is added.
    const Case cases[] = {
        {1, "ServiceError Writing a service record as a dictionary failed. <- ServiceError inner",
         "ServiceError Writing a service record as JSON failed. <- ServiceError Writing a service record as a "
         "dictionary failed. <- ServiceError inner"},
        {2, "ServiceError Writing a service record as a dictionary failed. <- ApplicationException app",
         "ServiceError Writing a service record as JSON failed. <- ServiceError Writing a service record as a "
         "dictionary failed. <- ApplicationException app"},
        {3, "InvalidOperationException", "InvalidOperationException"},
    };
    for (const Case& c : cases)
    {
        Ref<FailingRecord> record = SR::New<FailingRecord>();
        record->failure = c.failure;
        // The record raises a new error on each call, so the same one can serve both conversions
        // without the first chain leaking into the second.
        EXPECT_EQ(Outcome([&] { record->ToDictionary(); }), c.toDictionary);
        EXPECT_EQ(Outcome([&] { record->ToJson(); }), c.toJson);
    }
    // The base class has no conversion of its own, and its platform error arrives without a
    // wrapping layer.
    EXPECT_EQ(Outcome([] { SR::New<DictionaryMapper>()->ToDictionary(); }), "NotImplementedException");
}
} // namespace
