// The English skin set in bin/skins/en: the Chinese set's layout with every text in English, each
// text no wider than its area in the font it is drawn with (the program's English face, Latin in
// the sans face, for the texts the program draws; the same face and the generator's own fonts for
// the captions it paints, checked by running the generator on the English layout files).
#include "skin_fixture.h"

#include "base/text_language.h"
#include "painting/compose_frame.h"
#include "painting/compose_panels.h"
#include "settings/paths.h"

#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rivelo::test {
namespace {

// The function field: its name starts 5 pixels in, the last 26 pixels hold the drop-down mark.
constexpr int kFieldIndent = 5;
constexpr int kFieldMarkRoom = 26;
// The function menu's category rows carry a mark at their right edge.
constexpr int kMenuMarkRoom = 32;

bool english(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

class EnglishSkin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadSkinLayout(zh, base, ui));
        ASSERT_TRUE(loadWarningLayout(zh, base, ui));
        ASSERT_TRUE(loadSkinLayout(en, base + "/en", ui));
        ASSERT_TRUE(loadWarningLayout(en, base + "/en", ui));
        ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
    }

    int width(const std::string& s) const {
        return fm.horizontalAdvance(QString::fromStdString(s));
    }

    std::string base = Paths::forFolder(RIVELO_BIN_DIR).skinsFolder;
    RecordingUiHost ui;
    SkinSet zh, en;
    QFontMetrics fm{skinFont(96, TextLanguage::English)};
};

template <typename Areas> void expectSameAreas(const Areas& zh, const Areas& en, const char* what) {
    for (std::size_t i = 0; i < zh.size(); ++i) {
        EXPECT_EQ(zh[i].x, en[i].x) << what << " " << i;
        EXPECT_EQ(zh[i].y, en[i].y) << what << " " << i;
        EXPECT_EQ(zh[i].width, en[i].width) << what << " " << i;
        EXPECT_EQ(zh[i].height, en[i].height) << what << " " << i;
        EXPECT_EQ(zh[i].text.empty(), en[i].text.empty()) << what << " " << i;
    }
}

TEST_F(EnglishSkin, HasTheChineseLayout) {
    expectSameAreas(zh.mainAreas, en.mainAreas, "main");
    expectSameAreas(zh.advancedAreas, en.advancedAreas, "macro page");
    expectSameAreas(zh.colorAreas, en.colorAreas, "lighting page");
    expectSameAreas(zh.warningAreas, en.warningAreas, "warning");
    for (auto r : {&SkinSet::repeatCountRect, &SkinSet::macroNameRect, &SkinSet::macroListRect,
                   &SkinSet::stepListRect}) {
        EXPECT_EQ((zh.*r).left, (en.*r).left);
        EXPECT_EQ((zh.*r).top, (en.*r).top);
        EXPECT_EQ((zh.*r).right, (en.*r).right);
        EXPECT_EQ((zh.*r).bottom, (en.*r).bottom);
    }
    for (std::size_t code = 0; code < zh.functionNames.size(); ++code) {
        EXPECT_EQ(zh.functionNames[code].empty(), en.functionNames[code].empty()) << code;
    }
}

TEST_F(EnglishSkin, EveryTextTheProgramDrawsIsEnglishAndFitsItsArea) {
    auto check = [&](const auto& areas, const char* what) {
        for (std::size_t i = 0; i < areas.size(); ++i) {
            const SkinArea& a = areas[i];
            EXPECT_TRUE(english(a.text)) << what << " " << i << ": " << a.text;
            EXPECT_LE(width(a.text), a.width) << what << " " << i << ": " << a.text;
        }
    };
    check(en.mainAreas, "main");
    check(en.advancedAreas, "macro page");
    check(en.colorAreas, "lighting page");
    check(en.warningAreas, "warning");
    // The texts the program puts into areas of its own: the record area while recording, the
    // status line.
    const TextLanguage english = TextLanguage::English;
    const SkinArea& record = en.advancedAreas[advanced_area::kRecord];
    EXPECT_LE(width(coreTexts(english).stopArea), record.width);
    EXPECT_LE(width(coreTexts(english).recordArea), record.width);
    const SkinArea& status = en.mainAreas[main_area::kStatusLine];
    const std::string waiting =
        std::string(coreTexts(english).waitBefore) + "7" + coreTexts(english).waitAfter;
    EXPECT_LE(width(waiting), status.width - kStatusLampRoom) << waiting;
    EXPECT_LE(width(coreTexts(english).runningStatus), status.width - kStatusLampRoom);
}

TEST_F(EnglishSkin, EveryFunctionNameFitsTheFieldAndTheMenus) {
    const SkinArea& field = en.mainAreas[main_area::kButtonFieldFirst];
    const int fieldRoom = field.width - kFieldIndent - kFieldMarkRoom;
    SkinImageCache images(base + "/en");
    const int menuRoom =
        menuPanelGeometry(images.image(skin_file::kMenuMask)).width - kMenuMarkRoom;
    for (std::size_t code = 1; code < en.functionNames.size(); ++code) {
        const std::string& name = en.functionNames[code];
        EXPECT_TRUE(english(name)) << code << ": " << name;
        EXPECT_LE(width(name), fieldRoom) << code << ": " << name;
        EXPECT_LE(width(name), menuRoom) << code << ": " << name;
    }
}

// The generator fails on any caption or note wider than the room it is painted in, measured with
// the font it paints it in.
TEST_F(EnglishSkin, GeneratorPaintsEveryCaptionInItsRoom) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start(QStringLiteral(RIVELO_SKINGEN),
              {QStringLiteral("--language"), QStringLiteral("en"),
               QStringLiteral(RIVELO_SOURCE_DIR "/resources/skin/en"), out.path()});
    ASSERT_TRUE(gen.waitForFinished(120000));
    EXPECT_EQ(gen.exitCode(), 0) << gen.readAll().toStdString();
}

// A caption too wide for its room fails the run and names the text.
TEST_F(EnglishSkin, GeneratorRefusesACaptionWiderThanItsRoom) {
    QTemporaryDir src;
    QTemporaryDir out;
    ASSERT_TRUE(src.isValid() && out.isValid());
    const QString from = QStringLiteral(RIVELO_SOURCE_DIR "/resources/skin/en/");
    for (const char* f : {"skin_main.ini", "skin_advance.ini", "skin_color.ini", "LBWarning.ini"}) {
        ASSERT_TRUE(QFile::copy(from + QLatin1String(f), src.filePath(QLatin1String(f))));
    }
    QFile main(src.filePath(QStringLiteral("skin_main.ini")));
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    QByteArray text = main.readAll();
    main.close();
    const QByteArray on = "27=check,700,106,72,24,,On";
    ASSERT_TRUE(text.contains(on));
    text.replace(on, "27=check,700,106,72,24,,Enabled for this level");
    ASSERT_TRUE(main.open(QIODevice::WriteOnly | QIODevice::Truncate));
    main.write(text);
    main.close();
    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start(QStringLiteral(RIVELO_SKINGEN),
              {QStringLiteral("--language"), QStringLiteral("en"), src.path(), out.path()});
    ASSERT_TRUE(gen.waitForFinished(120000));
    EXPECT_NE(gen.exitCode(), 0);
    EXPECT_TRUE(gen.readAll().contains("'Enabled for this level'"));
}

} // namespace
} // namespace rivelo::test
