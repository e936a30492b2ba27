// The check of a skin before the window is built: a broken skin is named with its file and what
// is wrong with it, never shown as a window with no background or blank labels.
#include "painting/skin_check.h"
#include "skin/skin_set.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace rivelo {
namespace {

namespace fs = std::filesystem;

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// A BMP header that claims an image of w x h pixels, with no pixels behind it.
std::string bmpHeader(std::int32_t w, std::int32_t h) {
    std::string b(54, '\0');
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 54);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(w));
    put(22, static_cast<std::uint32_t>(h));
    b[26] = 1;  // planes
    b[28] = 24; // bits per pixel
    return b;
}

TEST(SkinCheck, TheShippedSkinIsUsableAndEveryBrokenFileIsNamed) {
    const std::string shipped = std::string(RIVELO_BIN_DIR) + "/skins";
    EXPECT_EQ(skinProblem(shipped), "");

    const struct {
        const char* name;
        const char* file;
        std::function<void(const std::string&)> spoil;
        const char* says;
    } cases[] = {
        {"random layout", "skin_main.ini",
         [](const std::string& p) { writeBytes(p, std::string("\x8f\x01\xfe[\x02=\x7f", 7)); },
         "没有可用的界面布局"},
        {"no function names", "skin_main.ini",
         [](const std::string& p) { writeBytes(p, "[BUTTONPOS]\r\n0=button,1,1,10,10,,\r\n"); },
         "没有功能名称"},
        {"missing layout", "skin_color.ini", [](const std::string& p) { fs::remove(p); },
         "找不到配置文件"},
        {"missing background", "main_normal.jpg", [](const std::string& p) { fs::remove(p); },
         "找不到配置文件"},
        {"background a pipe", "main_normal.jpg",
         [](const std::string& p) {
             fs::remove(p);
             ::mkfifo(p.c_str(), 0600);
         },
         "管道"},
        {"not an image", "menu_normal.jpg", [](const std::string& p) { writeBytes(p, "text"); },
         "不是可用的图像文件"},
        {"mask too large to decode", "main_mask.jpg",
         [](const std::string& p) { writeBytes(p, bmpHeader(30000, 30000)); }, "无法读取图像"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/skins";
        fs::copy(shipped, folder, fs::copy_options::recursive);
        const std::string path = folder + "/" + c.file;
        c.spoil(path);
        const std::string why = skinProblem(folder);
        EXPECT_NE(why.find(c.file), std::string::npos) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where a JPEG's frame header (SOF0 to SOF2, which holds the size) starts.
std::size_t frameHeaderAt(const std::string& jpeg) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            return at;
        }
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8) +
              static_cast<unsigned char>(jpeg[at + 3]);
    }
    return std::string::npos;
}

// Only an image's header is read, however far into the file it ends: a header behind 192 KB of
// comments still tells the size, one cut short tells none.
TEST(SkinCheck, AnImageHeaderIsReadAsFarAsItGoes) {
    const std::string shipped = std::string(RIVELO_BIN_DIR) + "/skins";
    const std::string jpeg = readBytes(shipped + "/main_normal.jpg");
    std::string late = jpeg.substr(0, 2);
    for (int i = 0; i < 3; ++i) {
        late += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(0xFFFF - 2, 'c');
    }
    late += jpeg.substr(2);
    const std::size_t frame = frameHeaderAt(late);
    ASSERT_NE(frame, std::string::npos);
    ASSERT_GT(frame, 192u * 1024);
    std::string lateHuge = late;
    lateHuge.replace(frame + 5, 4, std::string("\x75\x30\x75\x30", 4)); // 30000 x 30000

    const struct {
        const char* name;
        std::string bytes;
        const char* says; // "" for a usable skin
    } cases[] = {
        {"frame header behind comments", late, ""},
        {"a huge size behind comments", lateHuge, "图像过大"},
        {"cut inside the frame header", late.substr(0, frame + 6), "不是可用的图像文件"},
        {"cut before the frame header", late.substr(0, frame), "不是可用的图像文件"},
        {"BMP header cut short", bmpHeader(100, 100).substr(0, 20), "不是可用的图像文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString() + "/skins";
        fs::copy(shipped, folder, fs::copy_options::recursive);
        writeBytes(folder + "/main_normal.jpg", c.bytes);
        const std::string why = skinProblem(folder);
        if (*c.says == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(folder + "/main_normal.jpg"), std::string::npos) << why;
            EXPECT_NE(why.find(c.says), std::string::npos) << why;
        }
    }
}

} // namespace
} // namespace rivelo
