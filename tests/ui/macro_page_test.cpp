// The macro page of the program's window on the simulated mouse, offscreen: its controls, the
// recorder fed by a scripted keyboard, the step list's menu and delay editor, the repeat count,
// macro import and export with foreign files, the key filter and the save of unsaved macros.
#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "device/simulated_mouse.h"
#include "macro/step_text.h"
#include "settings/import_export.h"
#include "settings/macro_file.h"
#include "settings/profile_file.h"
#include "skin_fixture.h"
#include "window/main_window.h"
#include "window/menu_panels.h"
#include "window/window_key_capture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace rivelo::test {
namespace {

namespace fs = std::filesystem;

// A keyboard the test types on; it can also refuse to be taken.
class ScriptedKeys final : public KeyCapture {
public:
    // The sink is stored only on success, so active() stays false after a refusal. A refusal
    // writes through error, which must not be null then.
    bool start(Sink s, std::string* error) override {
        if (refuse) {
            *error = "busy";
            return false;
        }
        sink = std::move(s);
        return true;
    }
    // An empty sink is the whole stopped state: active() reads it, and type() fails on it.
    void stop() override { sink = nullptr; }
    bool active() const override { return static_cast<bool>(sink); }
    bool wholeDesktop() const override { return true; }
    // Calls the sink at once, on the test's own stack, so its effect can be checked on the next
    // line. The fatal assertion leaves only this method; the calling test goes on with the failure
    // recorded.
    void type(std::uint32_t message, std::uint8_t vk) {
        ASSERT_TRUE(sink);
        sink(message, vk);
    }
    Sink sink;
    bool refuse = false;
};

// Runs the whole window on a copy of the program in a temporary folder, with the macro page
// already open when a test body starts. Time moves only when a test sets clock.ms; message boxes
// are collected in boxes instead of being shown, and file choosers are answered from chooseAnswer.
class MacroPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        clock.ms = 1000;
        copyBuiltProgram(folder());
        ProgramPorts ports{mouse, input, shell, clock, &mouse, nullptr};
        // Set before the window is built, so that recording takes its keys from the script and not
        // from a real keyboard.
        ports.keys = &keys;
        dlg = std::make_unique<MainWindow>(paths(), ports, [this](QWidget*, const QString& text) {
            boxes.push_back(text.toStdString());
        });
        // Reads chooseAnswer at the moment of the call, so a test sets it just before the click.
        // Each request is noted with its kind and whether it was for saving; an empty answer
        // counts as cancelled.
        dlg->setFileChooser([this](QWidget*, FileKind kind, bool save, const QString&) {
            chosen.push_back({kind, save});
            return chooseAnswer;
        });
        ASSERT_TRUE(dlg->initialize());
        dlg->show();
        click(main_area::kAdvancedTab);
        ASSERT_TRUE(page().shown());
    }

    std::string folder() const { return dir.path().toStdString(); }
    Paths paths() const { return Paths::forFolder(folder()); }
    MacroPage& page() { return dlg->macroPage(); }
    MacroTable& macros() { return dlg->session().macros; }

    // Delivers the event to the window itself and returns once it is handled. Positions are window
    // coordinates, the same ones the skin areas use. held is the button state after the event,
    // which is why a release passes NoButton there.
    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), QPointF(dlg->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &e);
    }
    void clickAt(const SkinArea& a) {
        const QPoint at(a.x + a.width / 2, a.y + a.height / 2);
        // The move comes first so that the pointer is already over the area when the button goes
        // down.
        sendMouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        sendMouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    void click(int mainArea) { clickAt(dlg->skin().mainAreas[static_cast<std::size_t>(mainArea)]); }
    void clickMacroArea(int area) {
        clickAt(dlg->skin().advancedAreas[static_cast<std::size_t>(area)]);
    }
    // Reads the lines the list shows, not the stored steps. A step followed by another gives two
    // lines, key and pause, while the last step gives its key line alone: 4 steps make 7 lines.
    std::vector<std::string> stepLines() {
        std::vector<std::string> out;
        for (int i = 0; i < page().stepList()->count(); ++i) {
            out.push_back(page().stepList()->item(i)->text().toStdString());
        }
        return out;
    }
    // The right button released over a line of the step list, the menu answering with id.
    bool menuOn(int line, int id) {
        auto* list = page().stepList();
        // A line past the end is left unscrolled, since there is no item for it; this lets a test
        // aim below the last line.
        if (line < list->count()) {
            list->scrollToItem(list->item(line));
        }
        const QRect r = list->clientRectOnScreen();
        const QPoint p(r.left() + 5, r.top() + (line - list->topLine()) * list->lineHeight() + 2);
        // The function stands in for the popup and returns the chosen command at once, so no menu
        // waits for input. The result is false when no menu came up.
        return page().openStepMenu(p, [id](QMenu&, QPoint) { return id; });
    }
    // Whether the menu over a line offers "Change delay" (the menu closes with nothing chosen).
    bool delayItemEnabledOn(int line) {
        auto* list = page().stepList();
        const QRect r = list->clientRectOnScreen();
        const QPoint p(r.left() + 5, r.top() + (line - list->topLine()) * list->lineHeight() + 2);
        // Stays false also when no menu opens or it lacks the item, so a true result proves the
        // item was there and enabled.
        bool enabled = false;
        page().openStepMenu(p, [&](QMenu& menu, QPoint) {
            for (QAction* a : menu.actions()) {
                // The item is found by the command number in its data, which does not depend on
                // the language of its text.
                if (a->data().toInt() == kCmdModifyDelay) {
                    enabled = a->isEnabled();
                }
            }
            return 0;
        });
        return enabled;
    }
    static void key(QWidget* w, QEvent::Type type, int k) {
        QKeyEvent e(type, k, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // the window and everything else that may use its files.
    QTemporaryDir dir;
    SimulatedMouse mouse;
    NullInputSink input;
    NullHostShell shell;
    TimeOfDayClock clock;
    ScriptedKeys keys;
    std::vector<std::string> boxes;
    std::vector<std::pair<FileKind, bool>> chosen;
    QString chooseAnswer;
    // Declared last so that it is destroyed first, while the mouse, clock, keys and box list it
    // was given still exist.
    std::unique_ptr<MainWindow> dlg;
};

TEST_F(MacroPageTest, ControlsComeAndGoWithThePage) {
    const auto& skin = dlg->skin();
    auto rect = [](const SkinRect& r) {
        // The skin's right and bottom are edges, not sizes: left 10 and right 110 give a width of
        // 100.
        return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    };
    EXPECT_EQ(page().repeatBox()->geometry(), rect(skin.repeatCountRect));
    EXPECT_EQ(page().nameBox()->geometry(), rect(skin.macroNameRect));
    EXPECT_EQ(page().macroList()->geometry(), rect(skin.macroListRect));
    EXPECT_EQ(page().stepList()->geometry(), rect(skin.stepListRect));
    // The macro list holds every macro, the last one loaded selected and shown.
    const int n = macros().count();
    ASSERT_GT(n, 0);
    EXPECT_EQ(page().macroList()->count(), n);
    EXPECT_EQ(page().macroList()->currentRow(), n - 1);
    EXPECT_EQ(page().nameBox()->text().toStdU16String(), macros().record(n - 1).name());
    EXPECT_EQ(static_cast<int>(stepLines().size()),
              static_cast<int>(stepListText(macros().record(n - 1)).lines.size()));
    // Screen readers read each control by name: the lists by their titles on the page.
    EXPECT_EQ(page().macroList()->accessibleName(), QStringLiteral("宏列表"));
    EXPECT_EQ(page().stepList()->accessibleName(), QStringLiteral("宏步骤"));
    EXPECT_EQ(page().nameBox()->accessibleName(), QStringLiteral("宏名称"));
    EXPECT_EQ(page().repeatBox()->accessibleName(), QStringLiteral("重复次数"));

    click(main_area::kMainTab);
    EXPECT_FALSE(page().shown());
    // Leaving the page takes the controls away, so a pointer to one must not be kept across a tab
    // change; macroList() is asked again after the return.
    EXPECT_EQ(page().macroList(), nullptr);
    click(main_area::kAdvancedTab);
    EXPECT_TRUE(page().shown());
    EXPECT_EQ(page().macroList()->count(), n);
}

TEST_F(MacroPageTest, RecordingTakesTheKeysAndStoresTheStepsAtStop) {
    // Row 0 is chosen so that the recording goes into a known macro, whose name has to survive the
    // replacement of its steps.
    page().macroList()->setCurrentRow(0);
    const auto name = macros().record(0).name();
    clickMacroArea(advanced_area::kRecord);
    ASSERT_TRUE(page().recording());
    EXPECT_TRUE(keys.active());
    EXPECT_TRUE(stepLines().empty());
    EXPECT_FALSE(page().repeatBox()->isEnabled());
    clock.ms = 2000;
    keys.type(kKeyDown, 0x1B); // Escape
    clock.ms = 2100;
    // A repeated press adds no line and does not restart the timing: the release, also at 2100,
    // still shows 100 ms since the first press at 2000.
    keys.type(kKeyDown, 0x1B); // repeats
    keys.type(kKeyUp, 0x1B);
    clock.ms = 2350;
    keys.type(kKeyDown, 0x0D);
    keys.type(kKeyUp, 0x0D);
    // Each pause is the time from one kept key event to the next: 2100 - 2000 = 100, 2350 - 2100 =
    // 250, and 0 for the two events at 2350.
    EXPECT_EQ(stepLines(),
              (std::vector<std::string>{"[↓]ESCAPE", "    100ms", "[↑]ESCAPE", "    250ms",
                                        "[↓]RETURN", "    0ms", "[↑]RETURN"}));
    // Two, although three presses were typed: the repeat is not counted.
    EXPECT_EQ(page().editorView().pressCount, 2);
    EXPECT_EQ(page().editorView().releaseCount, 2);
    // The selection follows the recording; row 6 is the last of the seven lines.
    EXPECT_EQ(page().stepList()->currentRow(), 6);
    // Deleting a macro is refused while recording.
    clickMacroArea(advanced_area::kDeleteMacro);
    EXPECT_EQ(page().macroList()->count(), macros().count());

    // The same area ends the recording; only now is the stored macro looked at.
    clickMacroArea(advanced_area::kRecord);
    EXPECT_FALSE(page().recording());
    EXPECT_FALSE(keys.active());
    const auto r = macros().record(0);
    EXPECT_EQ(r.name(), name);
    ASSERT_EQ(r.steps(), 4);
    // The last step has no next event to measure to and is stored with a pause of 30, which the
    // step list does not show.
    EXPECT_EQ(r.step(3), (MacroStep{0x0D, 2, 30}));
    EXPECT_TRUE(dlg->isVisible()); // Escape closed nothing
}

TEST_F(MacroPageTest, AKeyboardThatCannotBeTakenIsSaidAndNothingChanges) {
    keys.refuse = true;
    page().macroList()->setCurrentRow(0);
    // A copy of the record, so the later comparison covers the name, the steps and every other
    // byte of it.
    const auto before = macros().record(0);
    clickMacroArea(advanced_area::kRecord);
    EXPECT_FALSE(page().recording());
    ASSERT_EQ(boxes.size(), 1u);
    // The box has to carry the reason the capture gave, so only that part of its text is checked.
    EXPECT_NE(boxes[0].find("busy"), std::string::npos);
    EXPECT_EQ(macros().record(0).bytes, before.bytes);
}

TEST_F(MacroPageTest, HidingTheWindowEndsARecording) {
    clickMacroArea(advanced_area::kRecord);
    ASSERT_TRUE(keys.active());
    // Hiding must also give the keyboard back; otherwise keys would go on being taken for a window
    // nobody sees.
    dlg->hide();
    EXPECT_FALSE(page().recording());
    EXPECT_FALSE(keys.active());
}

TEST_F(MacroPageTest, RepeatCountIsClampedShownAndSaved) {
    // 70000 lies above the upper limit and comes back as 65535; 0 and -4 lie below the lower one
    // and become 1; 300 is kept.
    const struct {
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {{"70000", "65535", 65535}, {"0", "1", 1}, {"-4", "1", 1}, {"300", "300", 300}};
    for (const auto& c : cases) {
        // The box is enabled only in one of the repeat modes, so the test enables it itself and
        // does not depend on the mode of the selected macro.
        page().repeatBox()->setEnabled(true);
        page().repeatBox()->setText(QString::fromUtf8(c.typed));
        clickMacroArea(advanced_area::kRepeatCount);
        EXPECT_EQ(page().repeatBox()->text().toStdString(), c.shown) << c.typed;
        // A fresh table loaded from the file in each round shows that the click has saved the
        // count, not just changed it in memory.
        MacroTable onDisk;
        ConsoleUiHost ui;
        loadMacros(onDisk, paths().macroFilePath, ui);
        EXPECT_EQ(onDisk.record(macros().selected()).repeatCount(), c.stored) << c.typed;
    }
}

TEST_F(MacroPageTest, AddAndDeleteMacros) {
    const int n = macros().count();
    page().nameBox()->setText(QString());
    clickMacroArea(advanced_area::kAddMacro);
    EXPECT_EQ(macros().count(), n); // an empty name is refused
    page().nameBox()->setText(QStringLiteral("新宏"));
    clickMacroArea(advanced_area::kAddMacro);
    ASSERT_EQ(macros().count(), n + 1);
    EXPECT_EQ(page().macroList()->count(), n + 1);
    EXPECT_EQ(page().macroList()->currentRow(), n);
    EXPECT_TRUE(stepLines().empty());
    // An existing name selects that macro, and the step list shows it.
    page().nameBox()->setText(QString::fromStdU16String(macros().record(0).name()));
    clickMacroArea(advanced_area::kAddMacro);
    EXPECT_EQ(macros().count(), n + 1);
    EXPECT_EQ(page().macroList()->currentRow(), 0);
    EXPECT_EQ(static_cast<int>(stepLines().size()),
              static_cast<int>(stepListText(macros().record(0)).lines.size()));

    page().macroList()->setCurrentRow(n);
    clickMacroArea(advanced_area::kDeleteMacro);
    EXPECT_EQ(macros().count(), n);
    EXPECT_EQ(page().macroList()->count(), n);
    // The deleted macro was the last, at row n, so the selection falls back to the new last row, n
    // - 1.
    EXPECT_EQ(page().macroList()->currentRow(), n - 1);
}

TEST_F(MacroPageTest, OptionsAndPointerSpeed) {
    auto& p = dlg->session().settings.profile;
    const int m = macros().selected();
    const int mode = macros().record(m).repeatMode();
    clickMacroArea(advanced_area::kRepeatOption);
    EXPECT_EQ(macros().record(m).repeatMode(), mode == 0 ? 1 : 0);
    // The count can be typed only while the repeat mode is 1: a mode of 0 has just become 1 and
    // enables the box, another mode has become 0 and disables it.
    EXPECT_EQ(page().repeatBox()->isEnabled(), mode == 0);
    const int loop = p.loopMode.load();
    clickMacroArea(advanced_area::kLoopOption);
    EXPECT_EQ(p.loopMode.load(), loop == 0 ? 1 : 0);
    // These three areas store their own number as the speed, so renumbering the areas would change
    // what the profile holds.
    for (int area : {8, 9, 10}) {
        clickMacroArea(area);
        EXPECT_EQ(p.dpiSpeed.load(), area);
    }
}

TEST_F(MacroPageTest, StepMenuInsertsDeletesAndEditsDelays) {
    // A macro of its own: A down, 120 ms, A up.
    page().nameBox()->setText(QStringLiteral("edit"));
    clickMacroArea(advanced_area::kAddMacro);
    const int m = macros().selected();
    // In a step the second value is 1 for a press and 2 for a release, the third the pause after
    // it. The table is changed past the page, so the list is refilled before its lines are read.
    macros().modify(m, [](MacroRecord& r) { r.setSteps({{0x41, 1, 120}, {0x41, 2, 30}}); });
    page().refreshMacroList();
    ASSERT_EQ(stepLines(), (std::vector<std::string>{"[↓]A", "    120ms", "[↑]A"}));

    // Before the first key line: a left press.
    EXPECT_TRUE(menuOn(0, 32802));
    EXPECT_EQ(stepLines(),
              (std::vector<std::string>{"[↓]Left_Key", "    30ms", "[↓]A", "    120ms", "[↑]A"}));
    // Two lines went in above the line the menu was opened on, so the selection moves from 0 to 2
    // and stays on A down.
    EXPECT_EQ(page().stepList()->currentRow(), 2);
    // Below the last line: no menu, nothing changes.
    EXPECT_FALSE(menuOn(9, 32802));
    EXPECT_EQ(stepLines().size(), 5u);
    // Delete on the delay line after A down: A down and its pause go.
    EXPECT_TRUE(menuOn(3, kCmdDelete));
    EXPECT_EQ(stepLines(), (std::vector<std::string>{"[↓]Left_Key", "    30ms", "[↑]A"}));

    // Modify delay: the editor over line 1, 500 typed, Enter's release keeps it.
    EXPECT_TRUE(menuOn(1, kCmdModifyDelay));
    auto* list = page().stepList();
    ASSERT_TRUE(list->editing());
    // The editor opens with the whole line selected, indent and unit included, so typing replaces
    // all of it.
    EXPECT_EQ(list->editor()->selectedText().toStdString(), "    30ms");
    list->editor()->setText(QStringLiteral("500"));
    // The press is swallowed on its way, so the editor must act on the release; acting on the
    // press would never happen.
    key(list->editor(), QEvent::KeyPress, Qt::Key_Return); // the filter takes it
    EXPECT_TRUE(list->editing());
    key(list->editor(), QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_FALSE(list->editing());
    EXPECT_EQ(macros().record(m).step(0).delayMs, 500);
    EXPECT_EQ(stepLines()[1], "    500ms");
    // Escape discards.
    EXPECT_TRUE(menuOn(1, kCmdModifyDelay));
    ASSERT_TRUE(list->editing());
    list->editor()->setText(QStringLiteral("9"));
    key(list->editor(), QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_EQ(macros().record(m).step(0).delayMs, 500);
    // A key line opens no editor.
    EXPECT_TRUE(menuOn(2, kCmdModifyDelay));
    EXPECT_FALSE(list->editing());
    // And the menu says so: "Change delay" is greyed over a key line, offered over a delay line.
    ASSERT_EQ(stepLines().size(), 3u);
    EXPECT_FALSE(delayItemEnabledOn(0));
    EXPECT_TRUE(delayItemEnabledOn(1));
    EXPECT_FALSE(delayItemEnabledOn(2));
    EXPECT_FALSE(list->editing());
}

TEST_F(MacroPageTest, OverflowAt254Steps) {
    const int m = macros().selected();
    // Filled to the limit, so that one more inserted step is one too many.
    std::vector<MacroStep> full(kMaxSteps, MacroStep{0x41, 1, 30});
    macros().modify(m, [&](MacroRecord& r) { r.setSteps(full); });
    page().refreshMacroList();
    EXPECT_TRUE(menuOn(0, 32809));
    // The whole list is compared, so a second box would fail as well. The insertion is refused
    // outright, and no old step is dropped to make room.
    EXPECT_EQ(boxes, std::vector<std::string>{kMsgOverflow});
    EXPECT_EQ(macros().record(m).steps(), kMaxSteps);
}

TEST_F(MacroPageTest, MacroExportImportAndForeignFiles) {
    const int n = macros().count();
    // A copy, so it still holds the old content after the macro is deleted from the table.
    const MacroRecord first = macros().record(0);
    chooseAnswer = QString::fromStdString(folder() + "/mine.dat");
    clickMacroArea(advanced_area::kExportMacros);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::make_pair(FileKind::Macros, true));
    ASSERT_TRUE(fs::exists(folder() + "/mine.dat"));

    // Cancelling changes nothing.
    chooseAnswer.clear();
    clickMacroArea(advanced_area::kImportMacros);
    EXPECT_EQ(macros().count(), n);

    // A profile file is no macro file: refused, the table kept.
    std::ofstream(folder() + "/other.dat") << "[Config7]\r\nK1=1\r\n";
    chooseAnswer = QString::fromStdString(folder() + "/other.dat");
    clickMacroArea(advanced_area::kImportMacros);
    // Comparing the whole list also shows that the export and the cancelled import raised no box.
    EXPECT_EQ(boxes, std::vector<std::string>{kMsgNotAMacroFile});
    EXPECT_EQ(macros().count(), n);

    // Deleting a macro, then importing the export, gives the table back.
    page().macroList()->setCurrentRow(0);
    clickMacroArea(advanced_area::kDeleteMacro);
    ASSERT_EQ(macros().count(), n - 1);
    chooseAnswer = QString::fromStdString(folder() + "/mine.dat");
    clickMacroArea(advanced_area::kImportMacros);
    // The import replaces the table and does not add to it: n - 1 macros become n, not 2n - 1, and
    // the deleted one is back at row 0.
    EXPECT_EQ(macros().count(), n);
    EXPECT_EQ(macros().record(0).bytes, first.bytes);
    EXPECT_EQ(page().macroList()->count(), n);

    // A failed export is said.
    boxes.clear();
    // The folders in this path do not exist, so the file cannot be created.
    chooseAnswer = QString::fromStdString(folder() + "/no/such/folder/x.dat");
    clickMacroArea(advanced_area::kExportMacros);
    ASSERT_EQ(boxes.size(), 1u);
    // Tests that the box begins with the message; what follows it is left open.
    EXPECT_EQ(boxes[0].rfind(kMsgSaveFailed, 0), 0u);
}

TEST_F(MacroPageTest, ProfileImportRefusesAFileWithoutConfig7) {
    auto& s = dlg->session().settings;
    const int k1 = s.profile.buttonFunction[0].load();
    chooseAnswer = QString::fromStdString(paths().configPath); // no Config7 in it
    click(main_area::kImportProfile);
    EXPECT_EQ(boxes, std::vector<std::string>{kMsgNotAProfileFile});
    EXPECT_EQ(s.profile.buttonFunction[0].load(), k1);

    // Export, change, import: the exported value comes back.
    boxes.clear();
    chooseAnswer = QString::fromStdString(folder() + "/mine.ini");
    click(main_area::kExportProfile);
    s.profile.buttonFunction[0] = 12;
    // The chooser still answers with the same path, so this reads back the file just exported,
    // undoing the 12 set in memory.
    click(main_area::kImportProfile);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(s.profile.buttonFunction[0].load(), k1);
}

TEST_F(MacroPageTest, EscapeAndEnterPressesNeverReachTheWindowsWidgetsAndF10Nothing) {
    // The name box would emit returnPressed on an Enter press that reached it, so a count of 0
    // shows that the presses were stopped before.
    QSignalSpy returns(page().nameBox(), &QLineEdit::returnPressed);
    key(page().nameBox(), QEvent::KeyPress, Qt::Key_Return);
    key(page().nameBox(), QEvent::KeyPress, Qt::Key_Enter);
    EXPECT_EQ(returns.count(), 0);
    // The second argument tells a press from a release. Escape is held back only as a press,
    // because the delay editor needs its release; F10 is held back even as a release.
    EXPECT_TRUE(MacroPage::keyFiltered(Qt::Key_Escape, true));
    EXPECT_FALSE(MacroPage::keyFiltered(Qt::Key_Escape, false));
    EXPECT_TRUE(MacroPage::keyFiltered(Qt::Key_F10, false));
    EXPECT_FALSE(MacroPage::keyFiltered(Qt::Key_A, true));
    key(dlg.get(), QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(MacroPageTest, AnOpenFunctionPanelStillTakesEscapeFromTheWindow) {
    click(main_area::kMainTab);
    ASSERT_TRUE(dlg->panels().open(6, QPoint(400, 300), false));
    key(dlg.get(), QEvent::KeyPress, Qt::Key_Escape);
    // The open panel uses up the Escape by closing itself, and the window stays.
    EXPECT_EQ(dlg->panels().panel(), nullptr);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(MacroPageTest, UnsavedMacrosAreSavedAtClose) {
    page().macroList()->setCurrentRow(0);
    clickMacroArea(advanced_area::kRecord);
    keys.type(kKeyDown, 0x42);
    keys.type(kKeyUp, 0x42);
    // This click finishes the recording, which puts the steps into the table. A recording still
    // running at the close would be dropped instead.
    clickMacroArea(advanced_area::kRecord);
    dlg->closeSequence();
    EXPECT_FALSE(keys.active());
    // Loaded anew from the file, so the check does not see what is only in the window's memory.
    MacroTable onDisk;
    ConsoleUiHost ui;
    loadMacros(onDisk, paths().macroFilePath, ui);
    const auto r = onDisk.record(0);
    ASSERT_EQ(r.steps(), 2);
    EXPECT_EQ(r.step(0).code, 0x42);
}

// A recording the end of the program cuts short (a logout) is dropped: its macro stays as it was,
// while the other changes not yet saved are saved.
TEST_F(MacroPageTest, ARecordingCutShortByTheEndIsNotSaved) {
    const MacroRecord first = macros().record(0);
    page().macroList()->setCurrentRow(1);
    clickMacroArea(advanced_area::kRecord);
    keys.type(kKeyDown, 0x43);
    keys.type(kKeyUp, 0x43);
    // Macro 1 is finished here and waits unsaved, while the recording of macro 0 below is still
    // running at the close. The close has to tell the two apart.
    clickMacroArea(advanced_area::kRecord);
    page().macroList()->setCurrentRow(0);
    clickMacroArea(advanced_area::kRecord);
    keys.type(kKeyDown, 0x42);
    dlg->closeSequence();
    EXPECT_FALSE(keys.active());
    MacroTable onDisk;
    ConsoleUiHost ui;
    loadMacros(onDisk, paths().macroFilePath, ui);
    EXPECT_EQ(onDisk.record(0).bytes, first.bytes);
    ASSERT_EQ(onDisk.record(1).steps(), 2);
    EXPECT_EQ(onDisk.record(1).step(0).code, 0x43);
}

TEST_F(MacroPageTest, NothingIsWrittenAtCloseWhenNothingChanged) {
    // Taken after the window has started, so only a write during the recording or the close can
    // change it.
    const auto before = fs::last_write_time(paths().macroFilePath);
    std::ifstream in(paths().macroFilePath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A recording the end cuts short changes nothing either.
    page().macroList()->setCurrentRow(0);
    clickMacroArea(advanced_area::kRecord);
    keys.type(kKeyDown, 0x42);
    // A running recording already marks the table as unsaved, so at the close that mark alone does
    // not mean there is something to write.
    ASSERT_TRUE(macros().unsaved());
    dlg->closeSequence();
    std::ifstream again(paths().macroFilePath, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), bytes);
    // Equal bytes alone would also pass if the same content were written again; the time shows
    // that no write took place.
    EXPECT_EQ(fs::last_write_time(paths().macroFilePath), before);
}

} // namespace
} // namespace rivelo::test

namespace rivelo::test {
namespace {

// Where no global grab exists, the window's own keys are recorded, and none of them reaches its
// widgets meanwhile.
TEST(WindowKeyCapture, TakesTheKeysOfItsWindowOnly) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    QWidget other;
    // Declared after the window, so it is destroyed before the window it watches.
    WindowKeyCapture capture(&window);
    EXPECT_FALSE(capture.wholeDesktop());
    std::vector<std::pair<std::uint32_t, int>> got;
    ASSERT_TRUE(
        capture.start([&](std::uint32_t m, std::uint8_t vk) { got.emplace_back(m, vk); }, nullptr));
    // Passes scan code 0 and no modifiers, so the capture has only the keysym and its own memory
    // of earlier keys to go by.
    auto send = [](QWidget* w, QEvent::Type type, int key, std::uint32_t keysym,
                   bool repeat = false) {
        // Letters carry their text, which an edit box would take.
        const QString text = key >= Qt::Key_A && key <= Qt::Key_Z ? QString(QChar(key)) : QString();
        QKeyEvent e(type, key, Qt::NoModifier, 0, keysym, 0, text, repeat);
        QCoreApplication::sendEvent(w, &e);
    };
    send(edit, QEvent::KeyPress, Qt::Key_A, 0x61);
    // Of a held key, the repeated presses are passed on and the releases between them are not. The
    // four events for A therefore give down, down, up.
    send(edit, QEvent::KeyRelease, Qt::Key_A, 0x61, true); // a repeat's release: dropped
    send(edit, QEvent::KeyPress, Qt::Key_A, 0x61, true);
    send(edit, QEvent::KeyRelease, Qt::Key_A, 0x61);
    send(&window, QEvent::KeyPress, Qt::Key_Alt, 0xffe9);
    // The event carries no Alt modifier, yet it is expected as a system key: the capture has to
    // remember the Alt press before it.
    send(&window, QEvent::KeyPress, Qt::Key_F4, 0xffc1);
    send(&other, QEvent::KeyPress, Qt::Key_B, 0x62); // another window's key
    // The letter's text would have landed here if the key had gone on to the edit box.
    EXPECT_TRUE(edit->text().isEmpty());
    const std::vector<std::pair<std::uint32_t, int>> want{{kKeyDown, 0x41},
                                                          {kKeyDown, 0x41},
                                                          {kKeyUp, 0x41},
                                                          {kSysKeyDown, 0xA4},
                                                          {kSysKeyDown, 0x73}};
    EXPECT_EQ(got, want);
    capture.stop();
    send(edit, QEvent::KeyPress, Qt::Key_A, 0x61);
    // After stop() the same key must no longer reach the sink.
    EXPECT_EQ(got.size(), want.size());
}

// A key event that carries its place (the XKB keycode, as on Wayland and X11) records the code the
// session's layout gives that place, whatever keysym it types.
TEST(WindowKeyCapture, KeysByTheirPlaceUnderTheLayout) {
    QWidget window;
    constexpr int kY = 21, kZ = 44, kLeftBrace = 26; // evdev places
    // Each row gives a place, the keysym it types alone and the one it types with Shift. On this
    // layout the places of Y and Z are swapped.
    const vk::LayoutKey german[] = {{kY, 0x7a /* z */, 0x5a},
                                    {kZ, 0x79 /* y */, 0x59},
                                    {kLeftBrace, 0xfc /* udiaeresis */, 0xdc}};
    WindowKeyCapture capture(&window, [&] { return vk::KeyLayout(german); });
    std::vector<int> got;
    ASSERT_TRUE(capture.start([&](std::uint32_t, std::uint8_t vk) { got.push_back(vk); }, nullptr));
    for (const int place : {kY, kZ, kLeftBrace}) {
        // The keysym is 0, so only the place can decide. XKB keycodes lie 8 above the evdev ones:
        // place 21 is sent as 29.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                    static_cast<quint32>(place + 8), 0, 0);
        QCoreApplication::sendEvent(&window, &e);
    }
    // Place 21 types z here and records 0x5A, the code of Z, and place 44 records 0x59, the code
    // of Y. The place that types an umlaut has no letter code and records 0xDB.
    EXPECT_EQ(got, (std::vector<int>{0x5A, 0x59, 0xDB}));
    capture.stop();
}

} // namespace
} // namespace rivelo::test

namespace rivelo::test {
namespace {

// Without a capture of the whole desktop, the page says above the step list that only the keys
// typed into the window are recorded.
TEST(MacroPageWithoutGrab, SaysOnlyTheWindowsKeysAreRecorded) {
    QTemporaryDir dir;
    const fs::path bin(RIVELO_BIN_DIR);
    const auto paths = Paths::forFolder(dir.path().toStdString());
    // The program's files are copied so that anything the window saves goes into the temporary
    // folder, not the built program's.
    fs::copy(bin / "skins", paths.skinsFolder, fs::copy_options::recursive);
    fs::copy_file(bin / "config.ini", paths.configPath);
    fs::copy_file(bin / "Macro.dat", paths.macroFilePath);
    SimulatedMouse mouse;
    NullInputSink input;
    NullHostShell shell;
    // No key capture is handed over here, unlike in the fixture, so the page has to do with the
    // keys of its own window.
    MainWindow dlg(paths, ProgramPorts{mouse, input, shell, SystemClock::instance(), &mouse},
                   [](QWidget*, const QString&) {});
    ASSERT_TRUE(dlg.initialize());
    dlg.show();
    // The view is set before the page is entered, both directly and without a click on the tab.
    dlg.view().currentView = AdvancedView;
    dlg.macroPage().enter();
    // The label is looked up by its text among all labels of the window and stays null if the page
    // made none.
    QLabel* notice = nullptr;
    for (auto* l : dlg.findChildren<QLabel*>()) {
        if (l->text() == QString::fromUtf8(kMsgWindowKeysOnly)) {
            notice = l;
        }
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const auto& r = dlg.skin().stepListRect;
    EXPECT_LE(notice->geometry().bottom(), r.top); // above the list, clear of it
    EXPECT_GE(notice->geometry().left(), r.left);
    EXPECT_LE(notice->geometry().right(), r.right);
    // With the variable set, a picture of the page is saved to the path it names; without it the
    // test leaves no file.
    if (const char* shot = std::getenv("RIVELO_PAGE_SHOT")) {
        dlg.grab().save(QString::fromUtf8(shot));
    }
    dlg.macroPage().leave();
    // The search also finds hidden labels, so the notice must be really removed on leaving, not
    // just hidden.
    for (auto* l : dlg.findChildren<QLabel*>()) {
        EXPECT_NE(l->text(), QString::fromUtf8(kMsgWindowKeysOnly)); // gone with the page
    }
}

} // namespace
} // namespace rivelo::test
