#pragma once

// The avatar asset: one compiled rig (the avatar constant) shared by every animator that names it,
// living in the avatar's own allocator, with a table of name identifiers and their texts and the
// list of animators using it, which hear "OnDidModifyAvatar" when it is loaded or goes away.

#include "Runtime/Animation/AnimationAssetTransfer.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectUserList.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstdint>
#include <map>

class Avatar : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Avatar, NamedObject, 90)

public:
    using NameTable = AnimationNameTable;

    explicit Avatar(MemoryLabel label);
    ~Avatar() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;

    // Null until a constant has been read, and for a stored constant that failed its checks.
    const veltrin::AvatarConstant* GetAvatarConstant() const { return m_Valid ? m_AvatarConstant : nullptr; }
    // A constant with a human description whose skeleton has nodes.
    bool IsHuman() const;
    const NameTable& GetNameTable() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }

    // Links an animator's user list with this avatar's, both ways.
    void LinkUser(ObjectUserList& other) { m_Users.AddUser(other); }
    ObjectUserList& GetUsers() { return m_Users; }
    // "OnDidModifyAvatar" to every user.
    void NotifyUsers();

private:
    void RebuildHumanSkeletonIndex();
    template <class TransferFunction>
    void TransferConstant(TransferFunction& transfer);

    veltrin::memory::ChainedAllocator m_Allocator;
    veltrin::AvatarConstant* m_AvatarConstant = nullptr;
    NameTable m_TOS;
    uint32_t m_AvatarSize = 0;
    bool m_Valid = true;
    ObjectUserList m_Users;
};
