#pragma once
// giflib as the reference the GIF encoder is held to: an image's LZW data
// as giflib writes it, and a whole file written again by giflib from what
// it reads in it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <gif_lib.h>

namespace testing_support {

inline int giflibWriteToMemory(GifFileType* gif, const GifByteType* bytes, int size) {
    auto* memory = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    memory->insert(memory->end(), bytes, bytes + size);
    return size;
}

inline int giflibReadFromMemory(GifFileType* gif, GifByteType* bytes, int size) {
    auto* memory = static_cast<std::pair<const std::vector<std::uint8_t>*, std::size_t>*>(gif->UserData);
    const std::size_t left = memory->first->size() - memory->second;
    const std::size_t count = std::min(left, static_cast<std::size_t>(size));
    std::memcpy(bytes, memory->first->data() + memory->second, count);
    memory->second += count;
    return static_cast<int>(count);
}

// The image data (minimum code size, sub-blocks, their end) giflib writes
// for a width x height image under a colour table of 2^colourBits entries;
// empty when giflib failed.
inline std::vector<std::uint8_t> giflibImageData(std::vector<std::uint8_t> pixels, int width, int height,
                                                 int colourBits) {
    std::vector<std::uint8_t> memory;
    int code = 0;
    GifFileType* gif = EGifOpen(&memory, giflibWriteToMemory, &code);
    if (gif == nullptr) return {};
    ColorMapObject* map = GifMakeMapObject(1 << colourBits, nullptr);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    const std::size_t before = memory.size();
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    // The descriptor itself: ',', four 16-bit numbers, the flags.
    const std::size_t start = before + 10;
    for (int y = 0; ok && y < height; ++y) {
        ok = EGifPutLine(gif, pixels.data() + static_cast<std::ptrdiff_t>(y) * width, width) == GIF_OK;
    }
    GifFreeMapObject(map);
    ok = EGifCloseFile(gif, &code) == GIF_OK && ok;
    // What follows the image is the file's end, ';'.
    if (!ok || memory.size() < start + 1) return {};
    return std::vector<std::uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(start), memory.end() - 1);
}

// Extension blocks as DGifSlurp keeps them (each extension's first block
// with its function, the rest as continuations) written again.
inline bool giflibPutExtensions(GifFileType* gif, const ExtensionBlock* blocks, int count) {
    for (int k = 0; k < count; ++k) {
        const ExtensionBlock& block = blocks[k];
        if (block.Function != CONTINUE_EXT_FUNC_CODE && EGifPutExtensionLeader(gif, block.Function) != GIF_OK) {
            return false;
        }
        if (EGifPutExtensionBlock(gif, block.ByteCount, block.Bytes) != GIF_OK) return false;
        const bool last = k + 1 == count || blocks[k + 1].Function != CONTINUE_EXT_FUNC_CODE;
        if (last && EGifPutExtensionTrailer(gif) != GIF_OK) return false;
    }
    return true;
}

// The file giflib writes from what it reads in `file` (every image decoded
// and encoded again, graphic control blocks made again from their fields,
// other extensions copied), with the screen as the recorder asks for it:
// 8 bits a primary, background 0, no aspect ratio. Empty when giflib cannot
// read it.
inline std::vector<std::uint8_t> giflibRewritten(const std::vector<std::uint8_t>& file) {
    std::pair<const std::vector<std::uint8_t>*, std::size_t> source{&file, 0};
    int code = 0;
    GifFileType* in = DGifOpen(&source, giflibReadFromMemory, &code);
    if (in == nullptr) return {};
    std::vector<std::uint8_t> memory;
    GifFileType* out = DGifSlurp(in) == GIF_OK ? EGifOpen(&memory, giflibWriteToMemory, &code) : nullptr;
    bool ok = out != nullptr;
    if (ok) {
        EGifSetGifVersion(out, true);
        ok = EGifPutScreenDesc(out, in->SWidth, in->SHeight, 8, 0, in->SColorMap) == GIF_OK;
    }
    for (int i = 0; ok && i < in->ImageCount; ++i) {
        SavedImage& image = in->SavedImages[i];
        // Each graphic control block as giflib writes one from what it means.
        for (int k = 0; k < image.ExtensionBlockCount; ++k) {
            ExtensionBlock& block = image.ExtensionBlocks[k];
            GraphicsControlBlock control{};
            if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 &&
                DGifExtensionToGCB(4, block.Bytes, &control) == GIF_OK) {
                EGifGCBToExtension(&control, block.Bytes);
            }
        }
        const GifImageDesc& d = image.ImageDesc;
        ok = giflibPutExtensions(out, image.ExtensionBlocks, image.ExtensionBlockCount) &&
             EGifPutImageDesc(out, d.Left, d.Top, d.Width, d.Height, d.Interlace, d.ColorMap) == GIF_OK;
        for (int y = 0; ok && y < d.Height; ++y) {
            ok = EGifPutLine(out, image.RasterBits + static_cast<std::ptrdiff_t>(y) * d.Width, d.Width) == GIF_OK;
        }
    }
    ok = ok && giflibPutExtensions(out, in->ExtensionBlocks, in->ExtensionBlockCount);
    if (out != nullptr) ok = EGifCloseFile(out, &code) == GIF_OK && ok;
    DGifCloseFile(in, &code);
    return ok ? memory : std::vector<std::uint8_t>{};
}

}  // namespace testing_support
