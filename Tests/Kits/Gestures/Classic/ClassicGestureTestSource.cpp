#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include "Tests/TestSupport/TestHelpers.h"

namespace classic_gesture_test
{
namespace SR = Mirel::ScriptRuntime;

FingerTable& Table()
{
    static FingerTable table;
    return table;
}

std::string& Trace()
{
    static std::string trace;
    return trace;
}

void RegisterClassicGestureTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<TableSource>(image);
}

void ClassicGestureTest::SetUp()
{
    FrameworkTest::SetUp();
    Table() = FingerTable{};
    Trace().clear();
}

void ClassicGestureTest::TearDown()
{
    FrameworkTest::TearDown();
    // The static events outlive every source; handlers of one test must not reach the next.
    ClassicGestures::ZavodeRereriva::OnFingersUpdated.m_Handlers = nullptr;
}

Ref<TableSource> ClassicGestureTest::MakeSource(const char* name)
{
    Ref<TableSource> source = AddScript<TableSource>(MakeGameObject(name));
    Step();
    return source;
}

size_t ClassicGestureTest::TakeWarnings()
{
    size_t count = 0;
    for (const LogCapture::Print& print : m_Log.Prints())
        count += print.level == GetPrintLevelForMode(kLogScriptingWarning) ? 1 : 0;
    m_Log.Clear();
    return count;
}

} // namespace classic_gesture_test
