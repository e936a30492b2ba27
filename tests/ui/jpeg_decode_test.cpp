// The JPEG library's own decode of skin images: the pixels Qt's reader gives, for every shipped
// image, and what it cannot turn into RGB left to the reader.
#include "painting/jpeg_decode.h"
#include "painting/skin_images.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace rivelo::test {
namespace {

// Decodes the same JPEG bytes by two routes, decodeJpegRgb32 and QImage, and wants equal pictures
// wherever the direct route succeeds. Both routes take one byte array, whether read from a shipped
// file or written in memory, so a difference can only come from the decoding. Where the direct
// route refuses, it has to return false and leave a null image.
QByteArray fileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converted because QImage's comparison also looks at the format, and Qt reads a grey JPEG into a
// grey image.
QImage qtReads(const QByteArray& bytes) {
    return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
}

bool decode(const QByteArray& bytes, QImage* out) {
    return decodeJpegRgb32(reinterpret_cast<const unsigned char*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size()), out);
}

TEST(JpegDecode, ShippedImagesGiveThePixelsQtsReaderGives) {
    int checked = 0;
    for (const char* folder : {"/skins", "/skins/en"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(RIVELO_BIN_DIR) + folder)) {
            if (entry.path().extension() != ".jpg") {
                continue;
            }
            const QByteArray bytes = fileBytes(entry.path().string());
            QImage mine;
            ASSERT_TRUE(decode(bytes, &mine)) << entry.path();
            EXPECT_EQ(mine.format(), QImage::Format_RGB32);
            EXPECT_EQ(mine, qtReads(bytes)) << entry.path();
            EXPECT_EQ(decodeSkinImage(QString::fromStdString(entry.path().string())), mine);
            ++checked;
        }
    }
    // Without this floor, folders holding no JPEG would let the loops pass with nothing compared.
    EXPECT_GT(checked, 20);
}

TEST(JpegDecode, GreyAndCutShortImagesReadAsQtReadsThem) {
    QImage grey(37, 21, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            // Written through scanLine because rows of a QImage are padded to four bytes: 37
            // pixels take 40. The values wrap at 256, so x 36, y 20 gives 252 + 260 = 512, stored
            // as 0.
            grey.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 13) % 256);
        }
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&out, "JPG", 90));
    QImage mine;
    ASSERT_TRUE(decode(bytes, &mine));
    EXPECT_EQ(mine, qtReads(bytes));

    // The data ends halfway: the rows that are there, the rest as the library fills them.
    const QByteArray main = fileBytes(std::string(RIVELO_BIN_DIR) + "/skins/main_normal.jpg");
    const QByteArray half = main.left(main.size() / 2);
    ASSERT_TRUE(decode(half, &mine));
    EXPECT_EQ(mine, qtReads(half));
}

TEST(JpegDecode, WhatIsNoJpegItCanReadIsLeftToTheReader) {
    const QByteArray jpeg = fileBytes(std::string(RIVELO_BIN_DIR) + "/skins/main_normal.jpg");
    const QByteArray bmp = fileBytes(std::string(RIVELO_BIN_DIR) + "/skins/warning_mask.bmp");
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("\xFF\xD8", 2), bmp, jpeg.left(40), QByteArray(5000, '\xFF')}) {
        // Starts as a real 3 by 3 picture, so isNull afterwards shows that the failed decode
        // emptied it.
        QImage mine(3, 3, QImage::Format_RGB32);
        EXPECT_FALSE(decode(bytes, &mine)) << bytes.size();
        EXPECT_TRUE(mine.isNull());
    }
}

} // namespace
} // namespace rivelo::test
