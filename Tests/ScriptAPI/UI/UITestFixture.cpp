/*
 * Gives the UI suites a fresh scene for each test and clears it away afterwards. SetUp starts the
 * clock and empties the call list the scripts write to. MakeObject and MakeRect note parentless
 * objects by instance id in m_Made, and TearDown works through that list.
 */
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptAPI/UI/Graphic.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

namespace ui_test
{
namespace SR = Mirel::ScriptRuntime;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls;
    // Swapping with an empty local hands over the entries and leaves the shared list empty, which
    // is how SetUp and TearDown reset it.
    calls.swap(Calls());
    return calls;
}

void ReleaseSharedWorkMesh()
{
    // A reference to the static itself, so the assignment below clears Graphic's own handle and
    // not a copy.
    Ref<MirelEngine::Mesh>& mesh = MirelEngine::UI::Graphic::s_Mesh;
    if (mesh != nullptr)
        MirelEngine::Object::DestroyImmediate(mesh, false);
    mesh = nullptr;
}

void UITest::SetUpTestSuite()
{
    // A function-local static: the assembly is registered and opened once per process, although
    // this runs for each suite built on the fixture.
    static const bool opened = [] {
        SR::RuntimeApiRegisterAssembly("UICoreTests.dll", &RegisterUITestScripts);
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "UICoreTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
}

void UITest::SetUp()
{
    m_Frames.Start();
    TakeCalls();
}

void UITest::TearDown()
{
    for (size_t i = m_Made.size(); i-- > 0;)
    {
        // Looked up by id because a test may have destroyed the object already; it is then
        // skipped.
        if (::Object* object = FindObjectInInstanceIDMap(m_Made[i]))
            DestroyObjectHighLevel(object);
    }
    SR::RuntimeApiCollect();
    SR::RuntimeApiRunPendingFinalizers();
    m_Frames.Stop();
    // Last, so that what scripts record during destruction and finalizers does not reach the next
    // test.
    TakeCalls();
}

// An object with a parent is not noted in m_Made, since it goes when its parent is destroyed.
Ref<MirelEngine::GameObject> UITest::MakeObject(const char* name, const Ref<MirelEngine::GameObject>& parent)
{
    ::GameObject& gameObject = CreateGameObjectFromScript(name);
    Ref<MirelEngine::GameObject> made = Ref<MirelEngine::GameObject>::FromObject(ObjectToScriptingObject(&gameObject));
    if (!parent.IsNull())
        made->get_transform()->SetParent(parent->get_transform(), false);
    else
        m_Made.push_back(gameObject.GetInstanceID());
    return made;
}

Ref<MirelEngine::RectTransform> UITest::MakeRect(const char* name, const Ref<MirelEngine::Transform>& parent)
{
    ::GameObject& gameObject = CreateGameObject(name, "RectTransform", nullptr, nullptr);
    Ref<MirelEngine::RectTransform> rect =
        Ref<MirelEngine::RectTransform>::FromObject(ObjectToScriptingObject(&gameObject.GetTransform()));
    if (!parent.IsNull())
        rect->SetParent(parent, false);
    else
        m_Made.push_back(gameObject.GetInstanceID());
    return rect;
}

int32_t UITest::LogCount(const std::string& text) const
{
    const std::string all = m_Log.Text();
    int32_t count = 0;
    // Resumes after each match, so "aa" counts twice in "aaaa". The text must not be empty, or the
    // search would not advance.
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
        ++count;
    return count;
}

} // namespace ui_test
