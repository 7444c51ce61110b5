#include "Runtime/Misc/UserAuthorizationDialog.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

GameObject* DialogObject(const UserAuthorizationDialogRecord& record)
{
    return static_cast<GameObject*>(FindObjectInInstanceIDMap(record.m_Dialog.GetInstanceID()));
}
} // namespace

TEST(UserAuthorizationDialog, LivesWhileARequestIsPending)
{
    UserAuthorizationDialogRecord& record = GetUserAuthorizationDialog();
    ASSERT_EQ(&record, &GetUserAuthorizationDialog());
    ASSERT_EQ(record.m_Requested, 0);

    // Nothing to do without a request.
    EXPECT_EQ(UpdateUserAuthorizationDialog(record), nullptr);
    EXPECT_TRUE(record.m_Dialog.IsNull());

    record.m_Requested = 1;
    // The player has no script runtime, so the dialog's script component is never there.
    EXPECT_EQ(UpdateUserAuthorizationDialog(record), nullptr);
    const InstanceID created = record.m_Dialog.GetInstanceID();
    GameObject* dialog = DialogObject(record);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->GetName(), "");
    EXPECT_EQ(dialog->GetHideFlags(), 1u);
    EXPECT_NE(dialog->QueryComponent<Transform>(), nullptr);

    // A second update keeps the same object.
    UpdateUserAuthorizationDialog(record);
    EXPECT_EQ(record.m_Dialog.GetInstanceID(), created);

    record.m_Requested = 0;
    EXPECT_EQ(UpdateUserAuthorizationDialog(record), nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(created), nullptr);
}
