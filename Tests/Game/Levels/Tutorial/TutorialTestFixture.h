#pragma once

#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Flow/TutorialHint.h"
#include "Game/Levels/Flow/TutorialRestrictions.h"
#include "Game/Levels/Flow/TutorialTarget.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Tutorial/TutorialTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The tutorial suites' level: one "Level" object in the active scene "Canyon" that holds the level
// loader double, the screen's keyed values with the popup layer, the restrictions, the hint, the
// target registry, a table loader double with the suite's script and the tutorial; views and
// targets go below it, where their look-ups reach it.
namespace tutorial_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

constexpr const char* kSceneName = "Canyon";

inline Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

inline std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : text->ToUTF8();
}

// One script row: label, action, argument, text key, wait event, conditions, hint target. The
// description names the row by its action.
struct Row
{
    const char* label;
    const char* action;
    const char* argument;
    const char* textKey;
    const char* waitEvent;
    const char* conditions;
    const char* hintTarget;
};

class TutorialTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("TutorialTests.dll", &RegisterTutorialTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        CreateRuntimeSceneManager();
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName(kSceneName);
        TakeLog();
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // The level, inactive: the test adds what it needs below it and then calls Start.
    Ref<ME::GameObject> MakeLevel(const std::vector<Row>& rows)
    {
        m_Level = MakeGameObject("Level");
        m_Level->SetActive(false);
        AddScript<level_test::PendingRequestDouble>(m_Level);
        m_Values = AddScript<Tarnwell::KeyedValues>(m_Level);
        Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
        entry->key = Text(Game::TutorialRestrictions::kPopupLayer);
        entry->value = Text("");
        entry->initialValue = Text("");
        m_Values->entries = Tarnwell::KeyedValues::EntryArray::New(1);
        (*m_Values->entries)[0] = entry;
        m_Restrictions = AddScript<Game::TutorialRestrictions>(m_Level);
        m_Hint = AddScript<Game::TutorialHint>(m_Level);
        m_Registry = AddScript<Game::TutorialRegistry>(m_Level);
        Ref<level_test::TablesDouble> tables = AddScript<level_test::TablesDouble>(m_Level);
        tables->tutorialRows = Tarnwell::CsvTableLoader::TutorialScriptList::New();
        for (const Row& row : rows)
        {
            Ref<Game::TutorialScriptRow> made = SR::New<Game::TutorialScriptRow>();
            made->Label = Text(row.label);
            made->Action = Text(row.action);
            made->Argument = Text(row.argument);
            made->Description = Text(row.action);
            made->TextKey = Text(row.textKey);
            made->WaitEvent = Text(row.waitEvent);
            made->Conditions = Text(row.conditions);
            made->HintTarget = Text(row.hintTarget);
            tables->tutorialRows->Add(made);
        }
        m_Tutorial = AddScript<Game::TutorialFlow>(m_Level);
        return m_Level;
    }

    // Activates the level and lets the tutorial start.
    void Start()
    {
        m_Level->SetActive(true);
        Frames(3);
    }

    // Fires the event and lets the tutorial take it.
    void Fire(const char* name)
    {
        m_Tutorial->FireEvent(Text(name));
        Frames(2);
    }

    std::string PopupLayer()
    {
        for (const char* state : {"", "MessagePanel", "InstructionPanel", "PointerPanel"})
            if (m_Values->Matches(Text(Game::TutorialRestrictions::kPopupLayer), Text(state)))
                return state;
        return "<other>";
    }

    // A target below the level, registered under the name once the level is active.
    Ref<Game::TutorialTarget> MakeTarget(const char* name)
    {
        Ref<Game::TutorialTarget> target = AddScript<Game::TutorialTarget>(MakeGameObject(name, m_Level));
        target->registeredName = Text(name);
        return target;
    }

    Ref<ME::GameObject> m_Level;
    Ref<Tarnwell::KeyedValues> m_Values;
    Ref<Game::TutorialRestrictions> m_Restrictions;
    Ref<Game::TutorialHint> m_Hint;
    Ref<Game::TutorialRegistry> m_Registry;
    Ref<Game::TutorialFlow> m_Tutorial;
};

} // namespace tutorial_test
