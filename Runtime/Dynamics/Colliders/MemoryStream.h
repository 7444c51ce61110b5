#pragma once

#include "Platform/PhysicsKit/Cooking.h"

#include <cstdint>

// The in-memory byte stream between the kit's cooker and its mesh factory. Made over caller data
// it only reads those bytes and never frees them; made without, it owns a growing buffer that the
// cooker writes and the factory then reads back. Reads never pass the bytes that hold data: the
// bytes written for an owning stream, the caller's byte count otherwise. Lives on the stack of one
// operation; one thread.
class MemoryStream final : public PhysicsKit::OutputStream, public PhysicsKit::InputData
{
public:
    // buffer != null: reads size bytes of it. buffer == null: owns a new block of size bytes.
    MemoryStream(uint8_t* buffer, uint32_t size);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint32_t write(const void* source, uint32_t count) override;
    uint32_t read(void* destination, uint32_t count) override;
    uint32_t getLength() const override { return ReadLimit(); }
    uint32_t tell() const override { return m_ReadPosition; }

    bool OwnsBuffer() const { return m_OwnsBuffer; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    const uint8_t* GetBuffer() const { return m_Buffer; }

private:
    uint32_t ReadLimit() const { return m_OwnsBuffer ? m_Length : m_Capacity; }

    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Length = 0;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};
