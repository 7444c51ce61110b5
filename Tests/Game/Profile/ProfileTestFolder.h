#pragma once

#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <fstream>
#include <iterator>
#include <string>

// The persistent data path of the profile suites (a fresh temporary folder named by XDG_DATA_HOME
// before the engine first asks for it, emptied between tests) and the small helpers they share.
namespace profile_test
{
// The persistent data path; fails the test when the engine's path lies elsewhere (something read
// it before the suite could point it here).
std::string UsePersistentFolder();
// Removes everything inside the persistent data path, and nothing at all (failing the test) when
// that path lies outside the suite's temporary folder.
void ClearPersistentFolder();
// Removes everything inside `folder` when it is `base` or lies below it; otherwise fails the test
// and removes nothing.
bool ClearFolderWithin(const std::string& folder, const std::string& base);

inline Mirel::ScriptRuntime::Ref<System::String> Text(const std::string& text)
{
    return Mirel::ScriptRuntime::Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The class name of what the call raised, empty when it returned.
template <class F>
std::string Raised(F&& call)
{
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& failure)
    {
        return failure.GetException()->GetRuntimeClass()->name;
    }
    return "";
}

// The suites' base: the headless engine with the game assembly, an empty save folder for each
// test, and no write hook left behind.
class SaveFolderTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_Root = UsePersistentFolder();
        ClearPersistentFolder();
    }
    void TearDown() override
    {
        Game::Persistence::LocalFileStore::BeforeReplace = nullptr;
        FrameworkTest::TearDown();
    }

    std::string m_Root;
};
} // namespace profile_test
