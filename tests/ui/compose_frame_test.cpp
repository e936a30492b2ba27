// Composed frames read back pixel by pixel: which image every area shows, in which layer order,
// and where each text lands.
#include "skin_fixture.h"

#include "base/text_codec.h"
#include "painting/compose_frame.h"

#include <QFile>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace rivelo::test {
namespace {

// Text is picked out of a frame by its exact colour: yellow for the status line, white for labels
// and field texts at rest, red for a field or button text under the pointer. A wrong colour
// therefore shows up as missing ink.
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);

// The fixture keeps a skin on disk, the skin loaded from it, an image cache over the same folder
// and the state a frame is composed from. A test changes that state and calls frame(). A change to
// synth reaches the frames only after prepare() has run again, while a change to world counts from
// the next frame on.
class ComposeFrameTest : public ::testing::Test {
protected:
    void SetUp() override { prepare(); }

    // The order matters: the files must be written before load() reads them, and the cache is made
    // anew so that neither images nor the decode count survive from an earlier skin. The loaded
    // skin is replaced as well, so edits made directly to skin are lost here, but world and plan
    // keep their values.
    void prepare() {
        synth.write();
        skin = synth.load();
        images = std::make_unique<SkinImageCache>(synth.folder());
    }

    // Composing also writes into its arguments: the built texts, such as the status line, go into
    // the areas of skin, and plan receives the texts that were drawn. Tests read both after this
    // call.
    QImage frame(View v) { return composeFrame(v, world.sources(), skin, *images, plan); }

    const SkinArea& mainArea(int i) const { return skin.mainAreas[static_cast<std::size_t>(i)]; }

    // Where a text of this area is expected: centred, or 5 pixels in for a button field.
    static QPoint expectedAt(const SkinArea& a, const QString& text, bool buttonField = false) {
        // The same font as the drawn text must be measured here, since the expected place depends
        // on its width and height.
        const QFontMetrics fm(skinFont());
        const int w = fm.horizontalAdvance(text);
        const int t = fm.height();
        // Integer division drops the fraction. For an area at x 100 and 10 wide, a text of 84
        // gives 100 + (10 - 84) / 2 = 63, left of the area; a text wider than its area is not
        // pushed back inside.
        const int x = buttonField ? a.x + 5 : a.x + (a.width - w) / 2;
        return {x, a.y + (a.height - t) / 2};
    }

    // The status line's text as drawn (cut to the room right of the lamp) and where it lands:
    // centred, but never over the lamp.
    static QString statusShown(const SkinArea& a, const QString& text) {
        return QFontMetrics(skinFont()).elidedText(text, Qt::ElideRight, a.width - kStatusLampRoom);
    }
    static QPoint statusAt(const SkinArea& a, const QString& shown) {
        const QPoint centred = expectedAt(a, shown);
        // The argument must be the text already cut by statusShown(), because its width decides
        // the centring. A short text stays centred; a long one would start on the lamp and is
        // moved right to the end of the lamp's room.
        return {std::max(centred.x(), a.x + kStatusLampRoom), centred.y()};
    }
    void expectStatus(const QImage& f, const QString& text) {
        // Callers pass the whole line, and the cut is worked out here. The window spans the full
        // width of rows 190 to 219, so yellow ink beside the status area also counts as a
        // mismatch.
        const QString shown = statusShown(mainArea(1), text);
        expectText(f, shown, kYellow, statusAt(mainArea(1), shown), QRect(0, 190, kWidth, 30));
    }

    // The text's ink at its expected place equals the pixels of its colour in the window.
    void expectText(const QImage& f, const QString& text, QRgb colour, QPoint at,
                    const QRect& window) {
        // The ink of the text is taken as a set of points relative to its own origin and moved to
        // the expected place. Comparing sets works both ways: a missing pixel and a stray one of
        // that colour in the window both fail.
        const auto expected = shifted(inkOf(text), at.x(), at.y());
        // A font without ink for this text would make both sets empty and the comparison
        // meaningless. The assertion leaves only this helper; the calling test goes on.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(pixelsOf(f, colour, window), expected) << text.toStdString();
    }

    SyntheticSkin synth;
    SkinSet skin;
    std::unique_ptr<SkinImageCache> images;
    FrameWorld world;
    FramePlan plan;
};

TEST_F(ComposeFrameTest, RestingMainViewShowsOnlyTheMarksOfTheSettings) {
    const QImage f = frame(MainView);
    ASSERT_EQ(f.size(), QSize(kWidth, kHeight));
    // Level 1 in use, every level enabled, wheel 0, profile 1, the tab of the main view.
    for (int i : {65, 27, 28, 29, 30, 32, 4, 9}) {
        // areaShows() gives no value when the area matches the named image, so std::nullopt is the
        // passing result throughout these tests.
        EXPECT_EQ(areaShows(f, mainArea(i), kDown), std::nullopt) << "area " << i;
    }
    // The neighbours of the marks above: the other levels, the other wheel mark, profile 2, the
    // other two tabs, and the first and last of the waiting marks. They would show a mark drawn
    // one place off or drawn without its condition.
    for (int i : {66, 67, 68, 33, 5, 10, 11, 0, 2, 3, 69, 75}) {
        EXPECT_EQ(areaShows(f, mainArea(i), kNormal), std::nullopt) << "area " << i;
    }
    // The knobs at the factory stops 1, 2, 4, 0: areas 46, 52, 59, 60, from the slider image's
    // top-left corner.
    for (int i : {46, 52, 59, 60}) {
        // A knob's area is 45 + 5 * level + stop, both counted from 0. Stops 1, 2, 4 and 0 thus
        // give 45 + 1 = 46, 50 + 2 = 52, 55 + 4 = 59 and 60 + 0 = 60.
        EXPECT_EQ(areaShows(f, mainArea(i), kSlider, true), std::nullopt) << "area " << i;
    }
    // Area 45 is stop 0 of the first level, which is not the chosen one, so no knob may appear
    // there.
    EXPECT_EQ(areaShows(f, mainArea(45), kNormal), std::nullopt);
}

TEST_F(ComposeFrameTest, SliderCopiesOnlyWhatTheKnobImageHas) {
    // A stop larger than the slider image: the part beyond the image keeps the normal look.
    synth.main[46] = SkinArea{100, 100, kSliderW + 10, kSliderH + 6, ""};
    prepare();
    const QImage f = frame(MainView);
    // The area is checked in pieces: the part as large as the slider image must hold the knob,
    // then the 10 pixels to its right and the 6 below it must be untouched.
    EXPECT_EQ(areaShows(f, SkinArea{100, 100, kSliderW, kSliderH, ""}, kSlider, true),
              std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{100 + kSliderW, 100, 10, kSliderH, ""}, kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{100, 100 + kSliderH, kSliderW, 6, ""}, kNormal), std::nullopt);
}

TEST_F(ComposeFrameTest, PointerShowsOverThenDownWhileTheButtonIsHeld) {
    world.view.mainHover = 40; // an area with no role of its own still takes the looks
    EXPECT_EQ(areaShows(frame(MainView), mainArea(40), kOver), std::nullopt);
    // The pointer stays on area 40, so the held button alone turns the over look into the down
    // look.
    world.view.mouseDown = true;
    EXPECT_EQ(areaShows(frame(MainView), mainArea(40), kDown), std::nullopt);
}

TEST_F(ComposeFrameTest, FrameAreaRulesTakeTheFirstThatApplies) {
    struct Case {
        const char* what;
        int profile;
        int hover;
        bool down;
        View view;
        // The list names the area under test and also others whose look must not be disturbed by
        // it, such as the pressed tab while another tab is pointed at.
        std::vector<std::pair<int, int>> expect; // area, image
    };
    // Profile p is marked at area 3 + p, so profile 2 presses area 5 and profile 5 area 8; profile
    // 0 presses area 3 instead. Areas 9, 10 and 11 are the tabs of the main, advanced and colour
    // views. The pressed profile wins over the pointer, whereas the pointer wins over the pressed
    // look of the view's own tab.
    const std::vector<Case> cases{
        {"current profile stays pressed under the pointer",
         2,
         5,
         false,
         MainView,
         {{5, kDown}, {9, kDown}}},
        {"tab of the view shows over while pointed at",
         1,
         9,
         false,
         MainView,
         {{9, kOver}, {4, kDown}}},
        {"tab of the view pressed while held", 1, 9, true, MainView, {{9, kDown}}},
        {"another tab under the pointer", 1, 10, false, MainView, {{10, kOver}, {9, kDown}}},
        {"profile 0 presses the apply area",
         0,
         kNoArea,
         false,
         MainView,
         {{3, kDown}, {4, kNormal}, {5, kNormal}, {6, kNormal}, {7, kNormal}, {8, kNormal}}},
        {"frame on the macro page",
         5,
         12,
         false,
         AdvancedView,
         {{8, kDown}, {12, kOver}, {10, kDown}}},
        {"frame on the lighting page",
         3,
         14,
         true,
         ColorView,
         {{6, kDown}, {14, kDown}, {11, kDown}}},
    };
    // The cases share one world, so each round sets the profile, the pointer and the button again;
    // a value left from the case before would otherwise decide the look.
    for (const auto& c : cases) {
        world.settings.currentProfile = c.profile;
        world.view.mainHover = c.hover;
        world.view.mouseDown = c.down;
        const QImage f = frame(c.view);
        for (const auto& [area, image] : c.expect) {
            EXPECT_EQ(areaShows(f, mainArea(area), image), std::nullopt)
                << c.what << ", area " << area;
        }
    }
}

TEST_F(ComposeFrameTest, MarksCoverThePointerLook) {
    // Enable mark 27 is pointed at, but the level is enabled: its pressed look is drawn later.
    world.view.mainHover = 27;
    EXPECT_EQ(areaShows(frame(MainView), mainArea(27), kDown), std::nullopt);
    // With the level switched off nothing is copied over area 27 any more, and the pointer's look
    // underneath comes to light.
    world.settings.profile.dpiSetEnabled[0] = 0;
    EXPECT_EQ(areaShows(frame(MainView), mainArea(27), kOver), std::nullopt);
}

TEST_F(ComposeFrameTest, MainViewMarksFollowTheSettings) {
    // Levels count from 0 here: level 2 presses area 65 + 2 = 67. In the same way dpiSetEnabled[3]
    // belongs to enable mark 27 + 3 = 30.
    world.settings.profile.dpiLevel = 2;
    // Level 1, stop 3 is area 45 + 5 * 1 + 3 = 53. The default knob at 52 must be gone, which is
    // checked below together with the other marks left behind.
    world.settings.setDpiStop(1, 3); // area 53
    world.settings.profile.dpiSetEnabled[3] = 0;
    world.settings.profile.wheelStatus = 1;
    const QImage f = frame(MainView);
    EXPECT_EQ(areaShows(f, mainArea(67), kDown), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(65), kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(53), kSlider, true), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(52), kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(30), kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(33), kDown), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(32), kNormal), std::nullopt);
}

TEST_F(ComposeFrameTest, WaitingMarkAndStatusLineBlink) {
    world.driver.settingsConfirmed = false;
    // The waiting mark of button n is area 68 + n, so button 7 gives 75. It appears only while the
    // settings are not confirmed.
    world.driver.blinkButton = 7;
    world.animation.blinkLit = true;
    QImage f = frame(MainView);
    // The mark blinks between two looks, over when lit and down when dark; in neither phase does
    // it fall back to the normal look.
    EXPECT_EQ(areaShows(f, mainArea(75), kOver), std::nullopt);
    // The skin's area holds the whole line as built, whereas the pixels checked next may show it
    // cut to the room beside the lamp.
    EXPECT_EQ(mainArea(1).text, "配置完成，请点击鼠标第[7]键运行驱动");
    const QString lit = QString::fromUtf8("配置完成，请点击鼠标第[7]键运行驱动");
    expectStatus(f, lit);

    world.animation.blinkLit = false;
    f = frame(MainView);
    EXPECT_EQ(areaShows(f, mainArea(75), kDown), std::nullopt);
    // In the dark phase the digit gives way to a space while the brackets stay. The text has
    // another width then, so its expected place is worked out anew.
    const QString dark = QString::fromUtf8("配置完成，请点击鼠标第[ ]键运行驱动");
    expectStatus(f, dark);
    // Areas 69 to 74 belong to buttons 1 to 6 and stay normal while button 7 is the one awaited.
    for (int b = 69; b <= 74; ++b) {
        EXPECT_EQ(areaShows(f, mainArea(b), kNormal), std::nullopt) << "area " << b;
    }
}

TEST_F(ComposeFrameTest, RunningDriverShowsNoWaitingMark) {
    // The driver counts as confirmed by default. The button and the lit phase are set all the
    // same, to show that both are ignored in that state.
    world.driver.blinkButton = 3;
    world.animation.blinkLit = true;
    const QImage f = frame(MainView);
    for (int b = 69; b <= 75; ++b) {
        EXPECT_EQ(areaShows(f, mainArea(b), kNormal), std::nullopt) << "area " << b;
    }
    const QString text = QString::fromUtf8("驱动运行中...");
    expectStatus(f, text);
}

// A notice far longer than the line: cut to the room right of the lamp, with "…" at its end, the
// plan holding what was drawn, and not one pixel of it outside the status area or on the lamp.
TEST_F(ComposeFrameTest, ALongNoticeIsCutToTheRoomRightOfTheLamp) {
    // A notice takes the line only while the driver runs, hence the confirmed settings.
    world.driver.settingsConfirmed = true;
    const std::string whole = "无法读取 /home/user/.config/" + std::string(80, 'x') +
                              "/config.ini；" + kNoticeNoWaylandInput;
    world.view.statusNotice = whole;
    const QImage f = frame(MainView);
    const SkinArea& a = mainArea(1);
    EXPECT_EQ(a.text, whole); // the skin keeps the whole line
    // Index 1 is the status line's area. The plan is searched by index because the position of a
    // text in the list is not fixed by this test.
    const auto drawn = std::find_if(plan.texts.begin(), plan.texts.end(),
                                    [](const FrameText& t) { return t.index == 1; });
    // An assertion rather than an expectation, since the iterator is dereferenced right below.
    ASSERT_NE(drawn, plan.texts.end());
    const QString shown = statusShown(a, QString::fromStdString(whole));
    EXPECT_EQ(drawn->text, shown.toStdString());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(skinFont()).horizontalAdvance(shown), a.width - kStatusLampRoom);
    expectStatus(f, QString::fromStdString(whole));
    const QRect room(a.x + kStatusLampRoom, a.y, a.width - kStatusLampRoom, a.height);
    // expectStatus() looked only at the status rows; this loop takes yellow pixels from the whole
    // frame. The allowed room starts after the lamp and ends at the right edge of the area.
    for (const auto& [x, y] : pixelsOf(f, kYellow, f.rect())) {
        EXPECT_TRUE(room.contains(x, y)) << x << "," << y;
    }
}

TEST_F(ComposeFrameTest, StatusLineIsRebuiltOnEveryView) {
    world.driver.settingsConfirmed = false;
    world.driver.blinkButton = 2;
    world.animation.blinkLit = true;
    // The main view is covered by the blinking test. Here the same line must be built for the
    // other two views, from driver state that does not belong to their own pages.
    for (View v : {AdvancedView, ColorView}) {
        const QImage f = frame(v);
        const QString text = QString::fromUtf8("配置完成，请点击鼠标第[2]键运行驱动");
        expectStatus(f, text);
        // Only the main view shows the waiting mark.
        EXPECT_EQ(areaShows(f, mainArea(70), kNormal), std::nullopt);
    }
}

TEST_F(ComposeFrameTest, ButtonFieldShowsMacroNameLeftAlignedAndRedUnderThePointer) {
    // Field of button 4 (area 20) is alone on the left of its row.
    world.settings.profile.buttonFunction = {};
    // Codes from 41 on refer to macros in list order: 41 is the first one, added on the next line.
    world.settings.profile.buttonFunction[3] = 41;
    world.macros.addMacro(u"连招A");
    const QString name = QString::fromUtf8("连招A");
    // The strip covers the full width of the frame, starting 4 pixels above the field, so a text
    // drawn at a wrong x is still caught.
    const QRect row(0, mainArea(20).y - 4, kWidth, 28);
    QImage f = frame(MainView);
    expectText(f, name, kWhite, expectedAt(mainArea(20), name, true), row);
    world.view.mainHover = 20;
    f = frame(MainView);
    expectText(f, name, kRed, expectedAt(mainArea(20), name, true), row);
    // The red text replaces the white one. Without this check, white ink left beside or under the
    // red would pass unseen.
    EXPECT_TRUE(pixelsOf(f, kWhite, row).empty());
}

TEST_F(ComposeFrameTest, ButtonFieldShowsTheFunctionName) {
    synth.functionNames[13] = "火力键";
    // The name was put into the synthetic skin, so the skin must be written and loaded again
    // before frames can show it.
    prepare();
    world.settings.profile.buttonFunction = {};
    world.settings.profile.buttonFunction[3] = 13;
    const QString name = QString::fromUtf8("火力键");
    const QRect row(0, mainArea(20).y - 4, kWidth, 28);
    expectText(frame(MainView), name, kWhite, expectedAt(mainArea(20), name, true), row);
}

TEST_F(ComposeFrameTest, FrameLabelsAreWhiteOnEveryViewAndMainLabelsOnlyOnMain) {
    // Area 12 belongs to the frame shared by the views, area 30 to the main view alone. Both are
    // moved to the left edge, 40 rows apart, so that the two 28-row windows below do not overlap.
    synth.main[12] = SkinArea{2, 100, 60, 20, "最小化"};
    synth.main[30] = SkinArea{2, 140, 60, 20, "启用"};
    prepare();
    world.view.mainHover = 12; // frame labels stay white under the pointer
    for (View v : {MainView, AdvancedView, ColorView}) {
        const QImage f = frame(v);
        const QString min = QString::fromUtf8("最小化");
        expectText(f, min, kWhite, expectedAt(mainArea(12), min), QRect(0, 96, 80, 28));
        // The pixels are read before the view is known, because they serve both outcomes: the
        // label's exact ink on the main view and nothing at all on the others.
        const auto label = pixelsOf(f, kWhite, QRect(0, 136, 80, 28));
        if (v == MainView) {
            const QString on = QString::fromUtf8("启用");
            EXPECT_EQ(label, shifted(inkOf(on), expectedAt(mainArea(30), on).x(),
                                     expectedAt(mainArea(30), on).y()));
        } else {
            EXPECT_TRUE(label.empty());
        }
    }
}

TEST_F(ComposeFrameTest, TextWiderThanItsAreaOverhangsBothSides) {
    synth.main[34] = SkinArea{100, 150, 10, 20, "很长的标签文字"};
    prepare();
    const QString text = QString::fromUtf8("很长的标签文字");
    const QPoint at = expectedAt(mainArea(34), text);
    // A precondition on the font: the text must really be wider than 10 pixels, otherwise the test
    // would say nothing about overhang. The next line checks the same on the right side.
    ASSERT_LT(at.x(), 100);
    EXPECT_GT(at.x() + QFontMetrics(skinFont()).horizontalAdvance(text), 110);
    expectText(frame(MainView), text, kWhite, at, QRect(0, 146, kWidth, 30));
}

TEST_F(ComposeFrameTest, AdvancedViewMarksAndBuiltTexts) {
    world.settings.profile.dpiSpeed = 10;
    world.settings.profile.loopMode = 1;
    world.macros.addMacro(u"m");
    // Changing macro 0 needs the macro added just before. Its repeat mode and the profile's loop
    // mode together account for marks 6 and 7.
    world.macros.modify(0, [](MacroRecord& r) { r.setRepeatMode(1); });
    // Recording is on, with 12 and 3 as the counts that areas 14 and 15 show behind their arrows.
    world.editor = MacroEditorView{true, 12, 3};
    // A reference, not a copy: composing rewrites the texts of these areas, and the second half of
    // the test reads the new ones through the same name.
    const auto& a = skin.advancedAreas;
    QImage f = frame(AdvancedView);
    // Area 4 is pressed because recording is on, and speed 10 presses area 10, leaving 8 and 9
    // normal.
    for (int i : {4, 10, 7, 6}) {
        EXPECT_EQ(areaShows(f, a[static_cast<std::size_t>(i)], kDown), std::nullopt)
            << "area " << i;
    }
    for (int i : {8, 9}) {
        EXPECT_EQ(areaShows(f, a[static_cast<std::size_t>(i)], kNormal), std::nullopt)
            << "area " << i;
    }
    EXPECT_EQ(a[4].text, "停止");
    EXPECT_EQ(a[14].text, "↓12");
    EXPECT_EQ(a[15].text, "↑3");
    const QString stop = QString::fromUtf8("停止");
    expectText(f, stop, kWhite, expectedAt(a[4], stop), QRect(a[4].x - 10, a[4].y - 4, 40, 28));

    // With recording off, area 4 is an ordinary button again: its text changes back, and the
    // pointer gives it the over look and red text. The two modes are reset as well, so marks 7 and
    // 6 must vanish.
    world.editor.recording = false;
    world.view.advancedHover = 4;
    world.settings.profile.loopMode = 0;
    world.macros.modify(0, [](MacroRecord& r) { r.setRepeatMode(0); });
    f = frame(AdvancedView);
    EXPECT_EQ(a[4].text, "录制");
    EXPECT_EQ(areaShows(f, a[4], kOver), std::nullopt);
    EXPECT_EQ(areaShows(f, a[7], kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, a[6], kNormal), std::nullopt);
    const QString rec = QString::fromUtf8("录制");
    expectText(f, rec, kRed, expectedAt(a[4], rec), QRect(a[4].x - 10, a[4].y - 4, 40, 28));
}

TEST_F(ComposeFrameTest, ColorViewShowsTheLightingModeAndDpiValue) {
    const auto& c = skin.colorAreas;
    struct Case {
        std::uint8_t stop;
        const char* dpi;
    };
    // The shown value is looked up from the stop and does not follow its order: 0 gives 3200, 2
    // gives 1600 and 4 gives 2400. Stop 9 gives 1200.
    for (const Case& k : {Case{0, "3200"}, Case{4, "2400"}, Case{2, "1600"}, Case{9, "1200"}}) {
        world.settings.profile.dpiLevel = 1;
        // The applied stop of the current level is used, so level 1 and entry 1 must go together.
        // Lighting mode 2 presses area 2.
        world.settings.dpiApplied[1] = k.stop;
        world.settings.profile.ledStatus = 2;
        const QImage f = frame(ColorView);
        EXPECT_EQ(areaShows(f, c[2], kDown), std::nullopt);
        EXPECT_EQ(areaShows(f, c[0], kNormal), std::nullopt);
        const QString dpi = QString::fromLatin1(k.dpi);
        expectText(f, dpi, kWhite, expectedAt(c[9], dpi), QRect(c[9].x - 10, c[9].y - 4, 40, 28));
    }
}

TEST_F(ComposeFrameTest, PreviewSwatchFollowsTheLedPreview) {
    const auto& swatch = skin.colorAreas[11];
    struct Case {
        bool dark;
        int colour;
        int image;
    };
    // Darkness goes before colour: the first case sets colour 2, which alone would show the over
    // image, and still gets the gray one.
    for (const Case& k : {Case{true, 2, kGray}, Case{false, 0, kBlue}, Case{false, 1, kNormal},
                          Case{false, 2, kOver}, Case{false, 3, kDown}}) {
        world.animation.ledPreviewDark = k.dark;
        world.animation.ledPreviewColor = k.colour;
        EXPECT_EQ(areaShows(frame(ColorView), swatch, k.image), std::nullopt)
            << "dark " << k.dark << " colour " << k.colour;
    }
}

TEST_F(ComposeFrameTest, OutOfRangeValuesAreClampedIntoTheirTables) {
    // Level 7 is brought down to 3, area 68. The stops are held within their own level, so 200 on
    // the first level ends at 49 and does not run into the second level's areas.
    world.settings.profile.dpiLevel = 7;
    world.settings.profile.dpiSet[0] = 200; // level 1: its last stop, area 49
    world.settings.profile.dpiSet[1] = 0;   // level 2: its first stop, area 50
    world.driver.settingsConfirmed = false;
    world.driver.blinkButton = 12;
    QImage f = frame(MainView);
    EXPECT_EQ(areaShows(f, mainArea(68), kDown), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(49), kSlider, true), std::nullopt);
    EXPECT_EQ(areaShows(f, mainArea(50), kSlider, true), std::nullopt);
    // Button 12 is taken as 7, the last one, which gives area 68 + 7 = 75. The blink is in its
    // dark phase, hence the down look.
    EXPECT_EQ(areaShows(f, mainArea(75), kDown), std::nullopt);

    world.settings.profile.dpiSpeed = 0;
    f = frame(AdvancedView);
    EXPECT_EQ(areaShows(f, skin.advancedAreas[8], kDown), std::nullopt);
    // Speed 0 ends at area 8, the lowest speed mark; area 0 must not be pressed in its place.
    EXPECT_EQ(areaShows(f, skin.advancedAreas[0], kNormal), std::nullopt);

    world.settings.profile.ledStatus = 9;
    world.animation.ledPreviewColor = -3;
    f = frame(ColorView);
    EXPECT_EQ(areaShows(f, skin.colorAreas[3], kDown), std::nullopt);
    // Lighting mode 9 becomes 3. Area 9 is checked because it is where the raw value would point,
    // and colour -3 becomes 0, the blue image.
    EXPECT_EQ(areaShows(f, skin.colorAreas[9], kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, skin.colorAreas[11], kBlue), std::nullopt);
}

TEST_F(ComposeFrameTest, ButtonFieldTextsOfUnusualCodes) {
    synth.functionNames[45] = "宏5";
    synth.functionNames[54] = "末项";
    prepare();
    world.macros.addMacro(u"一");
    world.macros.addMacro(u"二");
    struct Case {
        std::int32_t code;
        const char* text;
    };
    // With two macros, code 42 is the second one (42 - 41 = 1). Code 45 would be the fifth, which
    // does not exist, so the function name at 45 is used. Code 99 takes the last name, at 54; -4,
    // 0 and the unnamed 53 give an empty text.
    for (const Case& k : {Case{42, "二"}, Case{45, "宏5"}, Case{99, "末项"}, Case{-4, ""},
                          Case{53, ""}, Case{0, ""}}) {
        EXPECT_EQ(buttonFieldText(k.code, skin, world.macros), k.text) << "code " << k.code;
    }
}

TEST_F(ComposeFrameTest, MissingImagesShowNoPictureButTheTextsStay) {
    QFile::remove(QString::fromStdString(synth.folder() + "/main_normal.jpg"));
    QFile::remove(QString::fromStdString(synth.folder() + "/main_down.jpg"));
    // Clearing the cache makes the next frame go back to the folder, where the two files are gone.
    images->clear();
    const QImage f = frame(MainView);
    ASSERT_EQ(f.size(), QSize(kWidth, kHeight));
    EXPECT_EQ(f.pixel(mainArea(40).x, mainArea(40).y), qRgb(0, 0, 0));
    EXPECT_EQ(f.pixel(mainArea(65).x, mainArea(65).y), qRgb(0, 0, 0)); // copy from the missing down
    // The slider is an image of its own and is still there, so the knob is drawn although the
    // picture around it is black.
    EXPECT_EQ(areaShows(f, mainArea(46), kSlider, true), std::nullopt);
    const QString text = QString::fromUtf8("驱动运行中...");
    expectStatus(f, text);
}

TEST_F(ComposeFrameTest, FrameHasTheMaskSizeWhateverTheImageSize) {
    // The size is changed in the loaded skin itself. Calling prepare() after this would load the
    // old size again.
    skin.maskWidth = 300;
    skin.maskHeight = 100;
    const QImage f = frame(MainView);
    ASSERT_EQ(f.size(), QSize(300, 100));
    // The mask is wider than the normal image here, and the part the image does not reach is
    // black.
    EXPECT_EQ(f.pixel(280, 50), qRgb(0, 0, 0));
    // Pixel (1, 90) still comes from column 1 of the normal image, so the picture is placed at the
    // top-left corner and cut, not scaled to the mask.
    const Source s = sourceAt(f, 1, 90);
    EXPECT_EQ(s.image, kNormal);
    EXPECT_EQ(s.x, 1);
}

TEST_F(ComposeFrameTest, CachedImagesAreReloadedWhenTheirFileChanges) {
    frame(MainView);
    // The first frame has decoded what it needs; the second must add nothing to this count.
    const auto decodes = images->decodeCount();
    frame(MainView);
    EXPECT_EQ(images->decodeCount(), decodes);

    // A new normal image (as if the skin were replaced on disk).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeImage(synth.folder(), "main_normal.jpg", encodedImage(kWidth, kHeight, kBlue));
    const QImage f = frame(MainView);
    // One more decode, not several: the images whose files did not change are still taken from the
    // cache.
    EXPECT_EQ(images->decodeCount(), decodes + 1);
    EXPECT_EQ(sourceAt(f, mainArea(40).x, mainArea(40).y).image, kBlue);

    // In this mode nothing is kept between frames, so two frames of four images each make 2 * 4 =
    // 8 decodes.
    SkinImageCache uncached(synth.folder(), SkinImageCache::Mode::DecodeEachTime);
    composeFrame(MainView, world.sources(), skin, uncached, plan);
    composeFrame(MainView, world.sources(), skin, uncached, plan);
    EXPECT_EQ(uncached.decodeCount(), 8u); // normal, over, down and the slider, at every frame
}

TEST_F(ComposeFrameTest, TheLookUnderThePointerIsDecodedWhenThePointerComes) {
    const auto over = frameImageName(MainView, FrameImage::Over);
    // Both reasons for the over look on the main view are ruled out: no area is pointed at and no
    // waiting mark is lit. The down look is still needed for the pressed marks.
    world.view.mainHover = -1;
    world.animation.blinkLit = false;
    frame(MainView);
    EXPECT_FALSE(images->holds(over));
    EXPECT_TRUE(images->holds(frameImageName(MainView, FrameImage::Down)));

    world.view.mainHover = 40;
    const QImage f = frame(MainView);
    EXPECT_TRUE(images->holds(over));
    EXPECT_EQ(sourceAt(f, mainArea(40).x, mainArea(40).y).image, kOver);
}

TEST_F(ComposeFrameTest, PrefetchedImagesAreTheDecodedOnesAndCountOnce) {
    const QImage expected = frame(MainView);
    // The number of images this frame really used; the over look is not among them, as nothing is
    // pointed at.
    const auto decodes = images->decodeCount();

    SkinImageCache fetched(synth.folder());
    fetched.prefetch(frameImageNames(MainView));
    fetched.prefetch(frameImageNames(MainView)); // already on their way: nothing more
    const QImage f = composeFrame(MainView, world.sources(), skin, fetched, plan);
    EXPECT_EQ(f, expected);
    // The count covers images taken from the cache, not those merely fetched ahead, so it equals
    // that of the cache without prefetching.
    EXPECT_EQ(fetched.decodeCount(), decodes);
    // The others were decoded all the same and are taken when asked for.
    fetched.image(frameImageName(MainView, FrameImage::Over));
    // An upper bound of one decode per name: asking for the over look must not decode anything a
    // second time.
    EXPECT_LE(fetched.decodeCount(), frameImageNames(MainView).size());
}

TEST_F(ComposeFrameTest, ImagesOfAViewLeftBehindAreDroppedAndDecodedAgainOnItsReturn) {
    // The pointer on area 40 brings the over look into the cache too, so that dropping it can be
    // checked along with the normal image.
    world.view.mainHover = 40;
    const QImage before = frame(MainView);
    images->keepOnly(frameImageNames(ColorView));
    EXPECT_FALSE(images->holds(frameImageName(MainView, FrameImage::Normal)));
    EXPECT_FALSE(images->holds(frameImageName(MainView, FrameImage::Over)));
    const auto decodes = images->decodeCount();
    EXPECT_EQ(frame(MainView), before);
    // The equal frame alone would not prove that the images had been dropped; the higher count
    // shows they were read again.
    EXPECT_GT(images->decodeCount(), decodes);
}

TEST_F(ComposeFrameTest, KeepingOnlyTheLookAreasPaintsTheSameFrames) {
    // A cache that keeps of the over and down looks only the areas frames copy from, as the
    // window's does, beside one that keeps them whole.
    SkinImageCache tiled(synth.folder());
    // The restriction is set before the first frame, so no look has been decoded whole by then.
    keepOnlyLookAreas(tiled, skin);
    FramePlan tiledPlan;
    // Every area of every table under the pointer, up and held, with the blinking and the
    // lighting preview's looks, on each view.
    for (const View v : {MainView, AdvancedView, ColorView}) {
        for (int hover = -1; hover < kMainAreaCount; ++hover) {
            for (const bool down : {false, true}) {
                world.view.mainHover = hover;
                // The other tables are shorter, so the index wraps: hover 0 gives -1, no area,
                // hover 1 gives area 0, and so on to the table's end and round again. The starting
                // value -1 gives -2, since the remainder keeps the sign, and that names no area
                // either.
                world.view.advancedHover = hover % (kAdvancedAreaCount + 1) - 1;
                world.view.colorHover = hover % (kColorAreaCount + 1) - 1;
                world.view.mouseDown = down;
                world.animation.blinkLit = down;
                // Adding 1 keeps the value from going negative at hover -1; the colours then
                // follow in turn, with the dark look at multiples of 7.
                world.animation.ledPreviewColor = (hover + 1) % kDpiLevels;
                world.animation.ledPreviewDark = hover % 7 == 0;
                // An assertion, so the first differing frame ends the test instead of repeating
                // the failure for the many combinations left.
                ASSERT_EQ(composeFrame(v, world.sources(), skin, tiled, tiledPlan), frame(v))
                    << "view " << v << ", area " << hover << (down ? ", held" : "");
            }
        }
        // No copy fell outside the kept areas (which would have decoded a look whole).
        EXPECT_FALSE(tiled.holdsWhole(frameImageName(v, FrameImage::Over))) << "view " << v;
        EXPECT_FALSE(tiled.holdsWhole(frameImageName(v, FrameImage::Down))) << "view " << v;
        // The kept pieces count as held although the look is not whole. This shows that the two
        // checks above did not pass merely because nothing had been decoded.
        EXPECT_TRUE(tiled.holds(frameImageName(v, FrameImage::Down))) << "view " << v;
    }
}

TEST_F(ComposeFrameTest, ACopyOutsideTheKeptAreasTakesTheWholeImage) {
    const auto down = frameImageName(MainView, FrameImage::Down);
    images->keepAreasOnly(down, {QRect(10, 20, 30, 40), QRect(-5, -5, 10, 10)});
    // Inside a kept area: its own small image, placed where the area lies.
    SkinImageCache::Part p = images->part(down, QRect(12, 25, 5, 5));
    EXPECT_EQ(p.origin, QPoint(10, 20));
    EXPECT_EQ(p.image.size(), QSize(30, 40));
    EXPECT_EQ(sourceAt(p.image, 2, 5).image, kDown);
    EXPECT_EQ(sourceAt(p.image, 2, 5).x, 12);
    EXPECT_FALSE(images->holdsWhole(down));
    // An area reaching past the image's corner keeps what lies inside it.
    p = images->part(down, QRect(-5, -5, 10, 10));
    EXPECT_EQ(p.origin, QPoint(0, 0));
    EXPECT_EQ(p.image.size(), QSize(5, 5));
    // Anywhere else: the whole image, kept from then on.
    p = images->part(down, QRect(100, 100, 5, 5));
    EXPECT_EQ(p.origin, QPoint(0, 0));
    EXPECT_EQ(p.image.size(), QSize(kWidth, kHeight));
    EXPECT_TRUE(images->holdsWhole(down));
    // The area served by a small image before now gets the whole one, so a caller must use the
    // returned origin and not assume the one it saw earlier.
    EXPECT_EQ(images->part(down, QRect(12, 25, 5, 5)).image.size(), QSize(kWidth, kHeight));
}

TEST(TextPlacement, DivisionTruncatesTowardZero) {
    const SkinArea a{10, 20, 10, 7, ""};
    // Rounding down would give -3 for -5 / 2 and put the text at 7, one pixel further left than
    // the 8 expected here.
    EXPECT_EQ(placeText(a, TextAlign::Centred, 15, 13),
              (TextPosition{8, 17})); // -5/2 = -2, -6/2 = -3
    EXPECT_EQ(placeText(a, TextAlign::Centred, 4, 4), (TextPosition{13, 21})); // 6/2, 3/2
    // A button field ignores the text's width: x is 10 + 5 = 15 even for a text of 99, while y is
    // centred as usual.
    EXPECT_EQ(placeText(a, TextAlign::ButtonField, 99, 4), (TextPosition{15, 21}));
}

// The status line's text is centred unless that would put it on the lamp.
TEST(TextPlacement, StatusLineKeepsRightOfTheLamp) {
    const SkinArea a{10, 20, 100, 20, ""};
    struct Case {
        int w;
        int x;
    } const cases[] = {{40, 40}, {60, 30}, {61, 30}, {80, 30}, {0, 60}};
    // The lamp takes 20 pixels, so x is at least 10 + 20 = 30. Width 40 is centred at 10 + 60 / 2
    // = 40; width 61 would start at 10 + 39 / 2 = 29 and is moved to 30, as is 80, which would
    // start at 20.
    for (const Case& c : cases) {
        EXPECT_EQ(placeText(a, TextAlign::StatusLine, c.w, 10), (TextPosition{c.x, 25})) << c.w;
    }
}

TEST(StatusLine, Texts) {
    // With the settings confirmed, the button number and the blink phase play no part in the text.
    EXPECT_EQ(statusLineText(true, 3, true), "驱动运行中...");
    EXPECT_EQ(statusLineText(false, 7, true), "配置完成，请点击鼠标第[7]键运行驱动");
    EXPECT_EQ(statusLineText(false, 7, false), "配置完成，请点击鼠标第[ ]键运行驱动");
    // A notice stands in for the running driver's text only; the request to press comes first.
    EXPECT_EQ(statusLineText(true, 3, true, kNoticeNoWaylandInput), kNoticeNoWaylandInput);
    EXPECT_EQ(statusLineText(false, 7, true, kNoticeNoWaylandInput),
              "配置完成，请点击鼠标第[7]键运行驱动");
}

} // namespace
} // namespace rivelo::test
