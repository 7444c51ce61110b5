/*
 * Checks the text asset's class registration, its stored bytes and its loading from an older
 * layout. The stored-form test writes one asset in both byte orders and reads each result back.
 * The last test reads a TextAsset from data laid out by OldTextAsset, which transfers only the
 * base fields and the script.
 */
#include "Runtime/Misc/TextAsset.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace settings_test;

namespace
{
// The stored layout of an older build: no "m_PathName".
class OldTextAsset : public NamedObject
{
    // The id is 49, the one the registry names TextAsset, so the old layout carries the current
    // asset's class id.
    MIREL_DECLARE_OBJECT_CLASS(OldTextAsset, NamedObject, 49)

public:
    explicit OldTextAsset(MemoryLabel label) : NamedObject(label) {}
    core::string script;
};
} // namespace

template <class TransferFunction>
void OldTextAsset::Transfer(TransferFunction& transfer)
{
    // The base goes first, so the name precedes the script as it does in the current layout.
    Super::Transfer(transfer);
    transfer.Transfer(script, "m_Script");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldTextAsset)

TEST(TextAsset, IsARegisteredAssetClassStartingEmpty)
{
    EXPECT_STREQ(ClassIdToName(49), "TextAsset");
    EXPECT_EQ(GetSuperClassId(49), 130);
    Object* object = ProduceObject(49, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    TextAsset& text = *static_cast<TextAsset*>(object);
    EXPECT_TRUE(text.GetScript().empty());
    EXPECT_TRUE(text.GetPathName().empty());
    // The shared empty class name, the same object on every call.
    EXPECT_TRUE(text.GetScriptClassName().empty());
    EXPECT_EQ(&text.GetScriptClassName(), &TextAsset(kMemDefault).GetScriptClassName());
    DestroySingleObject(object);
}

TEST(TextAsset, StoredFormKeepsEveryByte)
{
    TextAsset text(kMemDefault);
    text.SetName("Notes");
    // The explicit length keeps the NUL inside the text; from the literal alone the string would
    // end after "ab".
    const core::string content("ab\0c", 4);
    EXPECT_TRUE(text.SetScriptText(content));
    text.SetPathName("Assets/notes.bytes");

    const TypeTree tree = BuildTree(text, sizeof(TextAsset));
    EXPECT_EQ(Dump(tree, "align"),
              "TextAsset Base\n  string m_Name\n    Array Array align\n      int size\n      char data\n"
              "  string m_Script\n    Array Array align\n      int size\n      char data\n"
              "  string m_PathName\n    Array Array align\n      int size\n      char data\n");
    EXPECT_EQ(TypeTreeIterator(&tree, ObjectTransferTesting::FindNode(tree, "m_Script")).GetNode().m_MetaFlag & 0x4000001u,
              0x4000001u);

    const dynamic_array<uint8_t> bytes = WriteData(text);
    // The name is stored first: a 4-byte length and the 5 bytes of "Notes" make 9, padded to 12.
    // The script's own length and 4 characters then fill bytes 12 to 19.
    const std::vector<uint8_t> script(bytes.begin() + 12, bytes.begin() + 20);
    EXPECT_EQ(script, (std::vector<uint8_t>{4, 0, 0, 0, 'a', 'b', 0, 'c'}));

    for (const bool bigEndian : {false, true})
    {
        TextAsset back(kMemDefault);
        EXPECT_EQ(ReadFile(WriteFile(text, bigEndian), back).result, ReadObjectResult::kRead);
        EXPECT_STREQ(back.GetName(), "Notes");
        // A wrong size ends the test here, because the next line reads four bytes from the data.
        ASSERT_EQ(back.GetScript().size(), 4u);
        EXPECT_EQ(std::string(back.GetScript().data(), 4), std::string("ab\0c", 4));
        EXPECT_STREQ(back.GetPathName().c_str(), "Assets/notes.bytes");
    }
}

TEST(TextAsset, OlderLayoutWithoutPathNameLoadsWithAnEmptyOne)
{
    OldTextAsset old(kMemDefault);
    old.script = "text";
    TextAsset back(kMemDefault);
    ObjectTransferTesting::Read(back, old, sizeof(OldTextAsset), true);
    EXPECT_STREQ(back.GetScript().c_str(), "text");
    EXPECT_TRUE(back.GetPathName().empty());
}
