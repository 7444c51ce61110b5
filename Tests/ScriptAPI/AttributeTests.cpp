/*
 * Checks that attributes declared on script classes and fields affect which fields are stored and
 * can be read back with their arguments. The small script classes carry the declarations; the
 * tests then look at them through a type tree, through the managed type's attribute queries and
 * through the native field records. Several checks address attributes by position, so the order of
 * the declarations is part of what is tested.
 */
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attribute_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Mirel::ScriptRuntime::New;
using Mirel::ScriptRuntime::Ref;
using Mirel::ScriptRuntime::TypeOf;
using namespace MirelEngine;
// The script one, not the engine class of the same name.
using MirelEngine::MonoBehaviour;

// Puts a plain private field beside one marked SerializeField, so that only the attribute can
// explain why one is stored and the other is not.
class StoredFields : public MonoBehaviour
{
    MIREL_CLASS(StoredFields, MonoBehaviour, "Game", "StoredFields")
    MIREL_FIELD(int32_t, m_Shown) = 0;
    MIREL_FIELD_F(int32_t, m_Hidden, SR::kFieldPrivate) = 0;
    // The order counts: the test reads entry 1 of the record's attributes and expects the name
    // "m_Enabled" there.
    MIREL_FIELD_F(int32_t, m_Kept, SR::kFieldPrivate, SerializeField, Serialization::FormerlySerializedAs<"m_Enabled">,
                  Serialization::FormerlySerializedAs<"enabled">) = 0;
    MIREL_FIELD_F(float, m_Mass, SR::kFieldPublic, Range<0.0f, 10.0f>, Tooltip<"The body's mass">) = 1.0f;
};

// The field carries no attribute of its own; the one on the class has to make it stored.
class AllPrivateStored : public MonoBehaviour
{
    MIREL_CLASS(AllPrivateStored, MonoBehaviour, "Game", "AllPrivateStored")
    MIREL_CLASS_ATTRIBUTE(SerializePrivateVariables)
    MIREL_FIELD_F(int32_t, m_Hidden, SR::kFieldPrivate) = 0;
};

class MenuItem : public MonoBehaviour
{
    MIREL_CLASS(MenuItem, MonoBehaviour, "Game", "MenuItem")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Button", 30>)
    MIREL_CLASS_ATTRIBUTE(ContextCommand<"Help">)
};

// Gives no ordering, so the test can tell the default 0 from the 30 declared on the base class.
class SubMenuItem : public MenuItem
{
    MIREL_CLASS(SubMenuItem, MenuItem, "Game", "SubMenuItem")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Image">)
};

void RegisterAttributeTestAssembly(SR::AssemblyImage* image)
{
    SR::RegisterClass<StoredFields>(image);
    SR::RegisterClass<AllPrivateStored>(image);
    SR::RegisterClass<MenuItem>(image);
    SR::RegisterClass<SubMenuItem>(image);
}

class ScriptAttributeTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once per process, so a repeated suite set-up reuses the result instead of
        // registering the assembly again.
        static const bool opened = [] {
            SR::RuntimeApiRegisterAssembly("ScriptAPIAttributeTests.dll", &RegisterAttributeTestAssembly);
            return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "ScriptAPIAttributeTests.dll") != nullptr;
        }();
        ASSERT_TRUE(opened);
    }
};

std::string Text(const Ref<System::String>& text)
{
    return text.IsNull() ? "<null>" : SR::ToUTF8(text.Get());
}

// The names of the stored fields, as the type tree of a script object lists them.
std::vector<std::string> StoredFieldNames(System::Object* object)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    // Opens the root node that the script's fields are added under. It has to be closed by
    // EndTransfer before the tree is read.
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    transfer.EndTransfer();
    std::vector<std::string> names;
    // Walks only the root's direct children, so parts nested within a field would not appear as
    // names.
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
        names.push_back(child.GetName());
    return names;
}

TEST_F(ScriptAttributeTest, SerializeFieldAndSerializePrivateVariablesMakeNonPublicFieldsStored)
{
    // m_Hidden is the only field missing; the others keep their declaration order.
    EXPECT_EQ(StoredFieldNames(New<StoredFields>()), (std::vector<std::string>{"m_Shown", "m_Kept", "m_Mass"}));
    EXPECT_EQ(StoredFieldNames(New<AllPrivateStored>()), std::vector<std::string>{"m_Hidden"});
}

TEST_F(ScriptAttributeTest, UsesRecordTheirArgumentsAndMakeThemWhenAsked)
{
    Ref<System::Array> menus = TypeOf<MenuItem>()->GetCustomAttributes(TypeOf<ComponentMenuAttribute>(), false);
    ASSERT_EQ(menus->GetLength(), 1);
    // The array's data is a run of object pointers, hence the cast before indexing. The class
    // check that follows confirms what the element really is.
    auto* menu = static_cast<ComponentMenuAttribute*>(static_cast<System::Object**>(menus->GetData())[0]);
    EXPECT_EQ(menu->GetRuntimeClass(), ComponentMenuAttribute::StaticClass());
    EXPECT_EQ(Text(menu->m_ComponentMenu), "UI/Button");
    EXPECT_EQ(menu->m_Ordering, 30);

    // Own declarations only, or the bases' as well, nearest first.
    EXPECT_EQ(TypeOf<SubMenuItem>()->GetCustomAttributes(TypeOf<ComponentMenuAttribute>(), false)->GetLength(), 1);
    // Asking for the common base class matches both kinds of attribute: one from SubMenuItem and
    // two from MenuItem make 3.
    Ref<System::Array> inherited = TypeOf<SubMenuItem>()->GetCustomAttributes(TypeOf<System::Attribute>(), true);
    ASSERT_EQ(inherited->GetLength(), 3);
    auto* nearest = static_cast<ComponentMenuAttribute*>(static_cast<System::Object**>(inherited->GetData())[0]);
    EXPECT_EQ(Text(nearest->m_ComponentMenu), "UI/Image");
    EXPECT_EQ(nearest->m_Ordering, 0);
    EXPECT_TRUE(TypeOf<SubMenuItem>()->IsDefined(TypeOf<ContextCommandAttribute>(), true));
    EXPECT_FALSE(TypeOf<SubMenuItem>()->IsDefined(TypeOf<ContextCommandAttribute>(), false));
    // A null attribute class raises instead of being answered with false.
    EXPECT_EQ(script_api_test::Raised([] { TypeOf<MenuItem>()->IsDefined(nullptr, false); }).first,
              "ArgumentNullException");

    // Field attributes: several of one class on a field, none read by anyone but asked about by class.
    const SR::FieldRecord* kept = SR::RuntimeApiClassGetFieldFromName(StoredFields::StaticClass(), "m_Kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->attributes.size(), 3u);
    EXPECT_TRUE(SR::RuntimeApiFieldHasAttribute(kept, Serialization::FormerlySerializedAsAttribute::StaticClass()));
    // The record keeps a way to make the attribute rather than a finished object; create() builds
    // one with the declared arguments.
    auto* former = static_cast<Serialization::FormerlySerializedAsAttribute*>(kept->attributes[1].create());
    EXPECT_EQ(Text(former->get_oldName()), "m_Enabled");
    const SR::FieldRecord* mass = SR::RuntimeApiClassGetFieldFromName(StoredFields::StaticClass(), "m_Mass");
    auto* range = static_cast<RangeAttribute*>(mass->attributes[0].create());
    EXPECT_EQ(range->min, 0.0f);
    EXPECT_EQ(range->max, 10.0f);
    EXPECT_EQ(Text(static_cast<TooltipAttribute*>(mass->attributes[1].create())->tooltip), "The body's mass");
}

TEST_F(ScriptAttributeTest, ConstructorsStoreTheirArgumentsUnchecked)
{
    EXPECT_EQ(New<ComponentMenuAttribute>(System::String::New("UI/Text"))->m_Ordering, 0);
    EXPECT_EQ(New<ComponentMenuAttribute>(System::String::New("UI/Button"), 30)->m_Ordering, 30);
    Ref<System::String> infinity = System::String::New("Mathf.Infinity");
    // Compares object identity: the attribute holds the very string it was given, not a number
    // parsed from it.
    EXPECT_EQ(New<ParameterDefaultAttribute>(infinity)->get_Value().GetObject(), infinity.GetObject());
    // Null is accepted by these constructors and comes back as null, without an exception or a
    // substitute value.
    EXPECT_TRUE(New<ParameterDefaultAttribute>(nullptr)->get_Value().IsNull());
    EXPECT_TRUE(New<Serialization::FormerlySerializedAsAttribute>(nullptr)->get_oldName().IsNull());
    EXPECT_TRUE(New<ContextCommandAttribute>(nullptr)->m_Label.IsNull());
}
} // namespace
} // namespace attribute_tests
