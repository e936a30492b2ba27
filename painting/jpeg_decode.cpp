#include "painting/jpeg_decode.h"

#include <sys/mman.h>

#include <QSysInfo>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace rivelo {

namespace {

constexpr int kLargestSide = 16384;

struct Mapping {
    void* at;
    std::size_t length;
};

// The library reports a fatal error by calling error_exit, which must not return: it jumps back
// to the decode, which gives up.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void onFatalError(j_common_ptr c) {
    std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1);
}

// Warnings (data that ends early, a marker out of place) are recovered from and not printed.
void onMessage(j_common_ptr /*c*/) {}

// An image of that size in RGB32 whose pages the kernel has already given, in one call: a decoder
// writing into fresh memory otherwise stops at every page it touches first. Null for a size of
// nothing or beyond kLargestSide, or when no memory is given.
QImage prefaultedImage(const QSize& size) {
    if (size.isEmpty() || size.width() > kLargestSide || size.height() > kLargestSide) {
        return {};
    }
    const auto bpl = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t length = bpl * static_cast<std::size_t>(size.height());
    void* at = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (at == MAP_FAILED) {
        return {};
    }
    auto* m = new Mapping{at, length};
    return QImage(
        static_cast<uchar*>(at), size.width(), size.height(), static_cast<qsizetype>(bpl),
        QImage::Format_RGB32,
        [](void* info) {
            auto* mapping = static_cast<Mapping*>(info);
            ::munmap(mapping->at, mapping->length);
            delete mapping;
        },
        m);
}

} // namespace

bool looksLikeJpeg(const unsigned char* data, std::size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Only C structures live in this frame across the jump back; the image is written through out.
bool decodeJpegRgb32(const unsigned char* data, std::size_t size, QImage* out) {
    *out = QImage();
    if (!looksLikeJpeg(data, size)) {
        return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onFatalError;
    err.mgr.output_message = onMessage;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        *out = QImage();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Blue, green, red and 255 in memory: QImage::Format_RGB32 on a little-endian machine, from a
    // colour or a grey image alike. Other colour spaces (CMYK) stop here with an error.
    cinfo.out_color_space =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&cinfo);
    const auto width = static_cast<int>(cinfo.output_width);
    const auto height = static_cast<int>(cinfo.output_height);
    if (cinfo.output_components != 4 || width <= 0 || height <= 0 || width > kLargestSide ||
        height > kLargestSide) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    *out = prefaultedImage(QSize(width, height));
    if (out->isNull()) {
        *out = QImage(width, height, QImage::Format_RGB32);
    }
    if (out->isNull()) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->scanLine(static_cast<int>(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            break;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace rivelo
