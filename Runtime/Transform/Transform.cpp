#include "Runtime/Transform/Transform.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

Transform::Transform(MemoryLabel label) : Component(label), m_Children(label)
{
    m_RootNode.owner = this;
}

Transform::~Transform() = default;

void Transform::CleanupBeforeDestroy() {}
void Transform::InitializeAfterLoad(int) {}
void Transform::CheckConsistency() {}
void Transform::ResetToDefaults() {}
uint32_t Transform::GetMessageInterestBits() const
{
    return 0;
}
void Transform::OnGameObjectChanged(uint32_t) {}

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Transform)
