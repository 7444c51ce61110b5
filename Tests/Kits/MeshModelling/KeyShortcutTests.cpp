/*
 * Checks how shortcut lists are read from text, written back and searched. The text of one
 * shortcut has four parts split by hyphens: action, description, key and modifiers. The tests
 * parse texts and compare the fields, then send a whole list through ShortcutsToString and
 * ParseShortcuts to show that the two undo each other.
 */
#include "Kits/MeshModelling/KeyShortcut.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include <gtest/gtest.h>

namespace mesh_test::key_shortcuts
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Kits::MeshModelling::KeyShortcut;
using MirelEngine::EventModifiers;
using MirelEngine::KeyCode;

class KeyShortcutTest : public MeshKitTest
{
};

// Null stays a null reference, so the parser meets it as such and not as an empty string.
Ref<System::String> Text(const char* text)
{
    return text == nullptr ? Ref<System::String>() : Ref<System::String>(System::String::New(text));
}

TEST_F(KeyShortcutTest, ShortTextsGiveTheDefaultsAndTheDefaultsFindTheirFirstRow)
{
    for (const char* text : {static_cast<const char*>(nullptr), "", "ab"})
    {
        Ref<KeyShortcut::ShortcutArray> list = KeyShortcut::ParseShortcuts(Text(text));
        ASSERT_EQ(list->GetLength(), 14);
        EXPECT_EQ((*list)[0]->key, KeyCode::Escape);
        EXPECT_EQ((*list)[9]->modifiers, EventModifiers::Command);
        EXPECT_EQ((*list)[10]->key, KeyCode::Backspace);
        EXPECT_EQ((*list)[10]->modifiers, EventModifiers::FunctionKey);
    }
    Ref<KeyShortcut::ShortcutArray> defaults = KeyShortcut::DefaultShortcuts();
    EXPECT_EQ(KeyShortcut::IndexOfShortcut(defaults, KeyCode::H, EventModifiers::None), 2);
    EXPECT_EQ(KeyShortcut::IndexOfShortcut(defaults, KeyCode::J, EventModifiers::Command), 9);
    // Modifiers have to be equal: row 1 is G without any, so G with Shift does not match.
    EXPECT_FALSE((*defaults)[1]->Matches(KeyCode::G, EventModifiers::Shift));
    EXPECT_TRUE((*defaults)[1]->Matches(KeyCode::G, EventModifiers::None));
}

TEST_F(KeyShortcutTest, StoredTextsReadBackWithCombinedModifiersAndUnknownNamesAsZero)
{
    // Key and modifier names are read without regard to case, and the spaces around the comma are
    // ignored, so g gives G and the last part gives both flags.
    Ref<KeyShortcut> both(SR::New<KeyShortcut>(Text("Grab-Move it-g-shift , Command")));
    EXPECT_EQ(both->action->ToUTF8(), "Grab");
    EXPECT_EQ(both->description->ToUTF8(), "Move it");
    EXPECT_EQ(both->key, KeyCode::G);
    EXPECT_EQ(both->modifiers, EventModifiers::Shift | EventModifiers::Command);
    Ref<KeyShortcut> unknown(SR::New<KeyShortcut>(Text("A-B-NoSuchKey-Hyper")));
    EXPECT_EQ(unknown->key, KeyCode::None);
    EXPECT_EQ(unknown->modifiers, EventModifiers::None);
    // The fourth part has to be there, whereas an unknown name in it is accepted.
    EXPECT_THROW(SR::New<KeyShortcut>(Text("A-B-g")), SR::ManagedException);

    // A list written out reads back as it was.
    Ref<KeyShortcut::ShortcutArray> defaults = KeyShortcut::DefaultShortcuts();
    (*defaults)[3] = both;
    // Row 3 now carries two modifiers, so the round trip covers a combined value too.
    Ref<KeyShortcut::ShortcutArray> read = KeyShortcut::ParseShortcuts(KeyShortcut::ShortcutsToString(defaults));
    ASSERT_EQ(read->GetLength(), 14);
    for (int32_t i = 0; i < 14; ++i)
    {
        EXPECT_EQ((*read)[i]->action->ToUTF8(), (*defaults)[i]->action->ToUTF8());
        EXPECT_TRUE((*read)[i]->Matches((*defaults)[i]->key, (*defaults)[i]->modifiers)) << i;
    }
}
} // namespace
} // namespace mesh_test::key_shortcuts
