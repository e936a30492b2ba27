// The function menu panel, its sub-menu panel, the left-click warning and their keeper, offscreen:
// what a pointer, a release or a key does on them, where they stand and how they look.
#include "skin_fixture.h"

#include "presentation/panel_rules.h"
#include "tests/ui/wait_until.h"
#include "window/menu_panels.h"
#include "window/warning_dialog.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>

namespace rivelo::test {
namespace {

// Labels are checked by exact colour: white for a row at rest, red for the row pointed at.
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);
// Function menu: 120 wide, rows of 20 (mask 120 x 201); sub-menu bands of 20 (mask 120 x 241).
constexpr int kW = 120;
// One pixel line is left over below the rows: 10 * 20 + 1 = 201 for the function menu and 12 * 20
// + 1 = 241 for the sub-menu images. Many sizes below carry that + 1.
constexpr int kH = 20;

// Hands the event straight to the widget and returns once it is handled, so a test can check the
// effect on the next line. This bypasses the application's own routing: the widget gets the event
// even at a point outside it or cut from its mask. A move names no changed button, while a press
// or release names the left one. The buttons still down are passed separately in held.
void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons held = Qt::NoButton) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// Needs no keyboard focus, because the event goes directly to the given widget. Only the press is
// sent, never a release.
void sendKey(QWidget& w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// The conversion gives each pixel a full alpha, so that it compares equal to a qRgb value.
QImage look(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The centre of row r of a panel.
QPoint row(int r) {
    // Rows count from 1, so row(3) is (60, 50), inside the band from y 40 to 59. The same points
    // serve the sub-menu panel, whose rows have the same width and height.
    return {kW / 2, kH * (r - 1) + kH / 2};
}

// Holds a synthetic skin, a profile, five macros and a visible owner window. Tests either build a
// FunctionMenuPanel directly or go through FunctionPanels, which also opens, replaces and closes
// the panels. Results are read back from the profile.
class Panels : public ::testing::Test {
protected:
    // The image cache member is built before these files exist, so they have to be written here,
    // before a test creates its first panel.
    void SetUp() override {
        const std::string f = synth.folder();
        // The mask and the three looks share one size but have different fills, so the fill found
        // in a row tells which image it was drawn from.
        writeImage(f, "menu_mask.jpg", encodedImage(kW, 201, kNormal));
        writeImage(f, "menu_normal.jpg", encodedImage(kW, 201, kNormal));
        writeImage(f, "menu_over.jpg", encodedImage(kW, 201, kOver));
        writeImage(f, "menu_down.jpg", encodedImage(kW, 201, kDown));
        writeImage(f, "advanced menu_mask.jpg", encodedImage(kW, 241, kNormal));
        writeImage(f, "advanced menu_normal.jpg", encodedImage(kW, 241, kNormal));
        writeImage(f, "advanced menu_over.jpg", encodedImage(kW, 241, kOver));
        writeImage(f, "advanced menu_down.jpg", encodedImage(kW, 241, kDown));
        // Names equal codes, so a label shows which code its row stands for: code 26 reads F26.
        // Index 0 gets no name here, since the function codes in use start at 1.
        for (int i = 1; i < kFunctionNameCount; ++i) {
            skin.functionNames[static_cast<std::size_t>(i)] = "F" + std::to_string(i);
        }
        // Entry i belongs to button i + 1. Function 1 is the left click and only button 1 has it
        // here, which the left-click cases below depend on.
        setButtons({1, 2, 3, 5, 4, 13, 6});
        // The macros take the codes from 41 in the order they are added, so Combo, the second, is
        // 42. The first name is not ASCII, so the labels are also checked for their UTF-8 form.
        for (const char16_t* name : {u"连发", u"Combo", u"m3", u"m4", u"m5"}) {
            macros.addMacro(name);
        }
        // The window covers x 100 to 399, so a panel opened at (400, 300) stands just to the right
        // of it without overlapping.
        owner.setGeometry(100, 100, 300, 300);
        owner.show();
    }
    // The profile's entries are set one at a time and read through load(), so the tests go through
    // plain arrays to set and compare all the buttons at once.
    void setButtons(const std::array<std::int32_t, kButtonCount>& f) {
        for (std::size_t i = 0; i < f.size(); ++i) {
            profile.buttonFunction[i] = f[i];
        }
    }
    std::array<std::int32_t, kButtonCount> buttons() const {
        std::array<std::int32_t, kButtonCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = profile.buttonFunction[i].load();
        }
        return out;
    }
    // A choice made in a panel built from these sources lands in the fixture's profile, where the
    // tests read it back.
    PanelSources sources() { return {skin, images, profile, macros}; }

    // The order of these members matters: images takes its folder from synth, so synth has to come
    // first. owner stands last and is therefore destroyed first, while the skin, the profile and
    // the macros still exist.
    SyntheticSkin synth;
    SkinSet skin;
    SkinImageCache images{synth.folder()};
    ProfileSettings profile;
    MacroTable macros;
    QWidget owner;
};

TEST_F(Panels, TheMenuPanelIsNamedAndCutToTenRowsAndOneLine) {
    FunctionMenuPanel panel(sources(), 5, &owner);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("MainMenuDlg"));
    EXPECT_EQ(panel.size(), QSize(kW, 10 * kH + 1));
    // Until a pointer or a key has reached the panel, no row is marked.
    EXPECT_EQ(panel.menuHover(), kNoRow);
    // The panel has a parent but is still a top-level window, so its position is in screen
    // coordinates and it can reach beyond the owner.
    EXPECT_TRUE(panel.isWindow());
}

TEST_F(Panels, HoverAndPressedRowsShowTheirBandsAndARedLabel) {
    FunctionMenuPanel panel(sources(), 5, &owner);
    panel.move(400, 300);
    panel.show();
    sendMouse(panel, QEvent::MouseMove, row(3));
    EXPECT_EQ(panel.menuHover(), 3);
    // The picture is taken after the move, and the three checks below cover it completely: row 3
    // at y 40 to 59, the rows above it, and 7 * 20 + 1 = 141 lines below, the last pixel line
    // included.
    QImage f = look(panel);
    EXPECT_EQ(areaShows(f, SkinArea{0, 2 * kH, kW, kH, ""}, kOver), std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{0, 0, kW, 2 * kH, ""}, kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{0, 3 * kH, kW, 7 * kH + 1, ""}, kNormal), std::nullopt);
    // Labels centred in their rows, red under the pointer.
    const QFontMetrics fm(skinFont());
    for (int r = 1; r <= 10; ++r) {
        const QString s = QStringLiteral("F%1").arg(r);
        const auto ink = shifted(inkOf(s), (kW - fm.horizontalAdvance(s)) / 2,
                                 kH * (r - 1) + (kH - fm.height()) / 2);
        // The pixels of the expected colour within the row must be exactly the label's ink at its
        // centred place, so a wrong colour, a wrong text and a shift by one pixel all fail.
        // Centring rounds down: a label 15 wide starts at (120 - 15) / 2 = 52.
        EXPECT_EQ(pixelsOf(f, r == 3 ? kRed : kWhite, QRect(0, kH * (r - 1), kW, kH)), ink) << r;
    }
    // A press changes only the look of the row. The choice is made by the release, as the next
    // test shows.
    sendMouse(panel, QEvent::MouseButtonPress, row(3), Qt::LeftButton);
    EXPECT_TRUE(panel.pressed());
    f = look(panel);
    EXPECT_EQ(areaShows(f, SkinArea{0, 2 * kH, kW, kH, ""}, kDown), std::nullopt);
}

TEST_F(Panels, AReleaseOnAFunctionRowAssignsItAndOnACategoryRowNothing) {
    FunctionMenuPanel panel(sources(), 2, &owner);
    panel.show();
    std::vector<std::pair<int, int>> chosen;
    QObject::connect(&panel, &FunctionMenuPanel::functionChosen,
                     [&](int b, int code) { chosen.emplace_back(b, code); });
    // The move opens the sub-menu of category 8, and the release on the same row must leave it
    // open and choose nothing.
    sendMouse(panel, QEvent::MouseMove, row(8));
    sendMouse(panel, QEvent::MouseButtonRelease, row(8));
    EXPECT_TRUE(chosen.empty());
    ASSERT_NE(panel.subPanel(), nullptr);
    EXPECT_EQ(panel.subPanel()->category(), 8);
    // The last pixel line is row 11: nothing either.
    sendMouse(panel, QEvent::MouseButtonRelease, QPoint(5, 10 * kH));
    // Rows come from y / 20 + 1, so y 200 gives 11, one past the last real row.
    EXPECT_EQ(panel.menuHover(), 11);
    EXPECT_TRUE(chosen.empty());
    // No press came before this release: the panel acts on the release alone. That is what lets a
    // press begun elsewhere end on it.
    sendMouse(panel, QEvent::MouseButtonRelease, row(3));
    ASSERT_EQ(chosen.size(), 1U);
    EXPECT_EQ(chosen[0], std::make_pair(2, 3));
    // Button 2 gets function 3 although button 3 already has it: two buttons may share a function.
    // Button 1 still has the left click, so nothing else is changed.
    EXPECT_EQ(buttons(), (std::array<std::int32_t, kButtonCount>{1, 3, 3, 5, 4, 13, 6}));
}

TEST_F(Panels, CategoryRowsOpenTheirSubMenuLevelWithThePointedRow) {
    FunctionMenuPanel panel(sources(), 5, &owner);
    panel.move(400, 300);
    panel.show();
    struct Case {
        int category, firstCode;
    };
    // Five macros: the macro sub-menu's last row is level with row 9 (offset 9 - 5 = 4 rows). The
    // other categories have the rows of the function table (function_table_test.cpp counts them).
    for (const Case c : {Case{7, 11}, Case{8, 21}, Case{9, 41}, Case{10, 31}}) {
        // The second argument is the number of macros, which sets the row count of category 9.
        const int rows = subMenuRows(c.category, 5);
        sendMouse(panel, QEvent::MouseMove, row(c.category));
        SubMenuPanel* sub = panel.subPanel();
        ASSERT_NE(sub, nullptr) << c.category;
        EXPECT_TRUE(sub->isVisible()) << c.category;
        EXPECT_EQ(sub->rows(), rows) << c.category;
        EXPECT_EQ(sub->size(), QSize(kW, rows * kH + 1)) << c.category;
        // The sub-menu touches the menu's right edge. For category 9 with its 5 rows, y is 300 +
        // (9 - 5) * 20 = 380, so its fifth row starts at 460, the same as row 9 of the menu.
        EXPECT_EQ(sub->pos(), QPoint(400 + kW, 300 + (c.category - rows) * kH)) << c.category;
        // The same rule seen from below: for category 9, 380 + 5 * 20 and 300 + 9 * 20 are both
        // 480.
        EXPECT_EQ(sub->pos().y() + rows * kH, 300 + c.category * kH) << c.category;
        EXPECT_EQ(sub->windowTitle(), QStringLiteral("SubMenuDlg"));
    }
    // The loop ended on category 10, so its sub-menu is the one still open, and its first code is
    // 31.
    EXPECT_EQ(panel.subPanel()->labels().front(), "F31");
    sendMouse(panel, QEvent::MouseMove, row(9));
    EXPECT_EQ(panel.subPanel()->labels(),
              (std::vector<std::string>{"连发", "Combo", "m3", "m4", "m5"}));
    // A function row closes it.
    sendMouse(panel, QEvent::MouseMove, row(2));
    EXPECT_EQ(panel.subPanel(), nullptr);
}

TEST_F(Panels, WithoutMacrosTheMacroCategoryOpensAnInvisiblePanel) {
    // The fixture's table has five macros, so an empty one is put in its place for this panel
    // only.
    MacroTable none;
    PanelSources src{skin, images, profile, none};
    FunctionMenuPanel panel(src, 5, &owner);
    panel.show();
    sendMouse(panel, QEvent::MouseMove, row(9));
    // The panel object is there even with no rows, so code that uses subPanel() has to check
    // rows() or visibility as well as null.
    ASSERT_NE(panel.subPanel(), nullptr);
    EXPECT_EQ(panel.subPanel()->rows(), 0);
    EXPECT_FALSE(panel.subPanel()->isVisible());
    // Right and then Return would enter a filled sub-menu and choose its first row. With no rows
    // both must do nothing, and button 5 keeps function 4.
    sendKey(panel, Qt::Key_Right);
    sendKey(panel, Qt::Key_Return);
    EXPECT_EQ(profile.buttonFunction[4].load(), 4); // nothing chosen
}

TEST_F(Panels, SubMenuRowsLookLikeTheMenuRows) {
    FunctionMenuPanel panel(sources(), 5, &owner);
    panel.show();
    sendMouse(panel, QEvent::MouseMove, row(8));
    SubMenuPanel& sub = *panel.subPanel();
    // Category 8 starts at code 21, so row 6 is code 26. The size check below shows that it is
    // also the last row.
    sendMouse(sub, QEvent::MouseMove, row(6));
    EXPECT_EQ(sub.subHover(), 6);
    QImage f = look(sub);
    ASSERT_EQ(f.size(), QSize(kW, 6 * kH + 1));
    EXPECT_EQ(areaShows(f, SkinArea{0, 5 * kH, kW, kH, ""}, kOver), std::nullopt);
    const QFontMetrics fm(skinFont());
    const QString s = QStringLiteral("F26");
    // The whole picture is searched this time, so no other label may have any red in it.
    EXPECT_EQ(pixelsOf(f, kRed, f.rect()), shifted(inkOf(s), (kW - fm.horizontalAdvance(s)) / 2,
                                                   5 * kH + (kH - fm.height()) / 2));
    sendMouse(sub, QEvent::MouseButtonPress, row(6), Qt::LeftButton);
    f = look(sub);
    EXPECT_EQ(areaShows(f, SkinArea{0, 5 * kH, kW, kH, ""}, kDown), std::nullopt);
    // Leaving the menu panel for the sub-menu keeps the category row pointed at.
    EXPECT_EQ(panel.menuHover(), 8);
}

TEST_F(Panels, SubMenuChoicesGiveTheirCodesAndKeepALeftClick) {
    struct Case {
        const char* name;
        std::array<std::int32_t, kButtonCount> before;
        int button, category, row;
        std::array<std::int32_t, kButtonCount> after;
    };
    // The arrays list the functions of buttons 1 to 7. When button 1 gives up the only left click
    // for macro 42, button 2 takes function 1 and loses its own 2. When button 7 holds the only
    // left click, the choice of code 31 is dropped and the table stays as it was.
    const std::vector<Case> cases{
        {"category 7 row 3", {1, 2, 3, 5, 4, 13, 6}, 2, 7, 3, {1, 13, 3, 5, 4, 13, 6}},
        {"category 8 row 1", {1, 2, 3, 5, 4, 13, 6}, 3, 8, 1, {1, 2, 21, 5, 4, 13, 6}},
        {"category 10 row 10", {1, 2, 3, 5, 4, 13, 6}, 4, 10, 10, {1, 2, 3, 40, 4, 13, 6}},
        {"the first macro", {1, 2, 3, 5, 4, 13, 6}, 5, 9, 1, {1, 2, 3, 5, 41, 13, 6}},
        {"the only left click moves on", {1, 2, 3, 5, 4, 13, 6}, 1, 9, 2, {42, 1, 3, 5, 4, 13, 6}},
        {"button 7 keeps it", {2, 3, 4, 5, 6, 13, 1}, 7, 10, 1, {2, 3, 4, 5, 6, 13, 1}},
    };
    for (const auto& c : cases) {
        setButtons(c.before);
        // Each case has its own keeper, declared after nothing but the reset of the buttons, so no
        // panel from the case before is left to take part.
        FunctionPanels panels(&owner, sources());
        std::vector<int> chosen;
        QObject::connect(&panels, &FunctionPanels::functionChosen,
                         [&](int, int code) { chosen.push_back(code); });
        ASSERT_TRUE(panels.open(c.button, QPoint(400, 300), false)) << c.name;
        FunctionMenuPanel* panel = panels.panel();
        sendMouse(*panel, QEvent::MouseMove, row(c.category));
        // The guarded pointer turns null when the panel is destroyed, which the wait at the end of
        // the case needs. A plain pointer would dangle there.
        QPointer<SubMenuPanel> sub = panel->subPanel();
        ASSERT_TRUE(sub) << c.name;
        // The bottom pixel line holds no row.
        sendMouse(*sub, QEvent::MouseButtonRelease, QPoint(5, sub->rows() * kH));
        EXPECT_TRUE(chosen.empty()) << c.name;
        sendMouse(*sub, QEvent::MouseMove, row(c.row));
        sendMouse(*sub, QEvent::MouseButtonRelease, row(c.row));
        EXPECT_EQ(buttons(), c.after) << c.name;
        // The signal comes once in every case, including the one for button 7 that leaves the
        // table unchanged.
        EXPECT_EQ(chosen.size(), 1U) << c.name;
        // Both panels are gone.
        EXPECT_EQ(panels.panel(), nullptr) << c.name;
        // The keeper forgets its panel at once, but the sub-menu object may be destroyed only
        // later from the event loop, so this has to wait.
        ASSERT_TRUE(waitUntil([&] { return sub.isNull(); })) << c.name;
    }
}

TEST_F(Panels, KeysMoveChooseAndClose) {
    // The keys go to the owner window in the first part. The keeper picks them up there, so the
    // panels can be worked by key while the window has the focus.
    FunctionPanels panels(&owner, sources());
    ASSERT_TRUE(panels.open(6, QPoint(400, 300), false));
    QPointer<FunctionMenuPanel> panel = panels.panel();
    // Escape closes the sub-menu first, then the panel.
    for (int i = 0; i < 9; ++i) {
        sendKey(owner, Qt::Key_Down);
    }
    // The first Down goes from no row to row 1, so nine of them reach row 9. The sub-menu opens
    // with the row, but the keys stay in the menu until it is entered.
    EXPECT_EQ(panel->menuHover(), 9);
    ASSERT_NE(panel->subPanel(), nullptr);
    sendKey(owner, Qt::Key_Escape);
    EXPECT_EQ(panel->subPanel(), nullptr);
    EXPECT_EQ(panels.panel(), panel.data());
    sendKey(owner, Qt::Key_Escape);
    EXPECT_EQ(panels.panel(), nullptr);

    // Up from nothing wraps to row 10; Up again to 9, Right enters its sub-menu, Down moves
    // there, Left leaves it, Enter on a category enters it again, Enter chooses.
    ASSERT_TRUE(panels.open(6, QPoint(400, 300), false));
    panel = panels.panel();
    // From here the keys go to the panels themselves, which has to work the same as sending them
    // to the window.
    sendKey(*panel, Qt::Key_Up);
    EXPECT_EQ(panel->menuHover(), 10);
    sendKey(*panel, Qt::Key_Up);
    sendKey(*panel, Qt::Key_Right);
    ASSERT_NE(panel->subPanel(), nullptr);
    EXPECT_EQ(panel->subPanel()->subHover(), 1);
    // Entering the sub-menu marked its row 1, so this Down gives row 2.
    sendKey(*panel->subPanel(), Qt::Key_Down);
    EXPECT_EQ(panel->subPanel()->subHover(), 2);
    // Left takes the mark out of the sub-menu but leaves it open, with row 9 still the current row
    // of the menu.
    sendKey(*panel, Qt::Key_Left);
    EXPECT_EQ(panel->subPanel()->subHover(), kNoRow);
    // Return enters at row 1 again, Down goes to row 2, and Enter chooses it: 41 + 1 = 42 for
    // button 6. Return and the keypad's Enter are separate key codes and both must work.
    sendKey(*panel, Qt::Key_Return);
    sendKey(*panel, Qt::Key_Down);
    sendKey(*panel, Qt::Key_Enter);
    EXPECT_EQ(profile.buttonFunction[5].load(), 42);
    EXPECT_EQ(panels.panel(), nullptr);

    // Enter on a function row chooses it.
    ASSERT_TRUE(panels.open(6, QPoint(400, 300), false));
    // Each opening starts with no row marked, so two Downs give row 2, whose code is 2.
    sendKey(owner, Qt::Key_Down);
    sendKey(owner, Qt::Key_Down);
    sendKey(owner, Qt::Key_Return);
    EXPECT_EQ(profile.buttonFunction[5].load(), 2);
    EXPECT_EQ(panels.panel(), nullptr);
}

TEST_F(Panels, ScreenReadersSeeTheRowsAndPressThem) {
    FunctionPanels panels(&owner, sources());
    ASSERT_TRUE(panels.open(5, QPoint(400, 300), false));
    FunctionMenuPanel* panel = panels.panel();
    // Qt keeps and owns the interface, so it is not deleted here. It is usable only while its
    // panel lives.
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("功能菜单"));
    // The spare pixel line at the bottom is not a child. Children count from 0 and rows from 1, so
    // child 8 is row 9.
    ASSERT_EQ(menu->childCount(), 10);
    for (int r = 1; r <= 10; ++r) {
        QAccessibleInterface* item = menu->child(r - 1);
        EXPECT_EQ(item->role(), QAccessible::MenuItem) << r;
        EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("F%1").arg(r));
        // Rows 1 to 6 are functions and rows 7 to 10 are categories that open a sub-menu.
        EXPECT_EQ(item->state().hasPopup, r >= 7) << r;
        // Accessible rectangles are in screen coordinates: row 3 starts at y 300 + 2 * 20 = 340.
        EXPECT_EQ(item->rect(), QRect(400, 300 + (r - 1) * kH, kW, kH)) << r;
        EXPECT_EQ(menu->indexOfChild(item), r - 1);
    }
    // The keys' row is the focused one.
    sendKey(owner, Qt::Key_Down);
    ASSERT_NE(menu->focusChild(), nullptr);
    EXPECT_EQ(menu->focusChild()->text(QAccessible::Name), QStringLiteral("F1"));
    EXPECT_TRUE(menu->focusChild()->state().focused);
    // Pressing the macro category opens its sub-menu, named after it, with the keys in it;
    // pressing a row there chooses it.
    menu->child(8)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QPointer<SubMenuPanel> sub = panel->subPanel();
    ASSERT_TRUE(sub);
    QAccessibleInterface* subMenu = QAccessible::queryAccessibleInterface(sub.data());
    EXPECT_EQ(subMenu->text(QAccessible::Name), QStringLiteral("F9"));
    ASSERT_EQ(subMenu->childCount(), 5);
    EXPECT_EQ(subMenu->child(1)->text(QAccessible::Name), QStringLiteral("Combo"));
    // The two are compared by address, so the sub-menu must return the same interface object each
    // time for the same row.
    EXPECT_EQ(subMenu->focusChild(), subMenu->child(0));
    subMenu->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(profile.buttonFunction[4].load(), 42);
    EXPECT_EQ(panels.panel(), nullptr);
    // A function row is chosen by its press too.
    ASSERT_TRUE(panels.open(5, QPoint(400, 300), false));
    // The last press closed the panels, so the interface has to be asked for again from the new
    // panel. Child 2 is row 3, whose code is 3.
    QAccessible::queryAccessibleInterface(panels.panel())
        ->child(2)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(profile.buttonFunction[4].load(), 3);
    EXPECT_EQ(panels.panel(), nullptr);
}

TEST_F(Panels, TheWarningComesFirstAndItsSecondButtonStopsThePanel) {
    FunctionPanels panels(&owner, sources());
    QPoint warnedAt;
    int answer = kWarningCancel;
    int asked = 0;
    // The runner stands in for showing the modal dialog, which would otherwise wait for a user. It
    // reads answer by reference, so changing the variable changes the reply to the next warning.
    panels.setWarningRunner([&](WarningDialog& d) {
        ++asked;
        warnedAt = d.pos();
        return answer;
    });
    // When the warning is cancelled, open() returns false and no panel is made.
    EXPECT_FALSE(panels.open(1, QPoint(420, 310), true));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(panels.panel(), nullptr);
    answer = kWarningContinue;
    ASSERT_TRUE(panels.open(1, QPoint(420, 310), true));
    ASSERT_NE(panels.panel(), nullptr);
    // The dialog is placed before the runner is called, at the same point the panel takes
    // afterwards.
    EXPECT_EQ(panels.panel()->pos(), warnedAt);
    EXPECT_EQ(warnedAt, QPoint(420, 310));
    // Without the warning it is not run.
    ASSERT_TRUE(panels.open(2, QPoint(420, 310), false));
    EXPECT_EQ(asked, 2);
}

TEST_F(Panels, TheWindowGoingAwayOrMovingClosesThePanels) {
    FunctionPanels panels(&owner, sources());
    ASSERT_TRUE(panels.open(3, QPoint(400, 300), false));
    QPointer<SubMenuPanel> sub;
    {
        sendMouse(*panels.panel(), QEvent::MouseMove, row(9));
        sub = panels.panel()->subPanel();
        ASSERT_TRUE(sub && sub->isVisible());
    }
    // The panels stand at fixed screen positions and do not follow the window, so a move closes
    // them.
    owner.move(owner.pos() + QPoint(10, 0));
    EXPECT_TRUE(waitUntil([&] { return panels.panel() == nullptr; }));
    // Either state will do, since the object may be hidden first and destroyed later.
    EXPECT_TRUE(sub.isNull() || !sub->isVisible());
    ASSERT_TRUE(panels.open(3, QPoint(400, 300), false));
    // Another field: the old panel goes, a new one stands under the new field.
    QPointer<FunctionMenuPanel> first = panels.panel();
    ASSERT_TRUE(panels.open(4, QPoint(400, 340), false));
    // This holds whether or not the old panel has been destroyed yet: its guarded pointer gives
    // the old address or null, and neither is the new panel.
    EXPECT_NE(panels.panel(), first.data());
    EXPECT_EQ(panels.panel()->pos(), QPoint(400, 340));
    EXPECT_EQ(panels.panel()->configuredButton(), 4);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    // Hiding the window closes the panels before the call returns, so there is nothing to wait
    // for.
    owner.hide();
    EXPECT_EQ(panels.panel(), nullptr);
}

TEST_F(Panels, APressDraggedFromTheFieldChoosesWhereItIsReleased) {
    FunctionPanels panels(&owner, sources());
    // The panel lies over the window, as under a function field.
    const QPoint at = owner.mapToGlobal(QPoint(20, 40));
    ASSERT_TRUE(panels.open(4, at, false));
    FunctionMenuPanel* panel = panels.panel();
    // While a button is held, the events go to the widget that got the press, here the window,
    // even when the pointer is outside it. The keeper has to find the panel from the global point.
    const auto dragTo = [&](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
        const QPoint local = owner.mapFromGlobal(global);
        QMouseEvent e(type, QPointF(local), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        return QCoreApplication::sendEvent(&owner, &e) && e.isAccepted();
    };
    // The panel's corner is at (120, 140), so this point is (180, 310), in its row 9.
    dragTo(QEvent::MouseMove, at + row(9), Qt::LeftButton);
    EXPECT_EQ(panel->menuHover(), 9);
    SubMenuPanel* sub = panel->subPanel();
    ASSERT_NE(sub, nullptr);
    // The sub-menu starts at (240, 220), four rows below the top of the menu. The pointer leaves
    // the menu here, yet row 9 has to stay marked or the sub-menu would lose its category.
    dragTo(QEvent::MouseMove, sub->pos() + row(2), Qt::LeftButton);
    EXPECT_EQ(sub->subHover(), 2);
    EXPECT_EQ(panel->menuHover(), 9);
    dragTo(QEvent::MouseButtonRelease, sub->pos() + row(2), Qt::NoButton);
    EXPECT_EQ(profile.buttonFunction[3].load(), 42);
    EXPECT_EQ(panels.panel(), nullptr);
}

// A press held and dragged as the window system delivers it: every event until the release goes
// to the window that got the press, at points relative to that window, through the application's
// own routing of pointer events.
class HeldPress {
public:
    // A widget has a window handle only once its native window exists, so it must have been shown
    // before.
    HeldPress(QWidget& pressed, QPoint local) : window_(pressed.windowHandle()) {
        QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, local);
    }
    void moveTo(QPoint global) { QTest::mouseMove(window_, window_->mapFromGlobal(global)); }
    // A release can close the panel that got the press, so the object should not be used after it:
    // the window pointer is only borrowed.
    void releaseAt(QPoint global) {
        QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier,
                            window_->mapFromGlobal(global));
    }

private:
    QWindow* window_;
};

TEST_F(Panels, APressOnACategoryRowReleasedOnTheSubMenuChoosesThere) {
    FunctionPanels panels(&owner, sources());
    ASSERT_TRUE(panels.open(4, QPoint(400, 300), false));
    QPointer<FunctionMenuPanel> panel = panels.panel();
    // The sub-menu has to be open before the press, as it would be for a pointer resting on the
    // row.
    QTest::mouseMove(panel->windowHandle(), row(9));
    QPointer<SubMenuPanel> sub = panel->subPanel();
    ASSERT_FALSE(sub.isNull());
    ASSERT_TRUE(sub->isVisible());

    HeldPress press(*panel, row(9));
    EXPECT_TRUE(panel->pressed());
    // Over the sub-menu its rows follow the pointer; the sub-menu stays.
    const QPoint onRow2 = sub->mapToGlobal(row(2));
    press.moveTo(sub->mapToGlobal(row(1)));
    press.moveTo(onRow2);
    ASSERT_FALSE(sub.isNull());
    EXPECT_EQ(sub->subHover(), 2);
    EXPECT_EQ(panel->menuHover(), 9);
    EXPECT_EQ(panel->subPanel(), sub.data());
    // Off both panels nothing changes, as no panel sees a pointer that is not over it.
    press.moveTo(QPoint(50, 50));
    EXPECT_EQ(panel->subPanel(), sub.data());
    press.releaseAt(onRow2);
    EXPECT_EQ(buttons(), (std::array<std::int32_t, kButtonCount>{1, 2, 3, 42, 4, 13, 6}));
    EXPECT_EQ(panels.panel(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return panel.isNull() && sub.isNull(); }));
}

TEST_F(Panels, APressOnTheSubMenuReleasedOnTheMenuChoosesThere) {
    FunctionPanels panels(&owner, sources());
    struct Case {
        const char* name;
        int releaseRow;  // of the function menu panel
        int functionOf4; // button 4's function afterwards
        int subCategory; // the sub-menu panel standing afterwards (0: none, the panels closed)
    };
    // Button 4 starts with function 5, so 5 afterwards means that nothing was chosen.
    const Case cases[] = {
        {"a function row chooses it", 3, 3, 0},
        {"a category row chooses nothing, its sub-menu comes", 8, 5, 8},
        {"the row the press came from keeps its sub-menu", 9, 5, 9},
    };
    for (const auto& c : cases) {
        // An earlier case may have changed button 4, so each one starts from the same table.
        setButtons({1, 2, 3, 5, 4, 13, 6});
        ASSERT_TRUE(panels.open(4, QPoint(400, 300), false)) << c.name;
        QPointer<FunctionMenuPanel> panel = panels.panel();
        QTest::mouseMove(panel->windowHandle(), row(9));
        QPointer<SubMenuPanel> sub = panel->subPanel();
        ASSERT_FALSE(sub.isNull()) << c.name;

        HeldPress press(*sub, row(2));
        EXPECT_TRUE(sub->pressed()) << c.name;
        press.moveTo(panel->mapToGlobal(row(c.releaseRow)));
        // The function menu's rows follow the pointer; the sub-menu that has the press stays
        // until the release.
        EXPECT_EQ(panel->menuHover(), c.releaseRow) << c.name;
        ASSERT_FALSE(sub.isNull()) << c.name;
        EXPECT_EQ(panel->subPanel(), sub.data()) << c.name;
        EXPECT_TRUE(sub->isVisible()) << c.name;
        press.releaseAt(panel->mapToGlobal(row(c.releaseRow)));

        EXPECT_EQ(profile.buttonFunction[3].load(), c.functionOf4) << c.name;
        if (c.subCategory == 0) {
            EXPECT_EQ(panels.panel(), nullptr) << c.name;
            continue;
        }
        // A release on a category row keeps the same menu panel. Only the sub-menu may be
        // replaced, by the one for the row under the pointer.
        ASSERT_EQ(panels.panel(), panel.data()) << c.name;
        ASSERT_NE(panel->subPanel(), nullptr) << c.name;
        EXPECT_EQ(panel->subPanel()->category(), c.subCategory) << c.name;
        EXPECT_TRUE(panel->subPanel()->isVisible()) << c.name;
        // The release must clear the pressed state on both panels, the one that got the press and
        // the one under the pointer.
        EXPECT_FALSE(panel->pressed()) << c.name;
        EXPECT_FALSE(panel->subPanel()->pressed()) << c.name;
        // The panels go on working: a click on the sub-menu's first row chooses it.
        SubMenuPanel* now = panel->subPanel();
        QTest::mouseClick(now->windowHandle(), Qt::LeftButton, Qt::NoModifier, row(1));
        // The code shows which sub-menu took the click: category 8 starts at 21 and the macros at
        // 41.
        EXPECT_EQ(profile.buttonFunction[3].load(), c.subCategory == 8 ? 21 : 41) << c.name;
        EXPECT_EQ(panels.panel(), nullptr) << c.name;
    }
}

TEST_F(Panels, APressFromTheFieldReleasedOnAPanelEndsThereAndTellsTheWindow) {
    int ownerReleases = 0;
    class Releases final : public QObject {
    public:
        explicit Releases(int& n) : n_(n) {}
        // Counts releases and returns false, so it never holds an event back from the window.
        bool eventFilter(QObject*, QEvent* e) override {
            n_ += e->type() == QEvent::MouseButtonRelease ? 1 : 0;
            return false;
        }

    private:
        int& n_;
    };
    // Installed before the panels' own filter, so it sees what that lets through to the window.
    Releases counter(ownerReleases);
    owner.installEventFilter(&counter);
    FunctionPanels panels(&owner, sources());
    std::vector<std::pair<QPoint, bool>> taken;
    QObject::connect(&panels, &FunctionPanels::releaseTaken,
                     [&](QPoint global, bool open) { taken.emplace_back(global, open); });

    // Released on a category row: nothing chosen, the panels stay.
    HeldPress field(owner, QPoint(30, 30));
    ASSERT_TRUE(panels.open(4, owner.mapToGlobal(QPoint(20, 40)), false));
    FunctionMenuPanel* panel = panels.panel();
    field.moveTo(panel->mapToGlobal(row(8)));
    field.releaseAt(panel->mapToGlobal(row(8)));
    ASSERT_EQ(taken.size(), 1U);
    // The signal gives the global point of the release and whether the panels are still open. Row
    // 8 is a category, so they are.
    EXPECT_EQ(taken[0], std::make_pair(panel->mapToGlobal(row(8)), true));
    // The release used by a panel is kept from the window, which learns of it only through the
    // signal.
    EXPECT_EQ(ownerReleases, 0);
    EXPECT_EQ(panels.panel(), panel);

    // Released on a function row: chosen, the panels closed.
    HeldPress again(owner, QPoint(30, 30));
    ASSERT_TRUE(panels.open(4, owner.mapToGlobal(QPoint(20, 40)), false));
    panel = panels.panel();
    // Row 6 is the last function row, and its code is 6.
    again.moveTo(panel->mapToGlobal(row(6)));
    again.releaseAt(panel->mapToGlobal(row(6)));
    ASSERT_EQ(taken.size(), 2U);
    EXPECT_EQ(taken[1].second, false);
    EXPECT_EQ(profile.buttonFunction[3].load(), 6);
    EXPECT_EQ(ownerReleases, 0);

    // Released off the panels: the window's own release.
    HeldPress off(owner, QPoint(30, 30));
    ASSERT_TRUE(panels.open(4, owner.mapToGlobal(QPoint(20, 40)), false));
    // The point is (350, 120) on the screen, while the panel covers x 120 to 239 from y 140 down.
    // The release therefore passes through to the window and no signal is sent.
    off.releaseAt(owner.mapToGlobal(QPoint(250, 20)));
    EXPECT_EQ(taken.size(), 2U);
    EXPECT_EQ(ownerReleases, 1);
    owner.removeEventFilter(&counter);
}

TEST_F(Panels, MissingImagesGiveAPlainPanelWithReadableLabels) {
    SyntheticSkin empty;
    // The folder has no images, so the panel has to find its own size. The positions below come
    // from its geometry and not from kW and kH.
    SkinImageCache none(empty.folder());
    PanelSources src{skin, none, profile, macros};
    FunctionMenuPanel panel(src, 5, &owner);
    const PanelGeometry g = panel.panelGeometry();
    // A row height of 0 would make the row positions below meaningless, so the test stops here.
    ASSERT_GT(g.rowHeight, 0);
    EXPECT_EQ(panel.size(), QSize(g.width, 10 * g.rowHeight + 1));
    panel.show();
    sendMouse(panel, QEvent::MouseMove, QPoint(g.width / 2, g.rowHeight / 2));
    const QImage f = look(panel);
    const QFontMetrics fm(skinFont());
    for (int r = 1; r <= 10; ++r) {
        const QString s = QStringLiteral("F%1").arg(r);
        const auto ink = shifted(inkOf(s), (g.width - fm.horizontalAdvance(s)) / 2,
                                 g.rowHeight * (r - 1) + (g.rowHeight - fm.height()) / 2);
        EXPECT_EQ(pixelsOf(f, r == 1 ? kRed : kWhite,
                           QRect(0, g.rowHeight * (r - 1), g.width, g.rowHeight)),
                  ink)
            << r;
    }
    // The pointed row stands out from the others.
    EXPECT_NE(f.pixel(1, 1), f.pixel(1, g.rowHeight + 1));
    // Two pixels below the top of row 9, the macro category, which must also open a visible
    // sub-menu without images.
    sendMouse(panel, QEvent::MouseMove, QPoint(5, g.rowHeight * 8 + 2));
    ASSERT_NE(panel.subPanel(), nullptr);
    EXPECT_GT(panel.subPanel()->height(), 0);
    EXPECT_FALSE(look(*panel.subPanel()).isNull());
}

// ---- The warning dialog

class Warning : public Panels {
protected:
    void SetUp() override {
        Panels::SetUp();
        const std::string f = synth.folder();
        // A dark ellipse on white, with a light grey (cut) and a light cyan with red at 100
        // (kept) inside it.
        mask = QImage(120, 90, QImage::Format_RGB32);
        mask.fill(Qt::white);
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QRect(0, 0, 120, 90));
        // The painter must be finished before the image is changed by setPixel and saved.
        p.end();
        // Both pixels lie well inside the dark ellipse, one on each side of the limit: 101 in all
        // three channels is cut, while a single channel at 100 is enough to keep a pixel.
        mask.setPixel(60, 20, qRgb(101, 101, 101));
        mask.setPixel(61, 20, qRgb(100, 255, 255));
        // The mask is saved without loss, because JPEG compression could shift the values 100 and
        // 101 across the limit.
        mask.save(QString::fromStdString(f + "/warning_mask.bmp"), "BMP");
        writeImage(f, "warning_normal.jpg", encodedImage(120, 90, kNormal));
        writeImage(f, "warning_over.jpg", encodedImage(120, 90, kOver));
        // The first two areas are the buttons and answer 1 and 2. The third is the message and is
        // not a button.
        skin.warningAreas[0] = SkinArea{20, 55, 35, 20, "OK"};
        skin.warningAreas[1] = SkinArea{65, 55, 35, 20, "NO"};
        skin.warningAreas[2] = SkinArea{15, 25, 90, 25, "msg"};
    }
    QImage mask;
};

TEST_F(Warning, ItTakesTheShapeOfItsMask) {
    WarningDialog d(skin, images, &owner);
    EXPECT_EQ(d.size(), QSize(120, 90));
    // The expected shape is built pixel by pixel from the rule itself: a pixel is cut only when
    // red, green and blue are all above 100.
    QRegion want;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb px = mask.pixel(x, y);
            if (!(qRed(px) > 100 && qGreen(px) > 100 && qBlue(px) > 100)) {
                want += QRect(x, y, 1, 1);
            }
        }
    }
    EXPECT_EQ(d.mask(), want);
    EXPECT_FALSE(d.mask().contains(QPoint(60, 20)));
    EXPECT_TRUE(d.mask().contains(QPoint(61, 20)));
    EXPECT_TRUE(d.mask().contains(QPoint(60, 45)));
    EXPECT_FALSE(d.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(d.isModal());
}

TEST_F(Warning, ButtonsHighlightUnderThePointerAndAnswer) {
    struct Case {
        QPoint at;
        int hover;
    };
    // The points lie on the first button, on the second, on the message and in a corner that the
    // mask cuts away.
    for (const Case c :
         {Case{{30, 60}, 1}, Case{{80, 60}, 2}, Case{{50, 30}, kNoRow}, Case{{2, 2}, kNoRow}}) {
        // A release on a button ends the dialog, so each case needs a new one.
        WarningDialog d(skin, images, &owner);
        d.show();
        sendMouse(d, QEvent::MouseMove, c.at);
        EXPECT_EQ(d.warningHover(), c.hover);
        // The picture has to be taken before the release, which may close the dialog.
        const QImage f = look(d);
        if (c.hover != kNoRow) {
            // Answers count from 1 and the areas from 0.
            const auto& a = skin.warningAreas[static_cast<std::size_t>(c.hover - 1)];
            EXPECT_EQ(areaShows(f, a, kOver), std::nullopt);
        } else {
            for (const auto& a : skin.warningAreas) {
                EXPECT_EQ(areaShows(f, a, kNormal), std::nullopt);
            }
        }
        sendMouse(d, QEvent::MouseButtonRelease, c.at);
        // A button ends the dialog with its number; the message and elsewhere do nothing.
        EXPECT_EQ(d.isVisible(), c.hover == kNoRow);
        // A result of 0 means the dialog has not been answered, so 0 must not be used as the
        // number of a button.
        EXPECT_EQ(d.result(), c.hover == kNoRow ? 0 : c.hover);
    }
}

TEST_F(Warning, EscapeCancelsAndEnterDoesNothing) {
    WarningDialog d(skin, images, &owner);
    d.show();
    // A QDialog normally lets these keys press its default button. Here they must not answer, so
    // the warning cannot be accepted by a stray Enter.
    sendKey(d, Qt::Key_Return);
    sendKey(d, Qt::Key_Enter);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.result(), 0);
    sendKey(d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // Escape has to give the cancel answer itself: QDialog's own reject would leave 0, which here
    // means no answer yet.
    EXPECT_EQ(d.result(), kWarningCancel);
}

TEST_F(Warning, WithoutItsImagesItIsAPlainWholeDialog) {
    SyntheticSkin empty;
    SkinImageCache none(empty.folder());
    WarningDialog d(skin, none, &owner);
    // With no image to give a size, the dialog must be large enough to hold its buttons: the
    // second one ends at x 65 + 35 = 100 and y 55 + 20 = 75.
    ASSERT_GE(d.width(), 100); // the areas reach x = 100
    ASSERT_GE(d.height(), 75); // and y = 75
    // A widget without a mask reports an empty region, so this expects a mask that is set and
    // covers the whole dialog.
    EXPECT_EQ(d.mask(), QRegion(d.rect()));
    d.show();
    const QImage f = look(d);
    // Even with no background image something red must be drawn, so the dialog does not come up
    // blank.
    EXPECT_FALSE(pixelsOf(f, kRed, f.rect()).empty());
}

} // namespace
} // namespace rivelo::test
