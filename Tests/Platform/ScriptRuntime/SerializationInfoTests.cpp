#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/SerializationInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace serialization_info_tests
{
using namespace Mirel::ScriptRuntime;
using System::Runtime::Serialization::SerializationInfo;
using IntArray = ManagedArray<int32_t>;

namespace
{
class SerializationInfoTest : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// The class name and message of the managed exception the action raises; empty when none.
std::string RaisedBy(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const ManagedException& e)
    {
        return std::string(e.GetException()->GetRuntimeClass()->name) + ": " + e.GetException()->get_Message()->ToUTF8();
    }
    return "";
}

TEST_F(SerializationInfoTest, ValuesReadBackByNameAndType)
{
    Ref<SerializationInfo> info = New<SerializationInfo>();
    Ref<IntArray> indices(IntArray::New(2));
    (*indices)[1] = 7;
    info->AddValue("flag", true);
    info->AddValue("count", int32_t(-3));
    info->AddValue("angle", 12.5f);
    info->AddValue("name", Ref<System::String>(System::String::New("Deck")));
    info->AddValue("indices", indices);
    info->AddValue("nothing", Ref<IntArray>());

    EXPECT_EQ(info->get_MemberCount(), 6);
    EXPECT_TRUE(info->Get<bool>("flag"));
    EXPECT_EQ(info->Get<int32_t>("count"), -3);
    EXPECT_EQ(info->Get<float>("angle"), 12.5f);
    EXPECT_EQ(info->Get<Ref<System::String>>("name")->ToUTF8(), "Deck");
    EXPECT_EQ(info->Get<Ref<IntArray>>("indices").Get(), indices.Get());
    EXPECT_TRUE(info->Get<Ref<IntArray>>("nothing").IsNull());
    EXPECT_TRUE(info->HasValue("count"));
    EXPECT_FALSE(info->HasValue("Count"));
}

TEST_F(SerializationInfoTest, MissingNamesWrongTypesAndRepeatedNamesRaise)
{
    Ref<SerializationInfo> info = New<SerializationInfo>();
    info->AddValue("count", int32_t(4));
    info->AddValue("name", Ref<System::String>(System::String::New("Deck")));
    info->AddValue("nothing", Ref<System::String>());

    struct Case
    {
        const char* what;
        std::function<void()> action;
        std::string raised;
    };
    const Case cases[] = {
        {"missing", [&] { info->Get<int32_t>("width"); }, "SerializationException: Member 'width' was not found."},
        {"names are case-sensitive", [&] { info->Get<int32_t>("COUNT"); },
         "SerializationException: Member 'COUNT' was not found."},
        {"int as float", [&] { info->Get<float>("count"); },
         "InvalidCastException: Unable to cast object of type 'System.Int32' to type 'System.Single'."},
        {"int as bool", [&] { info->Get<bool>("count"); },
         "InvalidCastException: Unable to cast object of type 'System.Int32' to type 'System.Boolean'."},
        {"text as int array", [&] { info->Get<Ref<IntArray>>("name"); },
         "InvalidCastException: Unable to cast object of type 'System.String' to type 'System.Int32[]'."},
        {"null as int", [&] { info->Get<int32_t>("nothing"); },
         "InvalidCastException: Unable to cast object of type 'null' to type 'System.Int32'."},
        {"a name twice", [&] { info->AddValue("count", int32_t(5)); },
         "SerializationException: Cannot add the same member twice to a SerializationInfo object."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy(c.action), c.raised) << c.what;
    // A refused addition leaves the first value.
    EXPECT_EQ(info->Get<int32_t>("count"), 4);
    EXPECT_EQ(info->get_MemberCount(), 3);
}
} // namespace
} // namespace serialization_info_tests
