// The simulated mouse's window: what it says about the mouse, where it goes beside the main
// window, its buttons going down and up on the mouse, and changes made on other threads reaching
// it.
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "wait_until.h"
#include "window/placed_window.h"
#include "window/virtual_mouse_window.h"

#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace rivelo::test {
namespace {

// The lighting mode is the index into this list: mode 0 reads "slow" and mode 3 "off". The names
// are shown exactly as given, so they stay English in a Chinese view.
const LightingNames kNames{"slow", "fast", "steady", "off"};

SimulatedMouse::LoggedReport logged(std::vector<std::uint8_t> bytes) {
    return {Clock::TimePoint{}, std::move(bytes)};
}

// One stored button code is enough to move the status on from "not configured yet", which is what
// a default state gives.
SimulatedMouse::State configured(int code) {
    SimulatedMouse::State s;
    s.buttonCode[1] = code;
    return s;
}

TEST(VirtualMouseView, SaysWhatTheMouseIsDoing) {
    struct Case {
        const char* name;
        SimulatedMouse::State state;
        std::string status;
    };
    SimulatedMouse::State unplugged;
    unplugged.plugged = false;
    // Carries the host-handled code as well, so the case also proves the order of precedence: the
    // exit report wins over "reporting presses to the program". The waiting state below does the
    // same for the confirmation.
    SimulatedMouse::State exited = configured(kHostHandled);
    exited.hostExit = true;
    SimulatedMouse::State waiting = configured(kHostHandled);
    waiting.awaitingConfirmation = true;
    // A held button is appended to the status and doesn't replace it, so this state expects
    // "configured" followed by the button's number.
    SimulatedMouse::State held = configured(1);
    held.pressedButton = 3;
    const Case cases[] = {
        {"fresh", SimulatedMouse::State{}, "not configured yet"},
        {"unplugged", unplugged, "unplugged"},
        {"exit report", exited, "told that the program ended"},
        {"confirmation armed", waiting, "waiting for a press to confirm"},
        {"host-handled", configured(kHostHandled), "reporting presses to the program"},
        {"own functions", configured(1), "configured"},
        {"button held", held, "configured · button 3 down"},
    };
    for (const auto& c : cases) {
        const VirtualMouseView v = describeVirtualMouse(c.state, {}, {}, TextLanguage::English);
        EXPECT_EQ(v.status, c.status) << c.name;
        EXPECT_EQ(v.heldButton, c.state.pressedButton) << c.name;
    }
}

TEST(VirtualMouseView, SpeaksTheWindowsLanguage) {
    SimulatedMouse::State s = configured(kHostHandled);
    s.awaitingConfirmation = true;
    s.pressedButton = 5;
    // Levels count from 0 in the state and from 1 in the text, so 1 is shown as level 2. The stop
    // and the lighting mode are shown as they are stored.
    s.dpiLevel = 1;
    s.dpiStop = 4;
    s.ledMode = 3;
    s.reportsReceived = 9;
    const VirtualMouseView zh = describeVirtualMouse(s, {}, kNames, TextLanguage::Chinese);
    EXPECT_EQ(zh.status, "等待按键确认 · 按键5按下");
    EXPECT_EQ(zh.dpi, "档位 2 · 刻度 4 · 2400 DPI");
    EXPECT_EQ(zh.lighting, "模式 3 · off");
    EXPECT_EQ(zh.received, "已收到 9 条报告");
    const VirtualMouseView en = describeVirtualMouse(s, {}, kNames, TextLanguage::English);
    EXPECT_EQ(en.status, "waiting for a press to confirm · button 5 down");
    EXPECT_EQ(en.received, "9 reports received");
}

TEST(VirtualMouseView, ShowsDpiLevelStopAndLighting) {
    struct Case {
        int level, stop, mode;
        const char* dpi;
        const char* lighting;
    };
    // The DPI follows the stop and not the level: stop 0 gives 3200, stop 2 gives 1600 and stop 4
    // gives 2400, whichever level is paired with it.
    const Case cases[] = {
        {0, 0, 0, "level 1 · stop 0 · 3200 DPI", "mode 0 · slow"},
        {3, 2, 1, "level 4 · stop 2 · 1600 DPI", "mode 1 · fast"},
        {1, 4, 3, "level 2 · stop 4 · 2400 DPI", "mode 3 · off"},
        // A foreign report: the raw values, a stop without its own DPI, a mode without a name.
        {9, 7, 12, "level 10 · stop 7 · 1200 DPI", "mode 12"},
    };
    for (const auto& c : cases) {
        SimulatedMouse::State s;
        s.dpiLevel = c.level;
        s.dpiStop = c.stop;
        s.ledMode = c.mode;
        const VirtualMouseView v = describeVirtualMouse(s, {}, kNames, TextLanguage::English);
        EXPECT_EQ(v.dpi, c.dpi);
        EXPECT_EQ(v.lighting, c.lighting);
    }
    SimulatedMouse::State s;
    // Mode 2 has a name in kNames, but this call passes no names, so the text must fall back to
    // the bare number.
    s.ledMode = 2;
    EXPECT_EQ(describeVirtualMouse(s, {}, {}, TextLanguage::English).lighting, "mode 2")
        << "no names from the skin";
}

TEST(VirtualMouseView, ListsTheLastReportsNewestLast) {
    std::vector<SimulatedMouse::LoggedReport> log;
    // The third byte holds the report's own number, so an expected line shows both which report
    // was picked and how it was numbered: the 15th carries 0F.
    for (std::uint8_t i = 1; i <= 15; ++i) {
        log.push_back(logged({0x07, 0x10, i, 0xAB, 0x00}));
    }
    SimulatedMouse::State s;
    s.reportsReceived = 15;
    const VirtualMouseView v = describeVirtualMouse(s, log, {}, TextLanguage::English);
    // Of 15 reports the list keeps the newest 12, so it starts at 15 - 12 + 1 = 4. Numbers are
    // padded to the widest one shown, which is why "#4" is followed by three spaces and "#15" by
    // two.
    ASSERT_EQ(v.reports.size(), kVirtualMouseReportLines);
    EXPECT_EQ(v.reports.front(), "#4   07 10 04 AB 00");
    EXPECT_EQ(v.reports.back(), "#15  07 10 0F AB 00");
    EXPECT_EQ(v.received, "15 reports received");

    // Keeps the two oldest entries while the count says 1, so the log is longer than the count.
    // The numbering must still start at #1 and not fall to 0. A count of 1 also checks the
    // singular "report".
    log.resize(2);
    s.reportsReceived = 1;
    const VirtualMouseView few = describeVirtualMouse(s, log, {}, TextLanguage::English);
    EXPECT_EQ(few.reports, (std::vector<std::string>{"#1  07 10 01 AB 00", "#2  07 10 02 AB 00"}));
    EXPECT_EQ(few.received, "1 report received");
    EXPECT_TRUE(describeVirtualMouse(s, {}).reports.empty());
}

TEST(VirtualMouseWindowPlace, NeverCoversTheMainWindowWhereTheScreenHasRoom) {
    const QSize main(800, 540);
    const QSize own(387, 400);
    const QSize smallest(387, 250);
    // The main window first shown in the middle of the screen, as the program shows it.
    auto centred = [&](const QRect& screen) {
        // QRect::center() rounds down: a screen 1920 wide from 0 has its centre at 959, and 959 -
        // 400 + 1 gives 560, which is exactly (1920 - 800) / 2. Without the + 1 the expected
        // positions would be one pixel off.
        return QRect(screen.center().x() - main.width() / 2 + 1,
                     screen.center().y() - main.height() / 2 + 1, main.width(), main.height());
    };
    struct Case {
        const char* name;
        QRect screen;
        QRect mainFrame;
        VirtualMousePlacement expected;
    };
    const QRect wide(0, 0, 1920, 1080);
    // Side by side the two need 800 + 12 + 387 = 1199 pixels. A centred main window leaves only
    // 240 on each side here, so it has to move: the spare 81 pixels are halved, giving 40 for the
    // main window and 40 + 812 = 852 for the other.
    const QRect laptop(0, 0, 1280, 800);
    const QRect hd(0, 0, 1366, 768);
    // Narrower than the 1199 needed side by side, but high enough for the full size below: 430 +
    // 540 + 12 = 982, and 982 + 400 still ends within 1400.
    const QRect portrait(0, 0, 1000, 1400);
    // One above the other takes 540 + 12 + 400 = 952 at full size, which is too much, but 802 at
    // the smallest. The spare 18 pixels are halved, so the main window starts at 9 and the other
    // at 561.
    const QRect shallow(0, 0, 1000, 820);
    // Too small both ways, even for the smallest size (1199 across, 802 down). The windows go to
    // opposite corners, the second at 1024 - 387 = 637 and 600 - 250 = 350, and the result is
    // flagged as overlapping.
    const QRect tiny(0, 0, 1024, 600);
    // Starts at x = 1920, so a placement that measured from 0 instead of from the screen's own
    // left edge would fail.
    const QRect second(1920, 0, 1280, 800);
    const Case cases[] = {
        {"room on the right", wide, centred(wide), {{560, 270}, {{1372, 270}, own}}},
        {"room on the left only",
         wide,
         QRect(QPoint(1100, 100), main),
         {{1100, 100}, {{701, 100}, own}}},
        {"1280 x 800: both centred across",
         laptop,
         centred(laptop),
         {{40, 130}, {{852, 130}, own}}},
        {"1366 x 768: both centred across", hd, centred(hd), {{83, 114}, {{895, 114}, own}}},
        {"in the right half: the other way round",
         laptop,
         QRect(QPoint(350, 130), main),
         {{439, 130}, {{40, 130}, own}}},
        {"on a second screen", second, centred(second), {{1960, 130}, {{2772, 130}, own}}},
        {"too narrow: below", portrait, centred(portrait), {{100, 430}, {{100, 982}, own}}},
        {"too low for the full size: the smallest, both centred down the screen",
         shallow,
         centred(shallow),
         {{100, 9}, {{100, 561}, smallest}}},
        {"the main window partly off the screen comes back whole",
         wide,
         QRect(QPoint(-100, 700), main),
         {{0, 540}, {{812, 540}, own}}},
        {"no room anywhere: corners, overlapping",
         tiny,
         centred(tiny),
         {{0, 0}, {{637, 350}, smallest}, true}},
    };
    for (const auto& c : cases) {
        const VirtualMousePlacement at = placeBeside(c.mainFrame, own, smallest, c.screen);
        EXPECT_EQ(at, c.expected) << c.name << ": main " << at.main.x() << "," << at.main.y()
                                  << " own " << at.own.x() << "," << at.own.y() << " "
                                  << at.own.width() << "x" << at.own.height();
        // These checks don't rely on the expected positions: in each case both windows must lie
        // wholly on the screen, and the overlap flag must agree with the real rectangles.
        const QRect placedMain(at.main, main);
        EXPECT_TRUE(c.screen.contains(placedMain)) << c.name;
        EXPECT_TRUE(c.screen.contains(at.own)) << c.name;
        EXPECT_EQ(placedMain.intersects(at.own), at.overlaps) << c.name;
    }
}

TEST(VirtualMouseWindowPlace, ListsFewerReportsOnlyWhereItMustBeSmaller) {
    SimulatedMouse mouse;
    VirtualMouseWindow w(mouse);
    EXPECT_EQ(w.size(), w.fullSize());
    EXPECT_EQ(w.reportLines(), static_cast<int>(kVirtualMouseReportLines));
    EXPECT_EQ(w.smallestSize().width(), w.fullSize().width());
    EXPECT_LT(w.smallestSize().height(), w.fullSize().height());
    // A main window as wide as the screen that leaves room below it for the smallest size only.
    QWidget main;
    const QRect screen = main.screen()->availableGeometry();
    // 20 pixels more than the smallest size needs. The main window's height below is worked out so
    // that main window, gap and this room add up to exactly the screen's height.
    const int room = w.smallestSize().height() + 20;
    // The extra 100 keeps the main window at least 100 pixels high once the gap and the room are
    // taken off.
    if (screen.height() < room + kVirtualMouseGap + 100) {
        GTEST_SKIP() << "the offscreen screen is too small";
    }
    main.move(screen.topLeft());
    main.setFixedSize(screen.width(), screen.height() - kVirtualMouseGap - room);
    main.show();
    w.showBeside(main);
    EXPECT_EQ(w.size(), w.smallestSize());
    EXPECT_EQ(w.reportLines(), static_cast<int>(kVirtualMouseFewestReportLines));
    EXPECT_FALSE(QRect(main.pos(), main.size()).intersects(w.geometry()));
    // Where there is room again it lists them all.
    w.hide();
    // The same window object is used again, so the shortened list and the smaller size from the
    // first showing must both be undone. A narrow main window leaves room beside it for the full
    // size.
    main.setFixedSize(200, 200);
    w.showBeside(main);
    EXPECT_EQ(w.size(), w.fullSize());
    EXPECT_EQ(w.reportLines(), static_cast<int>(kVirtualMouseReportLines));
}

TEST(VirtualMouseWindowPlace, GoesBesideTheMainWindowAgainWhenItMovesOverIt) {
    SimulatedMouse mouse;
    VirtualMouseWindow w(mouse);
    QWidget main;
    const QRect screen = main.screen()->availableGeometry();
    main.setFixedSize(150, 100);
    // The main window is later moved to where this window stood, one main width and one gap from
    // the left. Going to its right again then takes another main width and gap, plus this window's
    // own width.
    if (screen.width() < 2 * (main.width() + kVirtualMouseGap) + w.width()) {
        GTEST_SKIP() << "the offscreen screen is too small";
    }
    main.move(screen.topLeft());
    main.show();
    w.showBeside(main);
    // Polled through waitUntil and not checked once, because window positions and the reaction to
    // a move arrive through the event loop.
    const auto apart = [&] {
        return !placedFrameGeometry(main).intersects(placedFrameGeometry(w));
    };
    ASSERT_TRUE(waitUntil(apart));

    // The main window put over it (by the window manager, or dragged there): it goes beside it.
    const QPoint over = w.frameGeometry().topLeft();
    main.move(over);
    EXPECT_TRUE(waitUntil(apart));
    // The main window stays where it was put.
    EXPECT_EQ(main.frameGeometry().topLeft(), over);
}

// A SetDpi report written from a thread of its own, as the sender writes it.
void writeFromAnotherThread(SimulatedMouse& mouse, const CommandReport& report) {
    // The link is opened and used wholly on the new thread, and join() returns only after the
    // write is done, which also keeps the captured reference valid. A failed ASSERT here ends only
    // the lambda, so the caller goes on and fails at its own wait.
    std::thread([&mouse, report] {
        DeviceLink link(mouse);
        ASSERT_TRUE(link.open());
        ASSERT_TRUE(link.writeFeature(std::vector<std::uint8_t>(report.begin(), report.end())));
    }).join();
}

TEST(VirtualMouseWindow, ReportsFromOtherThreadsReachTheWindow) {
    SimulatedMouse mouse;
    VirtualMouseWindow w(mouse);
    w.setLightingNames(kNames);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(kVirtualMouseTitle));
    EXPECT_TRUE(w.view().reports.empty());

    // The arguments are level, stop and lighting mode: 2, 3, 1 must come out as level 3, stop 3
    // with 2000 DPI, and mode 1 "fast".
    writeFromAnotherThread(mouse, encodeDpi(2, 3, 1));
    ASSERT_TRUE(waitUntil([&] { return !w.view().reports.empty(); }));
    EXPECT_EQ(w.view().reports.back(), "#1  07 09 02 B1 00 00 00 00 00");
    EXPECT_EQ(w.view().dpi, "档位 3 · 刻度 3 · 2000 DPI");
    EXPECT_EQ(w.view().lighting, "模式 1 · fast");

    // Many changes at once: the window ends up showing the last.
    for (std::uint8_t level = 0; level < 4; ++level) {
        writeFromAnotherThread(mouse, encodeDpi(level, 4, 2));
    }
    ASSERT_TRUE(waitUntil([&] { return w.view().received == "已收到 5 条报告"; }));
    EXPECT_EQ(w.view().dpi, "档位 4 · 刻度 4 · 2400 DPI");
    EXPECT_EQ(w.view().reports.size(), 5u);
}

TEST(VirtualMouseWindow, ButtonsGoDownOnPressAndUpOnRelease) {
    SimulatedMouse mouse;
    VirtualMouseWindow w(mouse);
    w.show();
    // Buttons are numbered from 1 to kButtonCount; a number on either side of that range gives a
    // null pointer.
    EXPECT_EQ(w.button(0), nullptr);
    EXPECT_EQ(w.button(kButtonCount + 1), nullptr);
    for (int n = 1; n <= kButtonCount; ++n) {
        QPushButton* b = w.button(n);
        ASSERT_NE(b, nullptr);
        QTest::mousePress(b, Qt::LeftButton);
        // The mouse's state changes within the press itself, so it is read at once. The window's
        // view follows through the event loop and needs the wait below.
        EXPECT_EQ(mouse.state().pressedButton, n) << "button " << n;
        ASSERT_TRUE(waitUntil([&] { return w.view().heldButton == n; }));
        QTest::mouseRelease(b, Qt::LeftButton);
        EXPECT_EQ(mouse.state().pressedButton, 0) << "button " << n;
        ASSERT_TRUE(waitUntil([&] { return w.view().heldButton == 0; }));
    }
}

TEST(VirtualMouseWindow, APressOnTheMouseReachesTheProgramAsOnTheRealMouse) {
    // Button 7 host-handled: the first press is the confirmation, the next the button's press.
    SimulatedMouse mouse;
    DeviceLink link(mouse);
    ASSERT_TRUE(link.open());
    const auto r = encodeButton(7, 6).report;
    ASSERT_TRUE(r);
    ASSERT_TRUE(link.writeFeature(std::vector<std::uint8_t>(r->begin(), r->end())));
    VirtualMouseWindow w(mouse);
    // Read without a wait: the window was created after the report was written and must show the
    // mouse's present state from the start.
    EXPECT_EQ(w.view().status, "等待按键确认");

    auto click = [&] {
        QTest::mousePress(w.button(7), Qt::LeftButton);
        QTest::mouseRelease(w.button(7), Qt::LeftButton);
    };
    // Takes one input report off the link and gives its first two bytes as text, so the order of
    // the calls below is the order in which the mouse sent them.
    auto next = [&] {
        std::vector<std::uint8_t> buffer(link.inputLength());
        return link.readInput(buffer) ? toHex(buffer.data(), 2) : std::string("failed");
    };
    // The confirming click yields a single report, for its release adds none: the next read
    // already gives the second click's press. That click yields two, one for the press and one for
    // the release.
    click();
    EXPECT_EQ(next(), "06 00");
    click();
    EXPECT_EQ(next(), "05 F6");
    EXPECT_EQ(next(), "05 00");
    ASSERT_TRUE(waitUntil([&] { return w.view().status == "按键交给程序执行"; }));
}

// Counts paint events and draws nothing, so the test can tell that the main window was painted
// before the other one opened.
class CountedPaints final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(VirtualMouseWindow, OpensAfterTheMainWindowsFirstPaintOrAtOnceWhenItIsHidden) {
    SimulatedMouse mouse;
    {
        // Not shown, so no first paint will come; waiting for one would leave the mouse's window
        // unopened.
        QWidget hidden;
        std::unique_ptr<VirtualMouseWindow> w;
        openVirtualMouseWindow(w, mouse, hidden, kNames);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->view().lighting, "模式 0 · slow");
    }
    CountedPaints main;
    main.resize(300, 200);
    main.show();
    // Filled in later from the event loop, so the pointer must outlive the wait. Declared after
    // the main window, it is also destroyed before it.
    std::unique_ptr<VirtualMouseWindow> w;
    openVirtualMouseWindow(w, mouse, main, kNames);
    EXPECT_FALSE(w);
    ASSERT_TRUE(waitUntil([&] { return w != nullptr; }));
    EXPECT_GT(main.paints, 0);
    EXPECT_TRUE(w->isVisible());
    // Later paints open nothing more.
    VirtualMouseWindow* first = w.get();
    // repaint() paints at once, and processEvents() then runs whatever that paint may have queued.
    // A second opening would replace the window and change the pointer.
    main.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.get(), first);
}

} // namespace
} // namespace rivelo::test
