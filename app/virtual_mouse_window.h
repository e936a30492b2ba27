#pragma once
// The simulated mouse's own window (rivelo --simulated-mouse): the reports the mouse last
// received, its DPI level and stop, its lighting mode and what it is waiting for, and buttons 1..7
// that go down on a press and up on the release, as a hand on the real mouse does.
//
// The mouse changes on any thread (the sender's, the FIFO's, the UI's). It only tells the window
// that something changed; the window then reads the mouse on the UI thread, through one queued
// call at a time however many changes come in between.
#include "device/simulated_mouse.h"
#include "settings/profile_settings.h"
#include "skin/skin_set.h"

#include <QPoint>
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

inline constexpr const char* kVirtualMouseTitle = "Rivelo virtual mouse";
// Received reports the window lists, newest last.
inline constexpr std::size_t kVirtualMouseReportLines = 12;

// The names of lighting modes 0..3 (the skin's; empty: the number alone).
using LightingNames = std::array<std::string, 4>;
// The skin's names: the texts of its lighting mode areas.
LightingNames lightingNamesOf(const SkinSet& skin);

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
                                      const LightingNames& lightingNames = {});

// Top-left corner of a window of size own beside the main window's frame: right of it when it fits
// on the screen, else left of it, else against the screen's right edge; top-aligned with the main
// window and kept inside the screen.
QPoint placeBeside(const QRect& mainFrame, const QSize& own, const QRect& screen);

class VirtualMouseWindow final : public QWidget {
    Q_OBJECT
public:
    // The mouse outlives the window.
    explicit VirtualMouseWindow(SimulatedMouse& mouse, QWidget* parent = nullptr);
    ~VirtualMouseWindow() override;
    VirtualMouseWindow(const VirtualMouseWindow&) = delete;
    VirtualMouseWindow& operator=(const VirtualMouseWindow&) = delete;

    void setLightingNames(const LightingNames& names);
    // Shows the window beside main, on main's screen.
    void showBeside(const QWidget& main);

    // What the window shows now.
    const VirtualMouseView& view() const { return view_; }
    // Button n (1..7) of the window; nullptr for other numbers.
    QPushButton* button(int n) const;

private:
    // From any thread: a refresh is queued unless one already is.
    void mouseChanged();
    // On the UI thread: reads the mouse and shows it.
    void refresh();

    SimulatedMouse& mouse_;
    LightingNames lightingNames_;
    VirtualMouseView view_;
    std::atomic<bool> refreshQueued_{false};

    QLabel* status_ = nullptr;
    QLabel* dpi_ = nullptr;
    QLabel* lighting_ = nullptr;
    QLabel* received_ = nullptr;
    QLabel* reports_ = nullptr;
    std::array<QPushButton*, kButtonCount> buttons_{};
};

// Opens the simulated mouse's window beside main into window: after main has painted its first
// frame, so that it never delays the main window, or at once when main is not shown. window, mouse
// and main outlive every call that is still to come.
void openVirtualMouseWindow(std::unique_ptr<VirtualMouseWindow>& window, SimulatedMouse& mouse,
                            QWidget& main, const LightingNames& names);

} // namespace rivelo
