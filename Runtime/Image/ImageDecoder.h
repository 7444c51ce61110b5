#pragma once

// PNG and JPEG decoding over libpng 1.6 and libjpeg-turbo. A decoder is fed a byte source, reads
// the header at once (width and height), then decodes the whole image into memory the caller
// sized from that header. Library errors never escape: they jump back into the decoder, which
// records the failure and does nothing more. One decoder per image, on any one thread.
//
//   PngDecoder decoder;
//   ImageDecoder::SetMemoryInput(decoder, bytes, length);
//   if (!decoder.HasFailed())
//   {
//       image.Allocate(decoder.GetWidth(), decoder.GetHeight(), kTexFormatRGBA32);
//       decoder.Decode(image.GetImageData(), image.GetRowBytes(), true, kTexFormatRGBA32);
//   }
#include <cstddef>
#include <cstdint>

class ImageDecoder
{
public:
    // Copies up to count bytes into buffer; returns how many it copied.
    using ReadFunction = size_t (*)(void* reader, void* buffer, size_t count);

    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the source, then reads the header.
    virtual void SetReader(void* reader, ReadFunction readFunction);
    virtual void ReadHeader() = 0;
    // Writes height rows of rowBytes into destination, the file's first row last when
    // flipVertically (images are stored bottom row first). Nothing once failed; a format the
    // decoder cannot produce, a row wider than rowBytes or a library error fails it.
    virtual void Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format) = 0;

    // Serves the decoder from memory (kept by the caller until decoding ends); without data the
    // decoder fails.
    static void SetMemoryInput(ImageDecoder& decoder, const void* data, size_t length);

    // SetMemoryInput's source: the bytes not yet read.
    struct MemoryInput
    {
        const uint8_t* input = nullptr;
        size_t remaining = 0;
    };

    bool HasFailed() const { return m_Failed; }
    // 0 after a failure.
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

protected:
    ImageDecoder() = default;
    // Records a failure: the size becomes 0.
    void Fail();
    // The source's bytes, as many as it has up to count.
    size_t Read(void* buffer, size_t count) { return m_ReadFunction(m_Reader, buffer, count); }

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_Reader = nullptr;
    ReadFunction m_ReadFunction = nullptr;
    MemoryInput m_Memory;
};

// RGBA32, ARGB32 and BGRA32; every PNG colour type and bit depth becomes 8-bit colour with alpha
// (255 where the file has none).
class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;

    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format) override;

    // When false (the default) CRC errors in any chunk are ignored and its data used.
    void SetCrcStrict(bool strict) { m_CrcStrict = strict; }

private:
    void DestroyLibraryState();
    static void ReadFromSource(void* png, uint8_t* buffer, size_t count);

    void* m_Png = nullptr;
    void* m_Info = nullptr;
    bool m_CrcStrict = false;
    // The rows handed to libpng; freed with the decoder.
    uint8_t** m_Rows = nullptr;
};

// RGB24, RGBA32, ARGB32, BGR24 and BGRA32 (alpha 255), through libjpeg-turbo's extended colour
// spaces. Input that ends early is completed by the library as a premature end of image.
class JpegDecoder : public ImageDecoder
{
public:
    static constexpr size_t kSourceBufferSize = 65536;

    JpegDecoder() = default;
    ~JpegDecoder() override;

    void ReadHeader() override;
    void Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format) override;

    // The library's records; defined in the decoder's source file alone.
    struct LibraryState;

private:
    void DestroyLibraryState();

    LibraryState* m_State = nullptr;
};
