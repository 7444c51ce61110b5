/*
 * Turns PNG and JPEG bytes from a read callback into rows of pixels through libpng and
 * libjpeg-turbo. Setting the source reads the header at once, and the library state made for it is
 * kept so that Decode goes on from where the header ended. The library reads run in helpers that
 * set a jump point and turn a library error into false. The decoder then frees that state and
 * records the failure, after which Decode returns at once.
 */
#include "Runtime/Image/ImageDecoder.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageSize.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

// The functions that set a jump point below hold only plain values across it: a library error
// longjmps back past them, which must skip no destructor.

namespace
{
// The version the decoders and encoders ask libpng for; libpng accepts any 1.6 release.
const char kPngVersion[] = "1.6.10";

// Hands out at most what is left: with 10 bytes remaining and 8 asked for, the calls return 8,
// then 2, then 0. The short count is how the decoders learn that the data has ended.
size_t CopyFromMemory(void* reader, void* buffer, size_t count)
{
    ImageDecoder::MemoryInput& memory = *static_cast<ImageDecoder::MemoryInput*>(reader);
    const size_t n = std::min(memory.remaining, count);
    if (n != 0)
        std::memcpy(buffer, memory.input, n);
    memory.input += n;
    memory.remaining -= n;
    return n;
}
} // namespace

void ImageDecoder::SetReader(void* reader, ReadFunction readFunction)
{
    m_Reader = reader;
    m_ReadFunction = readFunction;
    ReadHeader();
}

void ImageDecoder::SetMemoryInput(ImageDecoder& decoder, const void* data, size_t length)
{
    if (data == nullptr)
    {
        decoder.Fail();
        return;
    }
    decoder.m_Memory.input = static_cast<const uint8_t*>(data);
    decoder.m_Memory.remaining = length;
    // The reader is the decoder's own m_Memory, so the decoder must stay at its address while it
    // reads.
    decoder.SetReader(&decoder.m_Memory, CopyFromMemory);
}

// Frees nothing, so callers that hold library state call DestroyLibraryState as well. Nothing sets
// m_Failed back to false.
void ImageDecoder::Fail()
{
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

// ---------------------------------------------------------------------------------------------
// PNG

namespace
{
bool PngReadHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height)
{
    // libpng's default error handler jumps here, so this comes before the first read. The jump
    // point is valid only until this function returns, which is why PngReadImage sets its own.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

// The transformations that make every colour type 8-bit colour with alpha in the format's order.
// False for a format the decoder does not produce.
bool PngSetTransformations(png_structp png, png_infop info, int32_t format, bool crcStrict)
{
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    // hasAlpha covers only an alpha channel in the colour type. libpng adds the filler just to
    // rows that still lack alpha, so transparency taken from a tRNS chunk below is not overwritten
    // by 255.
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            return false;
    }
    // These calls only register work; libpng applies it in its own fixed order as rows are read.
    png_set_strip_16(png);
    png_set_packing(png);
    // The flag is read here, so SetCrcStrict has an effect only before Decode.
    if (!crcStrict)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // Samples are corrected from the file's gamma to a screen gamma of 2.0. A file gamma of
    // 0.45455 gives a product of 0.909, so samples are raised to 1 / 0.909 = 1.1 and mid greys
    // come out slightly darker.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    return true;
}

bool PngReadImage(png_structp png, png_infop info, uint8_t* destination, int32_t rowBytes, bool flipVertically,
                  int32_t format, bool crcStrict, uint8_t** rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (!PngSetTransformations(png, info, format, crcStrict))
        return false;
    // Seven passes for an interlaced file, one otherwise. This and the transformations must come
    // before png_read_update_info, which computes the row size checked next.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The transformations give 4 bytes a pixel; a row that would still be wider than the
    // destination's (a stream that lies about itself) is refused rather than written past it.
    if (png_get_rowbytes(png, info) > size_t(rowBytes))
        return false;
    // With height 4 and flipping, the file's row 0 lands in destination row 3. An interlaced image
    // needs the same pointers in every pass, as each pass adds pixels to the same rows.
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = destination + size_t(flipVertically ? height - 1 - i : i) * size_t(rowBytes);
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    DestroyLibraryState();
}

void PngDecoder::DestroyLibraryState()
{
    // m_Info is null when only the read struct could be made. Clearing the pointers makes a second
    // call, such as the destructor's after a failure, do nothing.
    if (m_Png != nullptr)
    {
        png_structp png = static_cast<png_structp>(m_Png);
        png_infop info = static_cast<png_infop>(m_Info);
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
    if (m_Rows != nullptr)
        MIREL_FREE(kMemTempAlloc, m_Rows);
    m_Rows = nullptr;
}

void PngDecoder::ReadFromSource(void* png, uint8_t* buffer, size_t count)
{
    PngDecoder& decoder = *static_cast<PngDecoder*>(png_get_io_ptr(static_cast<png_structp>(png)));
    // libpng's read callback returns nothing, so a short read has to be raised as an error;
    // png_error does not return but jumps to the running helper's jump point.
    if (decoder.Read(buffer, count) < count)
        png_error(static_cast<png_structp>(png), "Read Error");
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    png_structp png = png_create_read_struct(kPngVersion, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    m_Png = png;
    m_Info = info;
    png_uint_32 width = 0, height = 0;
    if (info == nullptr)
    {
        DestroyLibraryState();
        Fail();
        return;
    }
    png_set_read_fn(png, this, reinterpret_cast<png_rw_ptr>(&PngDecoder::ReadFromSource));
    if (!PngReadHeader(png, info, width, height) || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    {
        DestroyLibraryState();
        Fail();
        return;
    }
    m_Width = int32_t(width);
    m_Height = int32_t(height);
}

void PngDecoder::Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format)
{
    if (m_Failed || m_Png == nullptr)
        return;
    if (destination == nullptr || rowBytes <= 0)
    {
        DestroyLibraryState();
        Fail();
        return;
    }
    // Held in a member because a library error jumps out of PngReadImage; DestroyLibraryState can
    // then still free it.
    m_Rows = static_cast<uint8_t**>(MIREL_MALLOC(kMemTempAlloc, sizeof(uint8_t*) * std::max<size_t>(m_Height, 1)));
    if (!PngReadImage(static_cast<png_structp>(m_Png), static_cast<png_infop>(m_Info), destination, rowBytes,
                      flipVertically, format, m_CrcStrict, m_Rows))
    {
        DestroyLibraryState();
        Fail();
    }
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace
{
// library has to stay the first member: the error callback gets a pointer to it and casts that to
// the whole struct to reach jump.
struct JpegErrorManager
{
    jpeg_error_mgr library;
    jmp_buf jump;
};

// The library prints its message, then control returns to the jump point instead of the process
// ending.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}
} // namespace

// What libjpeg needs for one image, in a heap block that lasts from ReadHeader to Decode. It is
// zeroed with memset and freed without a destructor call, so its members must stay plain data.
struct JpegDecoder::LibraryState
{
    jpeg_decompress_struct decompress;
    JpegErrorManager error;
    jpeg_source_mgr source;
    void* reader;
    ImageDecoder::ReadFunction readFunction;
    // Room for an end-of-image marker after a short fill.
    JOCTET buffer[kSourceBufferSize + 2];
    bool created;
};

namespace
{
// The callbacks get only the decompress struct, so the enclosing state is found by subtracting
// that member's offset.
JpegDecoder::LibraryState* StateOf(j_decompress_ptr info)
{
    return reinterpret_cast<JpegDecoder::LibraryState*>(reinterpret_cast<uint8_t*>(info) -
                                                         offsetof(JpegDecoder::LibraryState, decompress));
}

void JpegSourceNothing(j_decompress_ptr) {}

boolean JpegFillInputBuffer(j_decompress_ptr info);

// To skip 60000 bytes with 10000 buffered, 50000 remain after the first step, a full refill brings
// 65536 and the next step leaves 15536 unread. A refill holds at least the two marker bytes, so
// the loop ends even when the source has run dry.
void JpegSkipInputData(j_decompress_ptr info, long count)
{
    jpeg_source_mgr& source = *info->src;
    while (count > 0)
    {
        if (size_t(count) <= source.bytes_in_buffer)
        {
            source.next_input_byte += count;
            source.bytes_in_buffer -= size_t(count);
            return;
        }
        count -= long(source.bytes_in_buffer);
        JpegFillInputBuffer(info);
    }
}

bool JpegReadHeader(JpegDecoder::LibraryState& state, int& headerResult)
{
    if (setjmp(state.error.jump))
        return false;
    // Zeroes the struct apart from err and the client data, so src can be set only afterwards,
    // while err must be set beforehand.
    jpeg_create_decompress(&state.decompress);
    state.created = true;
    state.source.init_source = JpegSourceNothing;
    state.source.term_source = JpegSourceNothing;
    state.source.fill_input_buffer = JpegFillInputBuffer;
    state.source.skip_input_data = JpegSkipInputData;
    state.source.resync_to_restart = jpeg_resync_to_restart;
    state.source.bytes_in_buffer = 0;
    state.source.next_input_byte = state.buffer;
    state.decompress.src = &state.source;
    JpegFillInputBuffer(&state.decompress);
    headerResult = jpeg_read_header(&state.decompress, TRUE);
    return true;
}

bool JpegReadImage(JpegDecoder::LibraryState& state, uint8_t* destination, int32_t rowBytes, int32_t height,
                   bool flipVertically, J_COLOR_SPACE colourSpace)
{
    if (setjmp(state.error.jump))
        return false;
    jpeg_decompress_struct& info = state.decompress;
    // Has to be set between reading the header and jpeg_start_decompress. A conversion the library
    // lacks, such as CMYK to RGB, raises an error and so returns false.
    info.out_color_space = colourSpace;
    jpeg_start_decompress(&info);
    // Unscaled output is the header's size; anything else would not fit the destination.
    if (info.output_height != JDIMENSION(height) ||
        uint64_t(info.output_width) * uint64_t(info.output_components) > uint64_t(rowBytes))
        return false;
    while (info.output_scanline < info.output_height)
    {
        const JDIMENSION i = info.output_scanline;
        JSAMPROW row = destination + size_t(flipVertically ? info.output_height - 1 - i : i) * size_t(rowBytes);
        // Advances output_scanline by one. The fill callback never suspends, so the returned row
        // count needs no check.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}
} // namespace

namespace
{
boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    // Each fill takes up to a buffer of bytes from the source; a short one ends with an
    // end-of-image marker, so that truncated data completes as a premature end.
    JpegDecoder::LibraryState& state = *StateOf(info);
    size_t n = state.readFunction(state.reader, state.buffer, JpegDecoder::kSourceBufferSize);
    // A fill of 10 bytes becomes 12, and an exhausted source yields the 2 marker bytes alone, so
    // the library is never handed an empty buffer.
    if (n < JpegDecoder::kSourceBufferSize)
    {
        state.buffer[n++] = 0xFF;
        state.buffer[n++] = JPEG_EOI;
    }
    state.source.next_input_byte = state.buffer;
    state.source.bytes_in_buffer = n;
    return TRUE;
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    DestroyLibraryState();
}

void JpegDecoder::DestroyLibraryState()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->decompress);
    MIREL_FREE(kMemTempAlloc, m_State);
    m_State = nullptr;
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    m_State = static_cast<LibraryState*>(MIREL_MALLOC(kMemTempAlloc, sizeof(LibraryState)));
    std::memset(m_State, 0, sizeof(LibraryState));
    m_State->reader = m_Reader;
    m_State->readFunction = m_ReadFunction;
    // jpeg_std_error fills in the whole handler table, so error_exit, which would end the process,
    // is replaced after it.
    m_State->decompress.err = jpeg_std_error(&m_State->error.library);
    m_State->error.library.error_exit = JpegErrorExit;
    int headerResult = 0;
    if (!JpegReadHeader(*m_State, headerResult) || headerResult != JPEG_HEADER_OK ||
        m_State->decompress.image_height == 0)
    {
        DestroyLibraryState();
        Fail();
        return;
    }
    m_Width = int32_t(m_State->decompress.image_width);
    m_Height = int32_t(m_State->decompress.image_height);
}

void JpegDecoder::Decode(uint8_t* destination, int32_t rowBytes, bool flipVertically, int32_t format)
{
    if (m_Failed || m_State == nullptr)
        return;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    switch (format)
    {
        case kTexFormatRGB24: colourSpace = JCS_RGB; break;
        case kTexFormatRGBA32: colourSpace = JCS_EXT_RGBA; break;
        case kTexFormatARGB32: colourSpace = JCS_EXT_ARGB; break;
        case kTexFormatBGR24: colourSpace = JCS_EXT_BGR; break;
        case kTexFormatBGRA32: colourSpace = JCS_EXT_BGRA; break;
        default: break;
    }
    const bool decoded = colourSpace != JCS_UNKNOWN && destination != nullptr && rowBytes > 0 &&
                         JpegReadImage(*m_State, destination, rowBytes, m_Height, flipVertically, colourSpace);
    // Freed on success too: a further Decode finds no state and returns, while the width and
    // height stay readable.
    DestroyLibraryState();
    if (!decoded)
        Fail();
}

