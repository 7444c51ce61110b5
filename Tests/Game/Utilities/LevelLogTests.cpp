// Levelled logging and the service error type on the framework's headless engine: which level
// logs, warns, informs or raises, what the text says, and that level 0 builds no text at all.

#include "Game/Utilities/Logging/LevelLog.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace level_log_test
{
using Mirel::ScriptRuntime::Ref;

// An argument whose text conversion raises, so a format that touches it fails loudly.
class UnprintableArgument final : public System::Object
{
    MIREL_CLASS(UnprintableArgument, System::Object, "LevelLogTests", "UnprintableArgument")
    Ref<System::String> ToString() override
    {
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("asked for its text");
    }
    MIREL_METHOD(ToString)
};

void RegisterClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<UnprintableArgument>(image);
}
} // namespace level_log_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

Ref<System::Object> Arg(const char* text)
{
    return Ref<System::Object>(System::String::New(text));
}

class LevelLogTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelLogTests.dll", &level_log_test::RegisterClasses); }

    // The lines since the last call, each as its kind and text: "error", "warning" or "log".
    std::vector<std::string> TakeLines()
    {
        std::vector<std::string> lines;
        for (const LogCapture::Print& print : m_Log.Prints())
        {
            const char* kind = print.level == 2 ? "warning" : print.level == 3 ? "log" : "error";
            // The first line: the message, without the source position the log adds.
            const std::string text = print.text.substr(0, print.text.find('\n'));
            lines.push_back(std::string(kind) + " " + text);
        }
        m_Log.Clear();
        return lines;
    }
};

TEST_F(LevelLogTest, EachLevelLogsWarnsInformsOrRaisesByTheTable)
{
    using Lines = std::vector<std::string>;
    struct Case
    {
        int32_t level;
        Lines error, warning, info;
        int32_t mapped;
    };
    const std::string e = "error [Tag] Error: message";
    const std::string w = "warning [Tag] Warning: message";
    const std::string i = "log [Tag] message";
    const Case cases[] = {
        {0, {}, {}, {}, 0},   {1, {e}, {}, {}, 1},   {3, {e}, {}, {}, 2},    {4, {e}, {w}, {}, 3},
        {5, {e}, {w}, {i}, 3}, {6, {}, {}, {}, 3},   {-1, {}, {}, {}, 3},    {9, {}, {}, {}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        TakeLines();
        Game::LevelLog::Error(c.level, Arg("Tag"), Arg("message"));
        EXPECT_EQ(TakeLines(), c.error);
        Game::LevelLog::Warning(c.level, Arg("Tag"), Arg("message"));
        EXPECT_EQ(TakeLines(), c.warning);
        Game::LevelLog::Info(c.level, Arg("Tag"), Arg("message"));
        EXPECT_EQ(TakeLines(), c.info);
        EXPECT_EQ(Game::LevelLog::MapLevel(c.level), c.mapped);
    }
    EXPECT_EQ(Game::LevelLog::MapLevel(2), 2);
}

TEST_F(LevelLogTest, LevelTwoRaisesTheTextInsteadOfLoggingIt)
{
    TakeLines();
    try
    {
        Game::LevelLog::Error(2, Arg("Tag"), Arg("message"));
        ADD_FAILURE() << "level 2 raised nothing";
    }
    catch (const SR::ManagedException& raised)
    {
        EXPECT_EQ(raised.GetException()->GetRuntimeClass(), System::Exception::StaticClass());
        EXPECT_EQ(raised.GetException()->get_Message()->ToUTF8(), "[Tag] Error: message");
    }
    EXPECT_TRUE(TakeLines().empty());
    // Warnings and information at level 2 stay silent and raise nothing.
    Game::LevelLog::Warning(2, Arg("Tag"), Arg("message"));
    Game::LevelLog::Info(2, Arg("Tag"), Arg("message"));
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(LevelLogTest, LevelZeroAndTheSilentLevelsNeverAskTheArgumentsForText)
{
    Ref<System::Object> unprintable(SR::New<level_log_test::UnprintableArgument>());
    EXPECT_NO_THROW(Game::LevelLog::Error(0, unprintable, unprintable));
    EXPECT_NO_THROW(Game::LevelLog::Warning(3, unprintable, unprintable));
    EXPECT_NO_THROW(Game::LevelLog::Info(4, unprintable, unprintable));
    // A level that formats does ask, which is what makes the checks above meaningful.
    EXPECT_THROW(Game::LevelLog::Error(1, unprintable, Arg("x")), SR::ManagedException);
    // Nulls format as empty texts.
    TakeLines();
    Game::LevelLog::Info(5, nullptr, nullptr);
    EXPECT_EQ(TakeLines(), std::vector<std::string>{"log [] "});
}

TEST_F(LevelLogTest, TheServiceErrorIsAnApplicationErrorWithItsCodeMessageAndInnerError)
{
    constexpr int32_t kApplicationCode = int32_t(0x80131600u);
    Ref<System::Exception> inner(SR::New<System::InvalidOperationException>());
    Ref<Game::ServiceError> made[] = {
        SR::New<Game::ServiceError>(),
        SR::New<Game::ServiceError>(Ref<System::String>(System::String::New("mapping failed"))),
        SR::New<Game::ServiceError>(Ref<System::String>(System::String::New("wrapped")), inner),
    };
    for (const Ref<Game::ServiceError>& error : made)
    {
        EXPECT_EQ(error->get_HResult(), kApplicationCode);
        EXPECT_FALSE(SR::RefCast<System::ApplicationException>(Ref<System::Object>(error.Get())).IsNull());
    }
    EXPECT_FALSE(System::String::IsNullOrEmpty(made[0]->get_Message()));
    EXPECT_EQ(made[1]->get_Message()->ToUTF8(), "mapping failed");
    EXPECT_EQ(made[2]->get_InnerException().Get(), inner.Get());
}

} // namespace
