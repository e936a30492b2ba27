#pragma once
// The simulated mouse's own window (rivelo --simulated-mouse): the reports the mouse last
// received, its DPI level and stop, its lighting mode and what it is waiting for, and buttons 1..7
// that go down on a press and up on the release, as a hand on the real mouse does.
//
// The mouse changes on any thread (the sender's, the FIFO's, the UI's). It only tells the window
// that something changed; the window then reads the mouse on the UI thread, through one queued
// call at a time however many changes come in between.
#include "base/text_language.h"
#include "device/simulated_mouse.h"
#include "settings/profile_settings.h"
#include "skin/skin_set.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace rivelo {

class VirtualMouseButton;

// Its title, in the window's language (uiText): "Rivelo virtual mouse" in the English face.
inline constexpr const char* kVirtualMouseTitle = "模拟鼠标";
// The main window's menu item that shows it.
inline constexpr const char* kVirtualMouseMenuItem = "模拟鼠标窗口";
// Received reports the window lists, newest last.
inline constexpr std::size_t kVirtualMouseReportLines = 12;
// The fewest it lists where the screen has no room for all of them.
inline constexpr std::size_t kVirtualMouseFewestReportLines = 3;
// The gap between the simulated mouse's window and the main window.
inline constexpr int kVirtualMouseGap = 12;

// The names of lighting modes 0..3 (the skin's; empty: the number alone).
using LightingNames = std::array<std::string, 4>;
// The skin's names: the texts of its lighting mode areas.
LightingNames lightingNamesOf(const SkinSet& skin);

// The window's own texts in one language.
struct VirtualMouseTexts {
    const char* unplugged;
    const char* exited;     // the program said it ended
    const char* confirming; // waiting for a press to confirm
    const char* reporting;  // reporting presses to the program
    const char* configured;
    const char* unconfigured;
    const char* buttonDown; // after the status: the button held, %d its number
    const char* dpi;        // %d level, %d stop, %d DPI
    const char* lighting;   // %d mode
    const char* received;   // %d reports received in all
    const char* receivedOne;
    const char* mouseCaption;
    const char* dpiCaption;
    const char* lightingCaption;
    const char* reportsCaption;
    const char* lastReports; // the caption of the list of reports
    const char* buttons;     // the caption of the buttons
    const char* buttonTip;   // a button's tooltip, %1 its number
};
const VirtualMouseTexts& virtualMouseTexts(TextLanguage language = windowLanguage());

// What the window shows, from one reading of the mouse.
struct VirtualMouseView {
    std::string status;               // plugged or not, what it waits for, the button held
    std::string dpi;                  // "level 2 · stop 1 · 1200 DPI"
    std::string lighting;             // "mode 1 · <name>"
    std::string received;             // how many reports it received in all
    std::vector<std::string> reports; // "#n  07 10 01 01 ...", the last ones, newest last
    int heldButton = 0;               // program button held down, 0 none
};

VirtualMouseView describeVirtualMouse(const SimulatedMouse::State& state,
                                      const std::vector<SimulatedMouse::LoggedReport>& log,
                                      const LightingNames& lightingNames = {},
                                      TextLanguage language = windowLanguage());

// Where the simulated mouse's window and the main window stand on a screen so that neither covers
// the other and the main window is whole on the screen.
struct VirtualMousePlacement {
    QPoint main;           // the main window's top-left corner
    QRect own;             // the simulated mouse's window, its size one of those offered
    bool overlaps = false; // no room anywhere: it stands below the main window in the stacking
    bool operator==(const VirtualMousePlacement&) const = default;
};

// The main window (its frame) is first moved whole onto the screen. The simulated mouse's window,
// at its full size and else at its smallest, goes beside it, right of it or else left of it and
// top-aligned with it; where neither side has room but the screen is wide enough for both, the
// two are centred across the screen, the simulated mouse's window right of the main window (left
// of it where the main window stood in the screen's right half). Where the width does not allow
// that, the same below or above it. Where nothing fits, the main window goes to the screen's
// top-left corner and the smallest window to its bottom-right corner, overlapping.
VirtualMousePlacement placeBeside(const QRect& mainFrame, const QSize& own, const QSize& smallest,
                                  const QRect& screen);

class VirtualMouseWindow final : public QWidget {
    Q_OBJECT
public:
    // The mouse outlives the window.
    explicit VirtualMouseWindow(SimulatedMouse& mouse, QWidget* parent = nullptr);
    ~VirtualMouseWindow() override;
    VirtualMouseWindow(const VirtualMouseWindow&) = delete;
    VirtualMouseWindow& operator=(const VirtualMouseWindow&) = delete;

    void setLightingNames(const LightingNames& names);
    // Shows the window beside main on main's screen, moving main where there is no room
    // otherwise (placeBeside), and shrinking the list of reports where even that is not enough.
    // From then on it follows main: when main moves over it (the window manager placing main late,
    // the user dragging it), it goes beside main again where the screen has room for that.
    void showBeside(QWidget& main);
    // Its size listing all kVirtualMouseReportLines reports, and listing the fewest.
    QSize fullSize() const { return fullSize_; }
    QSize smallestSize() const { return smallestSize_; }
    // How many reports it lists now.
    int reportLines() const { return reportLines_; }

    // What the window shows now.
    const VirtualMouseView& view() const { return view_; }
    // Button n (1..7) of the window; nullptr for other numbers.
    QPushButton* button(int n) const;

protected:
    // A change of language retitles the window and says everything in the new language.
    void changeEvent(QEvent* event) override;
    // main's moves (showBeside).
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The title of the window and of its heading, the captions and the buttons' tooltips, in the
    // window's language.
    void retitle();
    // Beside main again when main stands over it, moving only this window.
    void stayBeside();
    // From any thread: a refresh is queued unless one already is.
    void mouseChanged();
    // On the UI thread: reads the mouse and shows it.
    void refresh();
    // Lists that many reports at most and takes the size that needs; returns that size.
    QSize setReportLines(int lines);

    SimulatedMouse& mouse_;
    QPointer<QWidget> main_;
    LightingNames lightingNames_;
    VirtualMouseView view_;
    std::atomic<bool> refreshQueued_{false};
    int reportLines_ = static_cast<int>(kVirtualMouseReportLines);
    QSize fullSize_;
    QSize smallestSize_;

    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* dpi_ = nullptr;
    QLabel* lighting_ = nullptr;
    QLabel* received_ = nullptr;
    std::array<QLabel*, 6> captions_{}; // Mouse, DPI, Lighting, Reports, the list, the buttons
    QLabel* reports_ = nullptr;
    std::array<VirtualMouseButton*, kButtonCount> buttons_{};
};

// Opens the simulated mouse's window beside main into window: after main has painted its first
// frame, so that it never delays the main window, or at once when main is not shown. window, mouse
// and main outlive every call that is still to come.
void openVirtualMouseWindow(std::unique_ptr<VirtualMouseWindow>& window, SimulatedMouse& mouse,
                            QWidget& main, const LightingNames& names);
// Shows the simulated mouse's window again (made and placed beside main the first time), raised
// and active: the window menu's item.
void showVirtualMouseWindow(std::unique_ptr<VirtualMouseWindow>& window, SimulatedMouse& mouse,
                            QWidget& main, const LightingNames& names);
// Whether the program opens the simulated mouse's window by itself: not where the compositor
// places windows (Wayland), which may put it over the main window; there the window menu opens it.
bool virtualMouseWindowOpensItself();

} // namespace rivelo
