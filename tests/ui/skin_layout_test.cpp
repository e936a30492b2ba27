// Reading the layout files into the skin set.
#include "skin_fixture.h"

#include "base/text_codec.h"
#include "platform/text/text_support.h"

#include <gtest/gtest.h>

namespace rivelo::test {
namespace {

// Writes small layout files to a temporary folder, reads them back through the two layout readers
// and checks the fields of the resulting SkinSet together with the messages the recording host
// received. SetUp first lays down a complete default set without images, so a test replaces or
// deletes just the file it is about. The helper load() then starts from an empty message list and
// a fresh SkinSet, so nothing checked is left over from an earlier read. The hit test at the end
// uses no files and works on a table of areas built in place.
class SkinLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installTextSupport();
        synth.write(false);
    }
    std::string path(const char* name) const { return synth.folder() + "/" + name; }
    bool load() {
        ui.messages.clear();
        skin = SkinSet{};
        // The warning layout is not read at all when the first reader fails.
        return loadSkinLayout(skin, synth.folder(), ui) &&
               loadWarningLayout(skin, synth.folder(), ui);
    }

    SyntheticSkin synth;
    SkinSet skin;
    RecordingUiHost ui;
};

TEST_F(SkinLayoutTest, AreaRecordFields) {
    // The key gives the index and the first field (5 or x) does not reach the area. In record 18,
    // " 7" loses its blank, "1x" gives 1 and the empty field gives height 0.
    writeText(path("skin_main.ini"), "[BUTTONPOS]\n17=5,10,20,30,40,标签,\n18=x,-3, 7,1x,,,\n"
                                     "[FUN_STRING]\n1=左键\n2=宏,多余\n3=  播放/暂停  \n");
    ASSERT_TRUE(load());
    EXPECT_TRUE(ui.messages.empty());
    const auto& a = skin.mainAreas[17];
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(a.y, 20);
    EXPECT_EQ(a.width, 30);
    EXPECT_EQ(a.height, 40);
    EXPECT_EQ(a.text, "标签");
    const auto& b = skin.mainAreas[18];
    EXPECT_EQ(b.x, -3);
    EXPECT_EQ(b.y, 7);
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(skin.functionNames[1], "左键");
    // A name ends at its first comma, and the blanks around the third one are dropped.
    EXPECT_EQ(skin.functionNames[2], "宏");
    EXPECT_EQ(skin.functionNames[3], "播放/暂停");
    // Missing keys: an empty area at 0, 0 and empty names.
    EXPECT_EQ(skin.mainAreas[0].width, 0);
    EXPECT_EQ(skin.mainAreas[0].text, "");
    EXPECT_EQ(skin.functionNames[4], "");
}

TEST_F(SkinLayoutTest, FunctionNameZeroAndBeyondAreNeverRead) {
    writeText(path("skin_main.ini"), "[FUN_STRING]\n0=零\n54=末\n55=外\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(skin.functionNames[0], "");
    EXPECT_EQ(skin.functionNames[54], "末");
}

TEST_F(SkinLayoutTest, MissingColourKeyIsAnEmptyAreaWithoutMessage) {
    // The erase has to come before write(), which replaces the complete file SetUp left.
    synth.color.erase(3);
    synth.write(false);
    ASSERT_TRUE(load());
    EXPECT_TRUE(ui.messages.empty());
    const auto& c = skin.colorAreas[3];
    EXPECT_EQ((std::array{c.x, c.y, c.width, c.height}), (std::array{0, 0, 0, 0}));
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(skin.colorAreas[4].x, gridArea(4).x);
}

TEST_F(SkinLayoutTest, SevenCommasWarnOnceAndStillGiveTheFields) {
    writeText(path("skin_color.ini"), "[BUTTONPOS]\n2=a,11,12,13,14,文字,七,八\n");
    ASSERT_TRUE(load());
    ASSERT_EQ(ui.messages, std::vector<std::string>{"加载ini错误！"});
    const auto& c = skin.colorAreas[2];
    EXPECT_EQ((std::array{c.x, c.y, c.width, c.height}), (std::array{11, 12, 13, 14}));
    EXPECT_EQ(c.text, "文字");
}

TEST_F(SkinLayoutTest, ControlRectanglesAreEdges) {
    writeText(path("skin_advance.ini"), "[EDIT]\n3=e,1,2,3,4,,\n4=e,5,6,7,8,,\n"
                                        "[MACRODISPLAY]\n1=l,9,10,11,12,,\n2=l,13,14,15,16,,\n");
    ASSERT_TRUE(load());
    // The four numbers are left, top, right and bottom, so bottom is 4 and not 2 + 4 = 6.
    EXPECT_EQ(skin.repeatCountRect.left, 1);
    EXPECT_EQ(skin.repeatCountRect.bottom, 4);
    EXPECT_EQ(skin.macroNameRect.top, 6);
    EXPECT_EQ(skin.macroListRect.right, 11);
    EXPECT_EQ(skin.stepListRect.left, 13);
    EXPECT_EQ(skin.stepListRect.bottom, 16);
}

TEST_F(SkinLayoutTest, MissingFileStopsWithOneMessage) {
    std::remove(path("skin_color.ini").c_str());
    EXPECT_FALSE(loadSkinLayout(skin, synth.folder(), ui));
    // The fixed text, then the file it is about.
    EXPECT_EQ(ui.messages, std::vector<std::string>{"找不到配置文件\n" + path("skin_color.ini")});
    // Nothing after the missing file was read.
    EXPECT_EQ(skin.advancedAreas[4].width, 0);
    // The main layout was read before the missing file was met, so a failed call leaves the set
    // partly filled.
    EXPECT_EQ(skin.mainAreas[4].width, 20);

    ui.messages.clear();
    std::remove(path("LBWarning.ini").c_str());
    EXPECT_FALSE(loadWarningLayout(skin, synth.folder(), ui));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"找不到配置文件\n" + path("LBWarning.ini")});
}

TEST_F(SkinLayoutTest, LabelsInUtf16AndGbkFiles) {
    // UTF-16LE with its byte-order mark.
    const std::u16string utf16 = u"\uFEFF[BUTTONPOS]\r\n0=a,1,2,3,4,灯光模式,\r\n";
    std::string bytes;
    // Low byte first, which turns U+FEFF into FF FE on any machine.
    for (char16_t c : utf16) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    writeText(path("skin_color.ini"), bytes);
    // GBK, as skins made on Chinese systems are: "宏列表" is BA EA C1 D0 B1 ED.
    writeText(path("skin_advance.ini"),
              "[BUTTONPOS]\r\n12=a,5,6,7,8,\xBA\xEA\xC1\xD0\xB1\xED,\r\n");
    // Both encodings pass through one load, so each file's encoding is told separately.
    ASSERT_TRUE(load());
    EXPECT_EQ(skin.colorAreas[0].text, "灯光模式");
    EXPECT_EQ(skin.colorAreas[0].height, 4);
    EXPECT_EQ(skin.advancedAreas[12].text, "宏列表");
    EXPECT_EQ(skin.advancedAreas[12].x, 5);
}

TEST(HitTest, LowestIndexWinsAndEdgesAreExclusive) {
    std::array<SkinArea, 4> t{};
    t[1] = {10, 10, 20, 20, ""};
    t[2] = {15, 15, 20, 20, ""};
    t[3] = {0, 0, 100, 100, ""};
    // The point lies in entries 1, 2 and 3.
    EXPECT_EQ(hitTest(t, 3, 20, 20), 1);
    EXPECT_EQ(hitTest(t, 3, 31, 31), 2);
    EXPECT_EQ(hitTest(t, 3, 30, 12), 3); // right edge of 1 excluded
    // The second argument is the last index looked at, so entry 3 is left out here.
    EXPECT_EQ(hitTest(t, 2, 30, 12), kNoArea);
    // A last index beyond the table stops at its end; (99, 99) is the last pixel of entry 3.
    EXPECT_EQ(hitTest(t, 99, 99, 99), 3);
    EXPECT_EQ(hitTest(t, 3, 0, 0), 3); // entry 0 is an empty area
}

} // namespace
} // namespace rivelo::test
