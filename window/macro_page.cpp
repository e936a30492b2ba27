/*
 * Runs the macro page: it lays Qt controls over the window, records keys into macros and edits
 * their steps. The macro table c_.macros is the shared state; recorder_ and editor_ work on it,
 * and the lists are refilled from it. A click arrives at pressArea, a captured key at onKey, and a
 * menu choice at runStepCommand. A change of macro runs from selectMacro to refillStepList, which
 * rebuilds lines, counters and repeat box. The controls exist only between enter and leave, so
 * code that can run outside that time tests them for null first.
 */
#include "window/macro_page.h"

#include "macro/step_text.h"
#include "painting/compose_frame.h"
#include "painting/menu_style.h"
#include "ports/ui_host.h"
#include "settings/import_export.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "settings/profile_settings.h"
#include "window/ui_language.h"
#include "window/window_key_capture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace rivelo {

namespace {

QRect toQRect(const SkinRect& r) {
    // The right and bottom edges are exclusive: left 10 and right 110 give a width of 100.
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

// Dark, without light system frames, in the skin's face: the look of the page's controls.
const char* const kControlStyle =
    "QLineEdit, QListWidget { background: black; color: white; border: none;"
    " selection-background-color: #8c2a2a; selection-color: white; }"
    "QLineEdit:disabled { color: #808080; }"
    "QListWidget::item { padding: 1px 0; }"
    "QListWidget::item:selected { background: #8c2a2a; color: white; }"
    "QScrollBar:vertical { background: #101010; width: 12px; margin: 0; }"
    "QScrollBar::handle:vertical { background: #505050; min-height: 16px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QLabel { color: #c0c0c0; background: transparent; }";

} // namespace

// The base class reads c.window before c is moved from. After that only c_ may be used, and it has
// to be initialised before recorder_ and editor_, which are built from its members.
MacroPage::MacroPage(Context c)
    : QObject(c.window), c_(std::move(c)), recorder_(c_.macros, c_.clock), editor_(c_.macros) {
    if (!c_.choose) {
        c_.choose = chooseFileDialog;
    }
    // Installed on the application, the filter sees a key before the control it is meant for;
    // eventFilter then narrows it down to this window's controls.
    qApp->installEventFilter(this);
}

MacroPage::~MacroPage() {
    qApp->removeEventFilter(this);
    // The capture's callback holds this, so a running capture has to end before the page goes.
    stopRecording();
    // The controls are children of the window, not of the page, so the page has to delete them
    // itself.
    destroyControls();
}

// Whatever the table holds at this call counts as saved, so it belongs after the table has been
// loaded.
void MacroPage::init() {
    editor_.showMacro(c_.macros.selected());
    noteSaved();
}

KeyCapture& MacroPage::capture() {
    if (c_.capture != nullptr) {
        return *c_.capture;
    }
    // Without a capture from the context, one on the window is made at the first need and kept for
    // later recordings.
    if (!ownCapture_) {
        ownCapture_ = std::make_unique<WindowKeyCapture>(c_.window);
    }
    return *ownCapture_;
}

MacroEditorView MacroPage::editorView() const {
    return MacroEditorView{recorder_.recording(), pressCount_, releaseCount_};
}

void MacroPage::repaint() {
    c_.window->update();
}

// ---- The controls

void MacroPage::enter() {
    // Entering a page already shown keeps its controls and only refills the lists.
    if (!shown()) {
        makeControls();
    }
    refreshMacroList();
}

void MacroPage::leave() {
    // The page's stop button goes with it: the keyboard is not kept beyond it.
    stopRecording();
    if (stepList_) {
        // Keeping the edit emits editDone, and commitDelayEdit then writes the delay into the
        // table. That needs the step list, so it comes before destroyControls.
        stepList_->endEdit(true);
    }
    destroyControls();
}

void MacroPage::languageChanged() {
    if (!shown()) {
        return;
    }
    const QFont font = skinFont(c_.window->logicalDpiY());
    for (QWidget* w :
         std::initializer_list<QWidget*>{repeatBox_, nameBox_, macroList_, stepList_}) {
        if (w != nullptr) {
            w->setFont(font);
        }
    }
    nameControls();
}

// Needs the controls to exist: the pointers are used without a test.
void MacroPage::nameControls() {
    // The lists by the titles the page shows above them; the boxes by what they hold.
    const auto title = [this](int area) {
        const SkinArea& a = c_.skin.advancedAreas[static_cast<std::size_t>(area)];
        // An area without text of its own is named by its caption.
        return QString::fromStdString(a.text.empty() ? a.caption : a.text);
    };
    macroList_->setAccessibleName(title(kMacroListTitleArea));
    stepList_->setAccessibleName(title(kStepListTitleArea));
    nameBox_->setAccessibleName(uiText(kAccessMacroName));
    repeatBox_->setAccessibleName(uiText(kAccessRepeatCount));
}

void MacroPage::makeControls() {
    const QFont font = skinFont(c_.window->logicalDpiY());
    auto edit = [&](const SkinRect& r) {
        auto* e = new QLineEdit(c_.window);
        e->setAlignment(Qt::AlignCenter);
        e->setFrame(false);
        e->setFont(font);
        e->setStyleSheet(kControlStyle);
        applyMenuStyleToContextMenu(e);
        e->setGeometry(toQRect(r));
        e->show();
        return e;
    };
    repeatBox_ = edit(c_.skin.repeatCountRect);
    nameBox_ = edit(c_.skin.macroNameRect);

    macroList_ = new QListWidget(c_.window);
    stepList_ = new EditableListBox(c_.window);
    const std::pair<QListWidget*, const SkinRect*> lists[] = {{macroList_, &c_.skin.macroListRect},
                                                              {stepList_, &c_.skin.stepListRect}};
    for (const auto& [list, rect] : lists) {
        list->setFont(font);
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(kControlStyle);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setGeometry(toQRect(*rect));
        list->show();
    }
    nameControls();
    macroList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The signal also comes when code changes the row, not just the user. Code that changes the
    // list therefore blocks it and does the refilling itself, once.
    connect(macroList_, &QListWidget::currentRowChanged, this, [this] { selectMacro(); });
    connect(stepList_, &EditableListBox::rightButtonReleased, this,
            [this](QPoint p) { openStepMenu(p); });
    connect(stepList_, &EditableListBox::editDone, this, &MacroPage::commitDelayEdit);

    // Shown only where the capture does not reach beyond this program's window.
    if (!capture().wholeDesktop()) {
        const QRect r = toQRect(c_.skin.stepListRect);
        notice_ = new QLabel(uiText(kMsgWindowKeysOnly), c_.window);
        notice_->setFont(font);
        notice_->setStyleSheet(kControlStyle);
        // In the list's title row, right of its title.
        const int h = notice_->sizeHint().height();
        notice_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // For a list at left 200, top 100, 300 wide, and a text 16 high, the notice is at x 260, y
        // 78, 240 wide. It ends 6 pixels above the list and flush with its right edge.
        notice_->setGeometry(r.left() + 60, r.top() - h - 6, r.width() - 60, h);
        notice_->show();
    }
}

void MacroPage::destroyControls() {
    // The pointers are not reset here; the null tests elsewhere count on pointers that clear
    // themselves when the widget dies, as QPointer does. Deleting a null one does nothing, so a
    // second call is harmless.
    delete repeatBox_.data();
    delete nameBox_.data();
    delete macroList_.data();
    delete stepList_.data();
    delete notice_.data();
}

void MacroPage::setRepeatBox(const QString& text, bool enabled) {
    if (repeatBox_) {
        repeatBox_->setText(text);
        repeatBox_->setEnabled(enabled);
    }
}

// ---- The lists

void MacroPage::appendStepLines(int m, int k) {
    StepListText text;
    // Qualified, because the member of the same name hides the free function. It turns the macro's
    // step k into lines and counts, which are added to those already shown instead of rebuilding
    // the list for each key.
    rivelo::appendStepLines(text, c_.macros.record(m), k);
    pressCount_ += text.pressCount;
    releaseCount_ += text.releaseCount;
    repaint(); // the counters are painted beside the list
    if (!stepList_) {
        return;
    }
    for (const auto& line : text.lines) {
        stepList_->addItem(fromUtf8(line));
    }
    stepList_->selectLine(recorder_.recording() ? stepList_->count() - 1 : editor_.currentLine);
}

void MacroPage::refillStepList(int m) {
    // Counters and list are emptied before the test for steps, so a macro without steps shows as
    // empty and not with the previous one's lines.
    pressCount_ = 0;
    releaseCount_ = 0;
    repaint();
    if (stepList_) {
        // Discarded and not ended: endEdit would emit editDone, and commitDelayEdit could then
        // call back into this function.
        stepList_->discardEdit();
        stepList_->clear();
    }
    const MacroRecord r = c_.macros.record(m);
    if (r.steps() == 0) {
        return;
    }
    const StepListText text = stepListText(r);
    pressCount_ = text.pressCount;
    releaseCount_ = text.releaseCount;
    if (stepList_) {
        for (const auto& line : text.lines) {
            stepList_->addItem(fromUtf8(line));
        }
        stepList_->selectLine(recorder_.recording() ? stepList_->count() - 1 : editor_.currentLine);
    }
    // In mode 1 the box shows the stored count and can be edited. Otherwise it shows a disabled 1,
    // while the count in the record stays as it is for a later switch back.
    if (r.repeatMode() == 1) {
        setRepeatBox(QString::number(r.repeatCount()), true);
    } else {
        setRepeatBox(QStringLiteral("1"), false);
    }
}

void MacroPage::refreshMacroList() {
    if (!macroList_) {
        return;
    }
    const int n = c_.macros.count();
    {
        // Clearing and filling move the current row. Unblocked, each move would run selectMacro
        // and store a passing row as the table's selection.
        const QSignalBlocker quiet(macroList_);
        macroList_->clear();
        for (int i = 0; i < n; ++i) {
            macroList_->addItem(QString::fromStdU16String(c_.macros.record(i).name()));
        }
        if (n == 0) {
            return;
        }
        // A selection beyond the list falls on the last line: 7 with 5 macros becomes 4.
        const int s = std::clamp(c_.macros.selected(), 0, std::max(0, macroList_->count() - 1));
        macroList_->setCurrentRow(s);
    }
    selectMacro();
}

void MacroPage::selectMacro() {
    // Row -1 (no line current) leaves the table's selection alone.
    if (!macroList_ || macroList_->currentRow() < 0) {
        return;
    }
    const int row = macroList_->currentRow();
    c_.macros.setSelected(row);
    if (nameBox_) {
        nameBox_->setText(macroList_->item(row)->text());
    }
    refillStepList(row);
}

void MacroPage::tableReplaced() {
    editor_.showMacro(c_.macros.selected());
    noteSaved();
    // Last, because it returns at once when the page is not shown; the editor and the saved mark
    // have to follow the new table either way.
    refreshMacroList();
}

// ---- The areas

void MacroPage::pressArea(int area) {
    // The cases below use the controls without testing them, so this test has to stay ahead of the
    // switch.
    if (!shown()) {
        return;
    }
    auto& p = c_.settings.profile;
    switch (area) {
    case advanced_area::kImportMacros:
        importMacros();
        break;
    case advanced_area::kExportMacros:
        exportMacros();
        break;
    case advanced_area::kAddMacro:
        addMacro();
        break;
    case advanced_area::kDeleteMacro:
        deleteMacro();
        break;
    case advanced_area::kRecord:
        // With the focus on the list, recorded keys do not also land in the name or repeat box.
        stepList_->setFocus();
        if (macroList_->count() == 0) {
            break;
        }
        if (recorder_.recording()) {
            stopRecording();
        } else {
            startRecording();
        }
        break;
    case advanced_area::kRepeatCount:
        commitRepeatCount();
        break;
    case advanced_area::kRepeatOption: {
        const int m = c_.macros.selected();
        const MacroRecord r = c_.macros.record(m);
        // Mode 0 becomes 1 and any other mode 0. r is a copy from before the switch, from which
        // only the count is used afterwards.
        const std::uint8_t mode = r.repeatMode() == 0 ? 1 : 0;
        c_.macros.modify(m, [mode](MacroRecord& rec) { rec.setRepeatMode(mode); });
        if (mode == 1) {
            setRepeatBox(QString::number(r.repeatCount()), true);
        } else {
            setRepeatBox(QStringLiteral("1"), false);
        }
        break;
    }
    case advanced_area::kLoopOption:
        p.loopMode = p.loopMode.load() == 0 ? 1 : 0;
        break;
    case advanced_area::kSpeedFirst:
    case advanced_area::kSpeedFirst + 1:
    case advanced_area::kSpeedFirst + 2:
        // The area's number is itself the stored value, so renumbering the areas would change what
        // the setting means.
        p.dpiSpeed = static_cast<std::uint8_t>(area);
        break;
    default:
        break;
    }
    repaint();
}

void MacroPage::addMacro() {
    const QString name = nameBox_->text();
    macroList_->setFocus();
    // Checked after the focus has moved: the click takes the focus out of the name box even when
    // nothing is added.
    if (c_.macros.count() >= kMacroSlots || name.isEmpty()) {
        return;
    }
    const int before = c_.macros.count();
    c_.macros.addMacro(name.toStdU16String());
    // The count tells whether the table took the macro. A new one stands at the old count, so with
    // 3 macros it is number 3, and its name is read back from the table, not from the box.
    if (c_.macros.count() > before) {
        const QSignalBlocker quiet(macroList_);
        macroList_->addItem(QString::fromStdU16String(c_.macros.record(before).name()));
    }
    // The macro selected is the one the list and the step list show.
    const QSignalBlocker quiet(macroList_);
    macroList_->setCurrentRow(c_.macros.selected());
    refillStepList(c_.macros.selected());
}

void MacroPage::deleteMacro() {
    const int j = macroList_->currentRow();
    // Deleting moves the later macros up by one, which would change the number under which a
    // running recording knows its macro.
    if (macroList_->count() == 0 || j < 0 || recorder_.recording()) {
        return;
    }
    c_.macros.deleteMacro(j);
    {
        // Line j of the list is macro j of the table, so both lose the same number: after deleting
        // 1 of 0 to 2, the old 2 is 1 in both. The signal is blocked because takeItem can change
        // the current row before the table's selection is shown.
        const QSignalBlocker quiet(macroList_);
        delete macroList_->takeItem(j);
        macroList_->setCurrentRow(c_.macros.selected());
    }
    if (macroList_->count() > 0 && macroList_->currentRow() >= 0) {
        nameBox_->setText(macroList_->currentItem()->text());
    } else {
        nameBox_->clear();
        setRepeatBox(QStringLiteral("1"), false);
    }
    refillStepList(c_.macros.selected());
}

void MacroPage::commitRepeatCount() {
    std::string shown;
    const int m = c_.macros.selected();
    // The free function takes the typed text and hands back in shown what the box should read.
    rivelo::commitRepeatCount(c_.macros, m, repeatBox_->text().toStdString(), shown);
    // Set only when different, as setText moves the cursor to the end and clears the undo history.
    if (fromUtf8(shown) != repeatBox_->text()) {
        repeatBox_->setText(fromUtf8(shown));
    }
    // The whole table is written, so step edits made earlier are saved along with the count. After
    // a failure it is not marked saved, and saveUnsaved can try again.
    if (const auto r = saveMacros(c_.macros, c_.macroFilePath); !r) {
        c_.ui.messageBox(kMsgSaveFailed + r.error);
    } else {
        noteSaved();
    }
}

void MacroPage::importMacros() {
    if (recorder_.recording()) {
        return; // the table stays as the recording knows it
    }
    const QString path = c_.choose(c_.window, FileKind::Macros, false, folderOf(c_.macroFilePath));
    if (path.isEmpty()) {
        return;
    }
    switch (importMacroFile(c_.macros, path.toStdString())) {
    case ImportResult::Imported:
        // Not marked saved: the import has changed the table in memory only, and the program's own
        // macro file gets it with the next save.
        refreshMacroList();
        break;
    case ImportResult::Missing:
        c_.ui.messageBox(kMsgFileMissing);
        break;
    case ImportResult::NotOfKind:
        c_.ui.messageBox(kMsgNotAMacroFile);
        break;
    }
}

void MacroPage::exportMacros() {
    const QString path = c_.choose(c_.window, FileKind::Macros, true, folderOf(c_.macroFilePath));
    if (path.isEmpty()) {
        return;
    }
    // No noteSaved here either, since the chosen file is a copy and the program's own file may
    // still be behind.
    if (const auto r = exportMacroFile(c_.macros, path.toStdString()); !r) {
        c_.ui.messageBox(kMsgSaveFailed + r.error);
    }
}

// ---- Recording

void MacroPage::startRecording() {
    // The list must hold at least one line, which pressArea has checked; with no line current, the
    // first macro is recorded.
    const int m = std::max(0, macroList_->currentRow());
    const QString name = macroList_->item(m)->text();
    std::string why;
    // The capture is started first because it can fail. Then the recorder, the counters and the
    // step list are still untouched, and the message is all that happens.
    if (!capture().start([this](std::uint32_t message, std::uint8_t vk) { onKey(message, vk); },
                         &why)) {
        c_.ui.messageBox(kMsgNoKeyboard + why + "）");
        return;
    }
    recorder_.start(m, name.toStdU16String());
    pressCount_ = 0;
    releaseCount_ = 0;
    setRepeatBox(QStringLiteral("1"), false);
    stepList_->discardEdit();
    stepList_->clear();
}

void MacroPage::stopRecording() {
    // Does nothing when no recording runs, so leave and the destructor can call it without asking.
    if (!recorder_.recording()) {
        return;
    }
    // The keys typed just before the click that ends the recording are still recorded.
    capture().stop();
    recorder_.stop();
    repaint();
}

void MacroPage::onKey(std::uint32_t message, std::uint8_t vk) {
    const int s = recorder_.recordKeyEvent(message, vk);
    // A negative result means the event gave no step to show; otherwise it is the step's index.
    if (s >= 0) {
        appendStepLines(recorder_.recordMacro(), s);
    }
}

// ---- The step list's menu

void MacroPage::buildMenu() {
    using namespace step_menu;
    menu_ = std::make_unique<QMenu>(uiText(kTitle));
    auto item = [](QMenu* m, const char* text, int id) { m->addAction(uiText(text))->setData(id); };
    const std::pair<const char*, int> places[] = {{kBefore, kCmdInsertBeforeFirst},
                                                  {kAfter, kCmdInsertAfterFirst}};
    const char* const buttons[] = {kLeft, kRight, kMiddle};
    for (const auto& [place, first] : places) {
        QMenu* sub = menu_->addMenu(uiText(place));
        for (int b = 0; b < 3; ++b) {
            QMenu* button = sub->addMenu(uiText(buttons[b]));
            // Each place takes six ids in a row, two for each button: releasing the middle button
            // (b = 2) after the line is kCmdInsertAfterFirst + 5. insertCommandFor has to match
            // this layout, and no command may have id 0, which openStepMenu reads as "nothing
            // chosen".
            item(button, kPress, first + 2 * b);
            item(button, kRelease, first + 2 * b + 1);
        }
    }
    // Kept in a member, as openStepMenu enables or disables it before each showing.
    modifyDelay_ = menu_->addAction(uiText(kModifyDelay));
    modifyDelay_->setData(kCmdModifyDelay);
    item(menu_.get(), kDelete, kCmdDelete);
    applyMenuStyle(menu_.get());
}

bool MacroPage::openStepMenu(QPoint globalPos, const std::function<int(QMenu&, QPoint)>& exec) {
    if (!stepList_ || recorder_.recording()) {
        return false;
    }
    const QRect rect = stepList_->clientRectOnScreen();
    const int line =
        lineUnderPointer(stepList_->topLine(), stepList_->lineHeight(), rect.top(), globalPos.y());
    // Selected before the menu opens, so the user sees which line it is for; a pointer outside the
    // lines leaves none selected.
    stepList_->selectLine(line);
    const bool open = editor_.menuRequested(line, stepList_->count(), rect.contains(globalPos));
    int id = 0;
    if (open) {
        if (!menu_) {
            buildMenu();
        }
        modifyDelay_->setEnabled(editor_.delayCommandEnabled());
        // A caller's exec stands in for the menu's own and returns the chosen command's id, or 0
        // for none.
        if (exec) {
            id = exec(*menu_, globalPos);
        } else if (QAction* a = menu_->exec(globalPos)) {
            id = a->data().toInt();
        }
    }
    if (!stepList_ || !macroList_) {
        return open; // the page went while the menu was open
    }
    // Tells the editor which line and macro are selected now, before the command runs, because
    // runStepCommand passes neither of them on.
    editor_.menuClosed(stepList_->selectedLine(), macroList_->currentRow());
    if (id != 0) {
        runStepCommand(id);
    }
    return open;
}

void MacroPage::runStepCommand(int id) {
    // Asked again here, since a recording could have started while the menu ran its event loop.
    const bool rec = recorder_.recording();
    if (id == kCmdModifyDelay) {
        if (stepList_ && editor_.mayEditDelay(rec)) {
            // This only opens the field. The new delay arrives later, through editDone and
            // commitDelayEdit.
            stepList_->beginEdit();
        }
        return;
    }
    StepEditor::Result r = StepEditor::Result::Ignored;
    if (id == kCmdDelete) {
        r = editor_.remove(rec);
    } else {
        r = editor_.insert(insertCommandFor(id), rec);
    }
    if (r == StepEditor::Result::Ignored) {
        return;
    }
    if (r == StepEditor::Result::Overflow) {
        c_.ui.messageBox(kMsgOverflow);
    }
    // Also after an overflow, so the list shows what the table holds. The macro is the one the
    // menu was opened for.
    refillStepList(editor_.menuMacro);
}

void MacroPage::commitDelayEdit() {
    if (!stepList_) {
        return;
    }
    // Runs after each editDone, also for a discarded edit, when the line still has its old text. A
    // kept text is already in the list's item by then, so it is read from there and not from the
    // field.
    const int line = editor_.currentLine;
    if (line < 0 || line >= stepList_->count()) {
        return; // no line of the list was edited
    }
    if (editor_.commitDelay(stepList_->item(line)->text().toStdString()) ==
        StepEditor::Result::Ignored) {
        return;
    }
    // Rebuilt from the table, so the line appears in the table's own wording and not as typed.
    refillStepList(editor_.menuMacro);
}

// ---- Saving

void MacroPage::noteSaved() {
    c_.macros.markSaved();
}

bool MacroPage::saveUnsaved() {
    // A recording the end of the program cuts short is dropped: its macro stays as it was.
    if (recorder_.recording()) {
        // The reverse of stopRecording's order: cancelled first, the recorder no longer takes keys
        // that the capture hands over while stopping.
        recorder_.cancel();
        capture().stop();
    }
    if (!c_.macros.unsaved()) {
        return true;
    }
    const auto r = saveMacros(c_.macros, c_.macroFilePath);
    if (r) {
        noteSaved();
    } else {
        // Told on stderr and by the result, not in a message box, so nothing here waits for the
        // user.
        std::fprintf(stderr, "rivelo: the macros could not be saved: %s\n", r.error.c_str());
    }
    return static_cast<bool>(r);
}

// ---- Keys

bool MacroPage::keyFiltered(int qtKey, bool press) {
    if (qtKey == Qt::Key_F10) {
        return true;
    }
    // Only the press is held back. The release has to get through, because ItemEditField ends its
    // edit on it: Enter's release leads to endEdit(true), editDone and commitDelayEdit.
    return press && (qtKey == Qt::Key_Escape || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter);
}

bool MacroPage::eventFilter(QObject* watched, QEvent* e) {
    const auto type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    // The window's own controls. The window itself does nothing with these keys (it is no
    // dialog that Escape or Enter would end), and an open function panel takes its keys there.
    auto* w = qobject_cast<QWidget*>(watched);
    // Menus and dialogs are windows of their own, so Escape and Enter keep working in them.
    if (w == nullptr || w == c_.window || w->window() != c_.window) {
        return false;
    }
    // True ends the event here; false lets it go on to the control.
    return keyFiltered(static_cast<QKeyEvent*>(e)->key(), type == QEvent::KeyPress);
}

} // namespace rivelo
