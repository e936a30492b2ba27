#pragma once
// The macro page (the advanced view) as far as it is more than a picture: its four controls
// (repeat count, macro name, macro list, step list), made when the page is shown and gone when it
// is left; its areas (macro import and export, add, delete, record, repeat count, repeat and loop
// options, pointer speed); the recorder with its key capture; the step list's context menu and
// delay editor; and the main window's last word on key presses (Escape and Enter never close or
// trigger anything in its controls, F10 does nothing there).
#include "macro/recorder.h"
#include "macro/step_editor.h"
#include "ports/key_capture.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"
#include "window/editable_list_box.h"
#include "window/file_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace rivelo {

class Clock;
class MacroTable;
class UiHost;
struct SettingsState;

// Shown when recording cannot take the keyboard (followed by the reason).
inline constexpr const char* kMsgNoKeyboard = "无法录制：键盘被占用（";
// Shown above the step list where only the keys typed into this window are recorded.
inline constexpr const char* kMsgWindowKeysOnly = "仅录制本窗口的按键";
inline constexpr const char* kMsgOverflow = "Overflow!!!";

// The texts of the step list's context menu, with their trailing spaces.
namespace step_menu {
inline constexpr const char* kTitle = "MENU_CN";
inline constexpr const char* kBefore = "选项前添加    ";
inline constexpr const char* kAfter = "选项后添加 ";
inline constexpr const char* kLeft = "左键   ";
inline constexpr const char* kRight = "右键";
inline constexpr const char* kMiddle = "中键";
inline constexpr const char* kPress = "按下  ";
inline constexpr const char* kRelease = "释放";
inline constexpr const char* kModifyDelay = "修改延迟";
inline constexpr const char* kDelete = "删除此项";
} // namespace step_menu

// What screen readers call the page's boxes (the lists take the titles the page shows).
inline constexpr const char* kAccessMacroName = "宏名称";
inline constexpr const char* kAccessRepeatCount = "重复次数";
// The areas of the titles above the macro list and the step list.
inline constexpr int kMacroListTitleArea = 12;
inline constexpr int kStepListTitleArea = 13;

class MacroPage final : public QObject {
    Q_OBJECT
public:
    struct Context {
        QWidget* window;
        MacroTable& macros;
        SettingsState& settings;
        Clock& clock;
        UiHost& ui;
        const SkinSet& skin;
        std::string macroFilePath;
        KeyCapture* capture = nullptr; // none: the keys reaching the window
        FileChooser choose;            // none: the file dialogs
    };

    explicit MacroPage(Context c);
    ~MacroPage() override;

    // After the macros were loaded at start-up: the step list's line, and what Macro.dat holds.
    void init();

    // The page is shown: its controls are made and the macro list filled.
    void enter();
    // The page is left: a recording ends and the controls go.
    void leave();
    bool shown() const { return !stepList_.isNull(); }
    // The window's language changed: the controls shown take the window's font of the new face.
    void languageChanged();

    // A press on area 0..11 of the page.
    void pressArea(int area);

    void refreshMacroList();
    void selectMacro();
    // The macro table was replaced behind the page (factory reset): the list shows it anew, and
    // it is what Macro.dat holds.
    void tableReplaced();
    // A recording ends (the window hides, the program ends): the keyboard is given back.
    void stopRecording();
    // The program ends: a recording still going on is dropped (its macro stays as it was before
    // the recording), and macros changed since Macro.dat was last read or written are saved into
    // it. Returns false when that save failed.
    bool saveUnsaved();

    bool recording() const { return recorder_.recording(); }
    MacroEditorView editorView() const;
    const StepEditor& stepEditor() const { return editor_; }

    // The controls while the page is shown (null otherwise).
    QLineEdit* repeatBox() const { return repeatBox_; }
    QLineEdit* nameBox() const { return nameBox_; }
    QListWidget* macroList() const { return macroList_; }
    EditableListBox* stepList() const { return stepList_; }
    // The step list's context menu, built once; null until first opened.
    QMenu* stepMenu() const { return menu_.get(); }

    // The step list's context menu as the right button's release asks for it, with the command
    // chosen (0: none; tests choose without a menu). Returns whether the menu opened.
    bool openStepMenu(QPoint globalPos, const std::function<int(QMenu&, QPoint)>& exec = {});
    void runStepCommand(int id);

    // Whether a key event for the main window goes no further.
    static bool keyFiltered(int qtKey, bool press);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The controls' names for screen readers, in the window's language.
    void nameControls();
    void makeControls();
    void destroyControls();
    void appendStepLines(int m, int k);
    void refillStepList(int m);
    void setRepeatBox(const QString& text, bool enabled);
    void startRecording();
    void onKey(std::uint32_t message, std::uint8_t vk);
    void importMacros();
    void exportMacros();
    void addMacro();
    void deleteMacro();
    void commitRepeatCount();
    void commitDelayEdit();
    void buildMenu();
    void repaint();
    // The table holds what Macro.dat holds (MacroTable::markSaved).
    void noteSaved();
    KeyCapture& capture();

    Context c_;
    MacroRecorder recorder_;
    StepEditor editor_;
    std::unique_ptr<KeyCapture> ownCapture_;
    int pressCount_ = 0;
    int releaseCount_ = 0;
    QPointer<QLineEdit> repeatBox_;
    QPointer<QLineEdit> nameBox_;
    QPointer<QListWidget> macroList_;
    QPointer<EditableListBox> stepList_;
    QPointer<QLabel> notice_;
    std::unique_ptr<QMenu> menu_;
    QAction* modifyDelay_ = nullptr; // the menu's "Change delay", enabled over a delay line only
};

} // namespace rivelo
