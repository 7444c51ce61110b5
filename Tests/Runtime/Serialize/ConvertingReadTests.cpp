/*
 * Feeds hand-made stored data to the converting reader and checks what arrives when the stored
 * layout differs from the one the code asks for. Most tests list the stored nodes for MakeTree,
 * compose bytes of the same layout with Bytes, and hand both to ConvertingRead, which runs a small
 * struct's Transfer against them. Nothing compares tree and bytes with each other, so a change to
 * one needs the matching change to the other. The round-trip test instead gets its tree and its
 * bytes from the same Transfer routine. Conversions come from a shared registry that the fixture
 * fills before each test.
 */
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace converting_read_tests
{
namespace
{
// Searched for as a substring of the captured log, so it has to match the reader's wording
// exactly.
const char kCorrupted[] = "is corrupted!";
// Matches the text of the asserted expression, including the space before the parentheses;
// rewording that assertion breaks the root name test.
const char kRootNameAssertion[] = "name != m_OldBaseType.Name ()";

// One stored node, given in pre-order with its depth.
struct Node
{
    // 0 is the root. A node may be at most one level deeper than the node before it, because its
    // parent must already be on the path that MakeTree keeps.
    int depth;
    const char* type;
    const char* name;
    // The trees below use -1 where the size depends on the data or is simply left unstated.
    int32_t byteSize;
    uint32_t metaFlags = 0;
    bool isArray = false;
    int16_t version = 1;
};

// Keeps the chain of nodes from the root to the last one added, and hangs each new node under the
// chain's entry one level up.
TypeTree MakeTree(std::initializer_list<Node> nodes)
{
    TypeTree tree;
    std::vector<TypeTreeIterator> path;
    for (const Node& node : nodes)
    {
        TypeTreeIterator it;
        if (node.depth == 0)
        {
            // The root is taken from the new tree, not added; only its properties are filled in.
            it = tree.Root();
        }
        else
        {
            // Cutting the path to the node's depth leaves its parent last. After nodes at depths
            // 0, 1 and 2 the path holds three entries; a following node at depth 1 cuts it to one,
            // so the root becomes its parent.
            path.resize(size_t(node.depth));
            it = tree.AddChild(path.back());
        }
        tree.SetType(it, node.type);
        tree.SetName(it, node.name);
        TypeTreeNode& edit = tree.EditNode(it);
        edit.m_ByteSize = node.byteSize;
        edit.m_MetaFlag = node.metaFlags;
        edit.m_IsArray = node.isArray ? 1 : 0;
        edit.m_Version = node.version;
        // Iterators stay in the path while further nodes are added, so this depends on them
        // remaining valid as the tree grows.
        path.push_back(it);
    }
    return tree;
}

// Stored data, little-endian unless told to swap.
class Bytes
{
public:
    explicit Bytes(bool swapped = false) : m_Swapped(swapped) {}

    // The argument's type decides how many bytes are stored, which is why callers spell it out:
    // int32_t(3) takes four bytes and uint8_t(3) one. No padding is added, so a test has to put it
    // in itself.
    template <class T>
    Bytes& Put(T value)
    {
        if (m_Swapped)
            value = serialize_detail::ByteSwapped(value);
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (uint8_t byte : raw)
            m_Data.push_back(byte);
        return *this;
    }
    // Stores a four-byte length, the characters, then zeros up to a multiple of four. At an
    // aligned position "a" takes 4 + 1 + 3 = 8 bytes and "" only the 4 of its length.
    Bytes& String(const char* text)
    {
        const size_t length = std::strlen(text);
        // The length goes through Put so that it is swapped along with the other numbers; the
        // characters are single bytes and have no order to swap.
        Put(int32_t(length));
        for (size_t i = 0; i < length; ++i)
            m_Data.push_back(uint8_t(text[i]));
        // Counts from the start of the whole buffer, not of the string, because alignment is a
        // matter of stream position.
        while (m_Data.size() % 4 != 0)
            m_Data.push_back(0);
        return *this;
    }
    // Refers into this object. Tests that chain from a temporary Bytes either use the result
    // within the same statement or copy it into an array of their own.
    const dynamic_array<uint8_t>& Data() const { return m_Data; }

private:
    dynamic_array<uint8_t> m_Data;
    bool m_Swapped;
};

// Reads the whole buffer from position 0 into an object the caller has prepared; values the read
// does not touch remain as the caller set them, and several tests rely on that.
template <class T>
void ConvertingRead(T& object, const TypeTree& tree, const dynamic_array<uint8_t>& data,
                    uint32_t options = kNoTransferOptions, const FieldRenames* renames = nullptr,
                    bool* corrupted = nullptr)
{
    MemoryCacheReader source(data);
    TypeTreeConvertingRead read(options, kMemDefault);
    read.Init(source, 0, data.size(), tree.Root());
    // Has to come before the transfer, since fields are looked up while it runs.
    read.SetPerReadRenames(renames);
    read.TransferRoot(object, T::GetTypeString());
    if (corrupted != nullptr)
        *corrupted = read.IsCorrupted();
}

// One field "v" of any type; the default marks "not read".
template <class T>
struct One
{
    static const char* GetTypeString() { return "One"; }
    // Has no initializer, so a test with a primitive T gives the starting value itself and can
    // then tell an untouched field from a read one.
    T v;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The member's own name is what gets looked up, so it must stay the same as the "v" nodes
        // in the trees.
        TRANSFER(v);
    }
};

class ConvertingReadTest : public ::testing::Test
{
protected:
    // Runs again for each test in the process, so the registration has to bear being repeated.
    void SetUp() override { RegisterPrimitiveConversions(); }
};

// --- Conversions ---

struct ConversionCase
{
    const char* stored;
    int32_t width;
    // The value's bit pattern in its low bytes; ReadOne stores only the first width bytes of it.
    uint64_t storedBits;
    const char* requested;
    // One type wide enough to compare integer and floating results alike. ReadOne casts to it too,
    // so any rounding of UINT64_MAX hits both sides equally.
    long double expected;
    bool swapped;
};

// Stores one field "v" of the case's type and reads it as T. The stored type is just a name in the
// tree, while the requested one is a real C++ type.
template <class T>
long double ReadOne(const ConversionCase& c)
{
    const TypeTree tree = MakeTree({{0, "One", "Base", -1}, {1, c.stored, "v", c.width}});
    Bytes bytes;
    for (int32_t i = 0; i < c.width; ++i)
    {
        // Picks the bytes lowest first, or highest first when swapped. A swapped four-byte 5 uses
        // shifts 24, 16, 8 and 0 and is stored as 00 00 00 05.
        const int shift = c.swapped ? 8 * (c.width - 1 - i) : 8 * i;
        bytes.Put(uint8_t(c.storedBits >> shift));
    }
    // 42 is what remains when no conversion exists, which the float to int case expects. For bool
    // it turns into true, so there the case expecting 0 shows that the field was written.
    One<T> object{T(42)};
    ConvertingRead(object, tree, bytes.Data(), c.swapped ? kSwapEndianess : kNoTransferOptions);
    return static_cast<long double>(object.v);
}

// Turns the type name in the table into a template argument. A name not listed here fails the test
// instead of passing silently with 0.
long double ReadRequested(const ConversionCase& c)
{
    const std::string requested = c.requested;
    if (requested == "UInt64") return ReadOne<uint64_t>(c);
    if (requested == "SInt64") return ReadOne<int64_t>(c);
    if (requested == "int") return ReadOne<int32_t>(c);
    if (requested == "unsigned int") return ReadOne<uint32_t>(c);
    if (requested == "UInt16") return ReadOne<uint16_t>(c);
    if (requested == "SInt16") return ReadOne<int16_t>(c);
    if (requested == "UInt8") return ReadOne<uint8_t>(c);
    if (requested == "SInt8") return ReadOne<int8_t>(c);
    if (requested == "bool") return ReadOne<bool>(c);
    if (requested == "float") return ReadOne<float>(c);
    if (requested == "double") return ReadOne<double>(c);
    ADD_FAILURE() << requested;
    return 0;
}

// Copies the representation, since a cast would convert the value: 7.5f has to be stored as its
// float bits, not as 7.
uint64_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

uint64_t DoubleBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bits;
}

TEST_F(ConvertingReadTest, ConvertsStoredPrimitives)
{
    // Narrowing keeps the low bits: 200 as SInt8 is 200 - 256 = -56, 0x0102030405060708 as SInt16
    // is 0x0708, and 0x100 as UInt8 is 0. Widening follows the sign of the stored type, so SInt8
    // 0xFF is -1 and becomes the largest UInt64, while unsigned 0x80000000 stays 2147483648.
    // Conversion to bool tests the whole value, so 256 gives 1 although its low byte is 0.
    const ConversionCase cases[] = {
        {"int", 4, 7, "float", 7.0L, false},
        // No conversion from float to int: the default stays.
        {"float", 4, FloatBits(7.5f), "int", 42, false},
        {"UInt8", 1, 200, "SInt8", -56, false},
        {"SInt8", 1, 0xFF, "UInt64", static_cast<long double>(UINT64_MAX), false},
        {"UInt16", 2, 256, "bool", 1, false},
        {"UInt16", 2, 0, "bool", 0, false},
        {"int", 4, 5, "int", 5, true},
        {"int", 4, 7, "float", 7.0L, true},
        {"UInt64", 8, 0x0102030405060708ull, "SInt16", 0x0708, true},
        {"double", 8, DoubleBits(0.1), "float", static_cast<long double>(0.1f), false},
        {"float", 4, FloatBits(0.25f), "double", 0.25L, false},
        {"int", 4, uint32_t(-2), "UInt16", 0xFFFE, false},
        {"int", 4, uint32_t(-2), "SInt64", -2, false},
        {"unsigned int", 4, 0x80000000u, "UInt64", 2147483648.0L, false},
        {"unsigned int", 4, 0x80000000u, "int", -2147483648.0L, false},
        {"SInt16", 2, uint16_t(-3), "SInt64", -3, false},
        {"bool", 1, 1, "int", 1, false},
        {"UInt64", 8, 0x100, "UInt8", 0, false},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(ReadRequested(c), c.expected) << c.stored << " -> " << c.requested << (c.swapped ? " swapped" : "");
}

TEST_F(ConvertingReadTest, RegistersTheBuiltInConversionsOnly)
{
    // SInt64 is missing here on purpose: it can be requested but not converted from, as the absent
    // pairs below confirm.
    const char* const integers[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    const char* const requested[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16",
                                     "SInt16", "UInt8", "SInt8", "bool"};
    int found = 0;
    for (const char* from : integers)
        for (const char* to : requested)
            found += FindConversion(from, to) != nullptr;
    found += FindConversion("float", "double") != nullptr;
    found += FindConversion("double", "float") != nullptr;
    found += FindConversion("int", "float") != nullptr;
    // Eight stored types times nine requested ones give 72, pairs of equal types included, and the
    // three floating conversions make 75. A single missing pair lowers the sum.
    EXPECT_EQ(found, 75);

    // Registration is one-way and goes by exact name: int to SInt64 exists but SInt64 to int does
    // not, and "SInt32" is not accepted as another spelling of "int".
    const char* const absent[][2] = {{"float", "int"},   {"SInt64", "int"},     {"int", "SInt32"},
                                      {"SInt32", "int"}, {"UInt8", "double"},   {"double", "int"},
                                      {"int", "string"}, {"unsigned int", "float"}};
    for (const auto& pair : absent)
        EXPECT_EQ(FindConversion(pair[0], pair[1]), nullptr) << pair[0] << " -> " << pair[1];
}

// --- Renames ---

TEST_F(ConvertingReadTest, GlobalRegistryHoldsTheEngineRenames)
{
    struct Rename
    {
        const char* type;
        const char* oldName;
        const char* newName;
    };
    // A sample only; the count below covers the rest of the registry.
    const Rename renames[] = {
        {"AnimationClip", "m_UseCompression", "m_Compressed"},
        {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
        {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
        {"MeshFilter", "m_LodMesh", "m_Mesh"},
        {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
        {"PhysicMaterial", "bouncyness", "bounciness"},
        {"Camera", "is ortho graphic", "orthographic"},
        {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
        {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
        {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    };
    const FieldRenames* registry = GetFieldRenameRegistry();
    ASSERT_NE(registry, nullptr);
    // An exact total, so adding or removing an engine rename means changing this number too.
    EXPECT_EQ(registry->GetCount(), 31u);
    for (const Rename& r : renames)
    {
        EXPECT_TRUE(FieldRenames::Contains(registry->Find(r.type, r.newName), r.oldName)) << r.type << " " << r.newName;
        // Keyed by the new name, not the old one.
        EXPECT_FALSE(FieldRenames::Contains(registry->Find(r.type, r.oldName), r.newName));
    }
    // The type name is part of the key.
    EXPECT_FALSE(FieldRenames::Contains(registry->Find("Camera", "bounciness"), "bouncyness"));
}

TEST_F(ConvertingReadTest, RenameSetKeepsOneEntryPerRenameInByteOrder)
{
    FieldRenames renames;
    renames.Add("T", "b_old", "new");
    renames.Add("T", "B_old", "new");
    renames.Add("T", "b_old", "new");
    renames.Add("S", "x", "new");
    // Four additions leave three entries, because the repeated b_old is dropped.
    EXPECT_EQ(renames.GetCount(), 3u);
    const FieldRenames::Range range = renames.Find("T", "new");
    // The range is half-open and holds only entries of type "T"; the one added for "S" has the
    // same new name but stays out.
    ASSERT_EQ(range.second - range.first, 2);
    // 'B' is 0x42 and 'b' is 0x62, so B_old comes first although it was added second. An order
    // that ignores case would not guarantee this.
    EXPECT_STREQ(range.first[0].oldName, "B_old");
    EXPECT_STREQ(range.first[1].oldName, "b_old");
    // A lookup without a match gives an empty range, so callers can loop over the result without a
    // separate check.
    EXPECT_EQ(renames.Find("T", "other").first, renames.Find("T", "other").second);
}

struct PhysicMaterialLike
{
    // Must be the engine's type name, since the rename from bouncyness is registered under it.
    static const char* GetTypeString() { return "PhysicMaterial"; }
    float bounciness = -1;
    float friction = -1;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(bounciness);
        TRANSFER(friction);
    }
};

// A script-like object that names its fields' type only once it knows it.
struct NamedLater
{
    // No rename is expected under this name; the field is found only because Transfer switches to
    // another one first.
    static const char* GetTypeString() { return "Script"; }
    float bounciness = -1;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Has to precede the field, because the type name in force at the moment of the lookup
        // selects the renames.
        transfer.SetCurrentTypeName("PhysicMaterial");
        TRANSFER(bounciness);
    }
};

TEST_F(ConvertingReadTest, FindsRenamedFields)
{
    // Stored in the opposite order to Transfer and under the old name, so 0.5 belongs to friction
    // and 0.75 to bounciness.
    const TypeTree tree = MakeTree({{0, "PhysicMaterial", "Base", 8}, {1, "float", "friction", 4}, {1, "float", "bouncyness", 4}});
    const dynamic_array<uint8_t> data = Bytes().Put(0.5f).Put(0.75f).Data();
    PhysicMaterialLike material;
    ConvertingRead(material, tree, data);
    EXPECT_EQ(material.bounciness, 0.75f);
    EXPECT_EQ(material.friction, 0.5f);
    // The renames are looked up under the requested type name, as the routine sets it.
    NamedLater named;
    ConvertingRead(named, tree, data);
    EXPECT_EQ(named.bounciness, 0.75f);

    // A per-read set applies to its own read only.
    const TypeTree custom = MakeTree({{0, "One", "Base", 4}, {1, "int", "old", 4}});
    const dynamic_array<uint8_t> value = Bytes().Put(int32_t(9)).Data();
    FieldRenames perRead;
    // The arguments are type, old name, new name: the stored "old" answers a request for "v".
    perRead.Add("One", "old", "v");
    One<int32_t> withSet{0};
    ConvertingRead(withSet, custom, value, kNoTransferOptions, &perRead);
    EXPECT_EQ(withSet.v, 9);
    // The same tree and bytes without the set leave the 0 in place, which shows that the earlier
    // set did not leak into the shared registry.
    One<int32_t> withoutSet{0};
    ConvertingRead(withoutSet, custom, value);
    EXPECT_EQ(withoutSet.v, 0);
}

// --- Lookup ---

struct ThreeInts
{
    static const char* GetTypeString() { return "ThreeInts"; }
    int32_t a = -1;
    int32_t b = -1;
    int32_t c = -1;
    // Steers the test and is not transferred itself.
    bool reverse = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (reverse)
        {
            TRANSFER(c);
            TRANSFER(b);
            TRANSFER(a);
        }
        else
        {
            TRANSFER(a);
            TRANSFER(b);
            TRANSFER(c);
        }
    }
};

TEST_F(ConvertingReadTest, FindsFieldsInAnyOrderAndStepsOverUnknownOnes)
{
    // Unknown stored fields of every shape lie between the known ones.
    const TypeTree tree = MakeTree({
        {0, "ThreeInts", "Base", -1, kAnyChildUsesAlignBytesFlag},
        {1, "int", "a", 4},
        {1, "string", "name", -1, kAnyChildUsesAlignBytesFlag},
        {2, "Array", "Array", -1, kAlignBytesFlag | 1, true},
        {3, "int", "size", 4},
        {3, "char", "data", 1},
        {1, "int", "b", 4},
        {1, "vector", "list", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "SInt16", "data", 2},
        {1, "UInt8", "flag", 1, kAlignBytesFlag},
        {1, "int", "c", 4},
    });
    Bytes bytes;
    // a lies at 0, the string's length at 4 with its text padded to 16, b at 16, the list's count
    // at 20 and its six bytes from 24 to 30.
    bytes.Put(int32_t(1)).String("hello").Put(int32_t(2));
    bytes.Put(int32_t(3)).Put(int16_t(1)).Put(int16_t(2)).Put(int16_t(3));
    // The flag is padded to 4: the stream stands at 30 before it.
    bytes.Put(uint8_t(1)).Put(uint8_t(0));
    // Lies at 32. Stepping over the flag without its padding would start reading c at 31.
    bytes.Put(int32_t(3));
    // Reversed, the first request has to pass all the unknown fields, and the next two lie before
    // the field just read, so the lookup must also be able to go back.
    for (bool reverse : {false, true})
    {
        ThreeInts object;
        object.reverse = reverse;
        ConvertingRead(object, tree, bytes.Data());
        EXPECT_EQ(object.a, 1);
        EXPECT_EQ(object.b, 2);
        EXPECT_EQ(object.c, 3);
    }
}

TEST_F(ConvertingReadTest, MissingFieldsKeepTheirDefaults)
{
    // a is requested first and is not stored; that failed search must not keep b from being found.
    const TypeTree tree = MakeTree({{0, "ThreeInts", "Base", 4}, {1, "int", "b", 4}});
    ThreeInts object;
    ConvertingRead(object, tree, Bytes().Put(int32_t(8)).Data());
    EXPECT_EQ(object.a, -1);
    EXPECT_EQ(object.b, 8);
    EXPECT_EQ(object.c, -1);
}

TEST_F(ConvertingReadTest, RootWithAnotherNameIsReportedAndStillRead)
{
    // Must exist before the read so that the assertion's message is captured.
    LogCapture log;
    const TypeTree tree = MakeTree({{0, "Other", "NotBase", 4}, {1, "int", "b", 4}});
    ThreeInts object;
    ConvertingRead(object, tree, Bytes().Put(int32_t(8)).Data());
    EXPECT_EQ(object.b, 8);
    EXPECT_NE(log.Text().find(kRootNameAssertion), std::string::npos) << log.Text();
}

struct Versioned
{
    static const char* GetTypeString() { return "Versioned"; }
    bool atMostOne = false;
    bool isTwo = false;
    bool current = false;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // States the version of the code, while the queries after it look at the version in the
        // stored node. It has to come first because IsCurrentVersion compares the two.
        transfer.SetVersion(2);
        atMostOne = transfer.IsVersionAtMost(1);
        isTwo = transfer.IsVersion(2);
        current = transfer.IsCurrentVersion();
    }
};

TEST_F(ConvertingReadTest, VersionQueriesAnswerFromTheStoredNode)
{
    struct Case
    {
        int16_t stored;
        bool atMostOne, isTwo, current;
    };
    // A stored 3 is newer than the code's 2 and matches none of the three queries, so it is not
    // mistaken for the current version.
    const Case cases[] = {{1, true, false, false}, {2, false, true, true}, {3, false, false, false}};
    for (const Case& c : cases)
    {
        const TypeTree tree = MakeTree({{0, "Versioned", "Base", 0, 0, false, c.stored}});
        Versioned object;
        ConvertingRead(object, tree, Bytes().Data());
        EXPECT_EQ(object.atMostOne, c.atMostOne) << c.stored;
        EXPECT_EQ(object.isTwo, c.isTwo) << c.stored;
        EXPECT_EQ(object.current, c.current) << c.stored;
    }
}

// --- Arrays, strings, maps, references ---

struct Lists
{
    static const char* GetTypeString() { return "Lists"; }
    std::vector<core::string> names;
    dynamic_array<int32_t> values;
    // Comes last so that a wrong length for either array shows up as a wrong value here.
    int32_t after = -1;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(names);
        TRANSFER(values);
        TRANSFER(after);
    }
};

// Builds the tree for Lists with a chosen element type for values, so the same code can meet ints,
// narrower elements or an absurd element size. The string's inner Array carries the align flag
// because its text is padded, and the nodes above it say that something below them is aligned. The
// values array has no such flag, so nothing is padded after it.
TypeTree ListsTree(const char* valueType, int32_t valueSize)
{
    return MakeTree({
        {0, "Lists", "Base", -1, kAnyChildUsesAlignBytesFlag},
        {1, "vector", "names", -1, kAnyChildUsesAlignBytesFlag},
        {2, "Array", "Array", -1, kAnyChildUsesAlignBytesFlag, true},
        {3, "int", "size", 4},
        {3, "string", "data", -1, kAnyChildUsesAlignBytesFlag},
        {4, "Array", "Array", -1, kAlignBytesFlag | 1, true},
        {5, "int", "size", 4},
        {5, "char", "data", 1},
        {1, "vector", "values", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, valueType, "data", valueSize},
        {1, "int", "after", 4},
    });
}

TEST_F(ConvertingReadTest, ReadsVariableAndFixedSizeElements)
{
    for (bool swapped : {false, true})
    {
        // The byte order here and the option given to the read must agree, or the counts
        // themselves turn into garbage.
        Bytes bytes(swapped);
        bytes.Put(int32_t(3)).String("a").String("twenty-three characters").String("");
        // -5 checks the sign and 70000 needs more than 16 bits, so losing the upper bytes would be
        // noticed.
        bytes.Put(int32_t(2)).Put(int32_t(-5)).Put(int32_t(70000));
        bytes.Put(int32_t(11));
        Lists lists;
        ConvertingRead(lists, ListsTree("int", 4), bytes.Data(), swapped ? kSwapEndianess : kNoTransferOptions);
        ASSERT_EQ(lists.names.size(), 3u) << swapped;
        EXPECT_EQ(lists.names[0], "a");
        EXPECT_EQ(lists.names[1], "twenty-three characters");
        EXPECT_EQ(lists.names[2], "");
        ASSERT_EQ(lists.values.size(), 2u);
        EXPECT_EQ(lists.values[0], -5);
        EXPECT_EQ(lists.values[1], 70000);
        EXPECT_EQ(lists.after, 11);
    }
}

// A source of 4-byte blocks that counts how often each block is taken.
class CountingSource : public CacheReaderBase
{
public:
    // Keeps only a reference, so the data must outlive the source. The extra counter covers a
    // partial last block: 13 bytes need blocks 0 to 3, and 13 / 4 + 1 is 4.
    explicit CountingSource(const dynamic_array<uint8_t>& data) : m_Data(data), m_Acquired(data.size() / 4 + 1, 0) {}

    // All or nothing: a range that runs past the end gives zeros throughout and false, even if its
    // first bytes exist. These reads are not counted.
    bool ReadRange(void* destination, uint64_t position, uint64_t size) override
    {
        if (position + size > m_Data.size())
            return std::memset(destination, 0, size_t(size)), false;
        std::memcpy(destination, m_Data.data() + position, size_t(size));
        return true;
    }
    // A block at or beyond the end yields null pointers and still succeeds, without being counted.
    // The last block may be short: with 10 bytes, block 2 covers only 8 to 10.
    bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) override
    {
        const uint64_t begin = uint64_t(block) * 4;
        if (begin >= m_Data.size())
        {
            *start = *end = nullptr;
            return true;
        }
        ++m_Acquired[size_t(block)];
        *start = m_Data.data() + begin;
        *end = m_Data.data() + std::min<uint64_t>(begin + 4, m_Data.size());
        return true;
    }
    // Blocks point straight into the data, so there is nothing to give back.
    void ReleaseBlock(int32_t) override {}
    // Matches the size of a stored length, so an aligned length has a block to itself and its
    // block number is its offset divided by 4.
    uint64_t GetBlockSize() const override { return 4; }
    const char* GetSourceName() const override { return "counting"; }
    uint64_t GetTotalLength() const override { return m_Data.size(); }

    int Acquired(size_t block) const { return m_Acquired[block]; }

private:
    const dynamic_array<uint8_t>& m_Data;
    std::vector<int> m_Acquired;
};

TEST_F(ConvertingReadTest, LocatesVariableSizeElementsIncrementally)
{
    const TypeTree tree = MakeTree({
        {0, "One", "Base", -1, kAnyChildUsesAlignBytesFlag},
        {1, "vector", "v", -1, kAnyChildUsesAlignBytesFlag},
        {2, "Array", "Array", -1, kAnyChildUsesAlignBytesFlag, true},
        {3, "int", "size", 4},
        {3, "string", "data", -1, kAnyChildUsesAlignBytesFlag},
        {4, "Array", "Array", -1, kAlignBytesFlag | 1, true},
        {5, "int", "size", 4},
        {5, "char", "data", 1},
    });
    // Lengths at 4, 12 and 20.
    Bytes bytes;
    // Each string takes 4 bytes of length and 4 of padded text, so the lengths fall into blocks 1,
    // 3 and 5 and the text into 2, 4 and 6.
    bytes.Put(int32_t(3)).String("abc").String("def").String("ghi");
    CountingSource source(bytes.Data());
    One<std::vector<core::string>> object;
    TypeTreeConvertingRead read;
    read.Init(source, 0, bytes.Data().size(), tree.Root());
    read.TransferRoot(object, "One");
    ASSERT_EQ(object.v.size(), 3u);
    EXPECT_EQ(object.v[2], "ghi");
    // Each length is read once for its own element and once to step over it for the next one;
    // the last is never stepped over.
    EXPECT_EQ(source.Acquired(1), 2);
    // Searching for each element from the start of the array would take block 1 a third time, on
    // the way to the last string; the exact counts rule that out.
    EXPECT_EQ(source.Acquired(3), 2);
    EXPECT_EQ(source.Acquired(5), 1);
}

TEST_F(ConvertingReadTest, ConvertsElementsOneByOne)
{
    Bytes bytes;
    // The elements are stored two bytes wide and requested as int32_t, so they cannot be copied as
    // one block. 65535 must stay positive because the stored type is unsigned.
    bytes.Put(int32_t(0)).Put(int32_t(3)).Put(uint16_t(1)).Put(uint16_t(65535)).Put(uint16_t(7));
    // Starts at 4 + 4 + 6 = 14, right behind the last element. Advancing by the requested width of
    // 4 instead of the stored 2 would miss it.
    bytes.Put(int32_t(11));
    Lists lists;
    ConvertingRead(lists, ListsTree("UInt16", 2), bytes.Data());
    ASSERT_EQ(lists.values.size(), 3u);
    EXPECT_EQ(lists.values[0], 1);
    EXPECT_EQ(lists.values[1], 65535);
    EXPECT_EQ(lists.values[2], 7);
    EXPECT_EQ(lists.after, 11);
}

TEST_F(ConvertingReadTest, ArrayWithoutSizeKeepsTheCount)
{
    // The Array node has only its data child, so no count can be read and the object's own two
    // elements decide the size.
    const TypeTree tree = MakeTree({
        {0, "One", "Base", -1},
        {1, "vector", "v", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "data", 4},
    });
    One<dynamic_array<int32_t>> object;
    object.v.push_back(1);
    object.v.push_back(2);
    ConvertingRead(object, tree, Bytes().Put(int32_t(9)).Put(int32_t(9)).Data());
    EXPECT_EQ(object.v.size(), 2u);
}

TEST_F(ConvertingReadTest, CountsThatCannotFitMarkTheReadCorrupted)
{
    struct Case
    {
        const char* what;
        TypeTree tree;
        dynamic_array<uint8_t> data;
    };
    // In each case only a few bytes remain for what is claimed: 0x7FFFFFFF ints would need almost
    // 8 GiB. In the last case the count of 2 is plausible by itself, and only multiplying it by
    // the stored element size shows that it cannot fit.
    Case cases[] = {
        {"huge count", ListsTree("int", 4), Bytes().Put(int32_t(0)).Put(int32_t(0x7FFFFFFF)).Put(int32_t(1)).Data()},
        {"negative count", ListsTree("int", 4), Bytes().Put(int32_t(0)).Put(int32_t(-1)).Put(int32_t(1)).Data()},
        {"huge string", ListsTree("int", 4), Bytes().Put(int32_t(1)).Put(int32_t(0x7FFFFFF0)).Data()},
        {"huge stored element", ListsTree("int", 0x7FFFFFFF), Bytes().Put(int32_t(0)).Put(int32_t(2)).Put(int32_t(1)).Data()},
    };
    for (Case& c : cases)
    {
        // A new capture for each case, so that a message from an earlier one cannot satisfy the
        // check.
        LogCapture log;
        Lists lists;
        bool corrupted = false;
        ConvertingRead(lists, c.tree, c.data, kNoTransferOptions, nullptr, &corrupted);
        EXPECT_TRUE(corrupted) << c.what;
        EXPECT_TRUE(lists.values.empty()) << c.what;
        // In the huge string case the names count of 1 is valid, so one element may exist, but it
        // must have received no text.
        EXPECT_TRUE(lists.names.size() <= 1 && (lists.names.empty() || lists.names[0].empty())) << c.what;
        EXPECT_NE(log.Text().find(kCorrupted), std::string::npos) << c.what;
    }

    // A garbage count in a field the code never asks for is stepped over without looping on it.
    const TypeTree skipped = MakeTree({
        {0, "One", "Base", -1},
        {1, "vector", "unknown", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "vector", "data", -1},
        {4, "Array", "Array", -1, 0, true},
        {5, "int", "size", 4},
        {5, "int", "data", 4},
        {1, "int", "v", 4},
    });
    LogCapture log;
    One<int32_t> object{0};
    bool corrupted = false;
    // Reaching v means stepping over the unknown field, whose elements are vectors with counts of
    // their own, so its length is not a simple product. With four bytes left after the count, the
    // walk has to end early and flag the read.
    ConvertingRead(object, skipped, Bytes().Put(int32_t(0x7FFFFFFF)).Put(int32_t(1)).Data(), kNoTransferOptions,
                   nullptr, &corrupted);
    EXPECT_TRUE(corrupted);
}

struct Everything
{
    static const char* GetTypeString() { return "Everything"; }
    struct Point
    {
        static const char* GetTypeString() { return "Point"; }
        float x = 0;
        float y = 0;
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            TRANSFER(x);
            TRANSFER(y);
        }
    };
    // Serves only as the target type of references, which store ids and nothing of the target
    // itself.
    struct Empty
    {
    };

    core::string m_Name;
    int32_t m_Count = 0;
    double m_Scale = 0;
    std::vector<Point> m_Points;
    dynamic_array<uint8_t> m_Bytes;
    std::map<core::string, int32_t> m_Table;
    PPtr<Empty> m_Target;
    StreamingInfo m_Stream;
    int64_t m_Tail = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Ends up in the root node of the built tree, where the round-trip test looks for 3.
        transfer.SetVersion(3);
        TRANSFER(m_Name);
        TRANSFER(m_Count);
        TRANSFER(m_Scale);
        TRANSFER(m_Points);
        TRANSFER(m_Bytes);
        // Single-byte elements can leave the stream off a four-byte boundary. The same routine
        // builds the tree, writes and reads, so all three see this alignment at the same place.
        transfer.Align();
        TRANSFER(m_Table);
        TRANSFER(m_Target);
        transfer.TransferStreamingInfo("m_Stream", m_Stream);
        TRANSFER(m_Tail);
    }
};

TEST_F(ConvertingReadTest, RoundTripsThroughTheBuiltTree)
{
    Everything written;
    written.m_Name = "a name longer than twenty-two characters";
    written.m_Count = -12;
    written.m_Scale = 2.5;
    written.m_Points = {{1, 2}, {3, 4}, {5, 6}};
    for (uint8_t b : {1, 2, 3, 4, 5})
        written.m_Bytes.push_back(b);
    written.m_Table = {{"one", 1}, {"two", 2}};
    written.m_Target.SetInstanceID(77);
    written.m_Stream.offset = 16;
    written.m_Stream.size = 1024;
    written.m_Stream.path = "archive:/resource";
    // Does not fit in 32 bits, and as the last field it also shows that everything before it was
    // consumed at its right length.
    written.m_Tail = -5000000000ll;

    TypeTree tree;
    BuildTypeTree(written, "Everything", tree, kNoTransferOptions);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
    dynamic_array<uint8_t> data;
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer write;
        write.Begin(sink);
        TransferClassRoot(written, "Everything", write);
        // Stops here if writing failed, since comparing the results of an incomplete buffer would
        // say nothing about reading.
        ASSERT_TRUE(write.Finish());
    }

    Everything read;
    // Starts as true so that the check below passes only if the read has actually reported its
    // state.
    bool corrupted = true;
    ConvertingRead(read, tree, data, kNoTransferOptions, nullptr, &corrupted);
    EXPECT_FALSE(corrupted);
    EXPECT_EQ(read.m_Name, written.m_Name);
    EXPECT_EQ(read.m_Count, written.m_Count);
    EXPECT_EQ(read.m_Scale, written.m_Scale);
    ASSERT_EQ(read.m_Points.size(), 3u);
    EXPECT_EQ(read.m_Points[2].x, 5);
    EXPECT_EQ(read.m_Points[2].y, 6);
    ASSERT_EQ(read.m_Bytes.size(), 5u);
    EXPECT_EQ(read.m_Bytes[4], 5);
    EXPECT_EQ(read.m_Table, written.m_Table);
    EXPECT_EQ(read.m_Target.GetInstanceID(), 77);
    EXPECT_EQ(read.m_Stream.offset, 16u);
    EXPECT_EQ(read.m_Stream.size, 1024u);
    EXPECT_EQ(read.m_Stream.path, written.m_Stream.path);
    EXPECT_EQ(read.m_Tail, written.m_Tail);
}

TEST_F(ConvertingReadTest, ReferencesReadTheirFileIdAndConvertedPathId)
{
    // "m_PathID" stored narrower than the code asks for.
    const TypeTree tree = MakeTree({
        {0, "One", "Base", 8},
        {1, "PPtr<$>", "v", 8},
        {2, "int", "m_FileID", 4},
        {2, "int", "m_PathID", 4},
    });
    // Combines both ids into one number, so the result shows what was passed in: 3 * 1000 + 9 =
    // 3009.
    struct Remapper : IFileKeyRemapper
    {
        void InstanceIDToFileKey(InstanceID, int32_t&, int64_t&) override {}
        InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override { return InstanceID(fileID * 1000 + pathID); }
    } remapper;
    const dynamic_array<uint8_t> data = Bytes().Put(int32_t(3)).Put(int32_t(9)).Data();

    One<PPtr<Everything::Empty>> plain;
    ConvertingRead(plain, tree, data);
    // Without the serialized file option the stored file id is the instance id itself, and the
    // path id does not count.
    EXPECT_EQ(plain.v.GetInstanceID(), 3);

    // Installs a pointer to a local object for the whole process, so it must be cleared before
    // this test returns.
    SetFileKeyRemapper(&remapper);
    One<PPtr<Everything::Empty>> mapped;
    ConvertingRead(mapped, tree, data, kReadWriteFromSerializedFile);
    One<PPtr<Everything::Empty>> nullPath;
    ConvertingRead(nullPath, tree, Bytes().Put(int32_t(3)).Put(int32_t(0)).Data(), kReadWriteFromSerializedFile);
    SetFileKeyRemapper(nullptr);
    EXPECT_EQ(mapped.v.GetInstanceID(), 3009);
    // A path id of 0 means a null reference whatever the file id is; the remapper's formula alone
    // would have given 3000.
    EXPECT_EQ(nullPath.v.GetInstanceID(), 0);
}

struct Blob
{
    static const char* GetTypeString() { return "Blob"; }
    // Starts at -1 so that a size of 0 can only come from the transfer.
    int32_t size = -1;
    uint8_t bytes[8] = {};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The size must be transferred first, because the next call uses it as the number of
        // bytes. It may not exceed the 8 that the array holds.
        transfer.TransferTypelessSize(size, "m_Data");
        transfer.TransferTypelessBytes(size, bytes);
    }
};

TEST_F(ConvertingReadTest, TypelessDataReadsFromTheStoredSize)
{
    // m_Before is stored but never requested, so the size has to be found at offset 4 and the
    // bytes at 8, not at the start of the data.
    const TypeTree tree = MakeTree({
        {0, "Blob", "Base", -1},
        {1, "int", "m_Before", 4},
        {1, "TypelessData", "m_Data", -1, kAlignBytesFlag, true},
        {2, "int", "size", 4},
        {2, "UInt8", "data", 1},
    });
    Blob blob;
    ConvertingRead(blob, tree, Bytes().Put(int32_t(0)).Put(int32_t(3)).Put(uint8_t(7)).Put(uint8_t(8)).Put(uint8_t(9)).Data());
    EXPECT_EQ(blob.size, 3);
    EXPECT_EQ(blob.bytes[0], 7);
    EXPECT_EQ(blob.bytes[2], 9);

    Blob absent;
    ConvertingRead(absent, MakeTree({{0, "Blob", "Base", 0}}), Bytes().Data());
    // Unlike an ordinary missing field, which keeps its default, an absent block sets the size to
    // 0, so the bytes call after it has nothing to copy.
    EXPECT_EQ(absent.size, 0);
}
} // namespace
} // namespace converting_read_tests
