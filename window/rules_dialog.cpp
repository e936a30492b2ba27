/*
 * Lets the user edit the focus rules file through a list, a picker and a default choice. Each edit
 * goes from a widget's signal to the model, which reads the file, changes a copy of the rules and
 * saves it; refresh() then reads the file once more and fills the widgets from it after an
 * addition or a removal. List rows keep the order of the model's rules, so a row number is also a
 * rule index. A pick is under way exactly while the single-shot pick timer runs, and the focus
 * events passed in from outside complete it.
 */
#include "window/rules_dialog.h"

#include "desktop/focus_switch.h"
#include "painting/compose_frame.h"
#include "settings/profile_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace rivelo {
namespace {

// How long the picker waits for the user to focus the window.
constexpr int kPickSeconds = 10;

// Dark graphite with light text and red accents, in the skin's face, as the rest of the window.
constexpr const char* kStyle = R"(
QDialog { background: #15171c; }
QLabel { color: #d4d8e0; background: transparent; }
QLabel[role="title"] { color: #ffffff; }
QLabel[role="caption"] { color: #8a919e; }
QLabel[role="problem"] { color: #ff5a55; }
#accent { background: #e53935; }
QTreeWidget { background: #0a0b0e; color: #d4d8e0; border: 1px solid #272b34; outline: none; }
QTreeWidget::item { padding: 3px 2px; }
QTreeWidget::item:selected { background: #5a161b; color: #ffffff; }
QHeaderView::section { background: #1f222a; color: #8a919e; border: none;
                       border-bottom: 1px solid #272b34; padding: 3px 4px; }
QScrollBar:vertical { background: #101216; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #343944; min-height: 16px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QPushButton { color: #ffffff; background: #272b33; border: 1px solid #3a3f4a; border-radius: 4px;
              min-width: 64px; min-height: 26px; padding: 0 10px; }
QPushButton:hover { border-color: #e53935; }
QPushButton:pressed { background: #9a2026; border-color: #ff5a55; }
QPushButton:disabled { color: #5c626e; border-color: #272b34; }
QPushButton[role="primary"] { background: #b4272d; border-color: #e84a50; }
QPushButton[role="primary"]:hover { background: #c82c32; }
QComboBox { color: #ffffff; background: #1d2027; border: 1px solid #343944; border-radius: 3px;
            min-height: 24px; padding: 0 6px; }
QComboBox:hover { border-color: #e53935; }
QComboBox QAbstractItemView { background: #1d2027; color: #d4d8e0; border: 1px solid #343944;
                              selection-background-color: #5a161b; selection-color: #ffffff; }
)";

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// ---- The model

RulesDialogModel::RulesDialogModel(std::string path) : path_(std::move(path)) {}

// Any status other than Unreadable or Broken counts as usable. On failure the rules are emptied,
// so the dialog lists nothing rather than rules the file may no longer hold.
bool RulesDialogModel::reload() {
    const auto loaded = loadFocusRules(path_);
    if (loaded.status == RulesLoad::Unreadable || loaded.status == RulesLoad::Broken) {
        rules_ = {};
        problem_ = loaded.problem;
        return false;
    }
    rules_ = loaded.rules;
    problem_.clear();
    return true;
}

// The rules in memory are replaced only after the save succeeded. A failed save leaves them as the
// last reload read them.
bool RulesDialogModel::write(const FocusRules& rules) {
    const auto written = saveFocusRules(path_, rules);
    if (!written) {
        problem_ = path_ + ": " + written.error;
        return false;
    }
    rules_ = rules;
    problem_.clear();
    return true;
}

// Stops before writing when the file can't be used, since saving then would replace its content
// with the emptied rules. The rule goes into a copy, so one that addFocusRule refuses leaves
// rules_ untouched.
bool RulesDialogModel::add(const FocusRule& rule) {
    if (!reload()) {
        return false;
    }
    FocusRules changed = rules_;
    if (const auto added = addFocusRule(changed, rule); !added) {
        problem_ = path_ + ": " + added.error;
        return false;
    }
    return write(changed);
}

bool RulesDialogModel::remove(const FocusRule& rule) {
    if (!reload()) {
        return false;
    }
    FocusRules changed = rules_;
    // Looked up by value, not by row, because the reload above may have shifted the positions. Of
    // several equal rules the first one goes.
    const auto it = std::find(changed.rules.begin(), changed.rules.end(), rule);
    if (it == changed.rules.end()) {
        problem_ = path_ + ": the rule on \"" + rule.pattern + "\" is no longer in the file";
        return false;
    }
    changed.rules.erase(it);
    return write(changed);
}

bool RulesDialogModel::setDefault(int profile) {
    if (!reload()) {
        return false;
    }
    FocusRules changed = rules_;
    changed.defaultProfile = profile;
    return write(changed);
}

// ---- The dialog

RulesDialog::RulesDialog(const std::string& rulesPath, bool following, QWidget* parent)
    : QDialog(parent), model_(rulesPath), following_(following) {
    setWindowTitle(tr("按窗口切换配置"));
    setModal(false);
    // Closing only hides the dialog; the object stays and can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(QString::fromUtf8(kStyle));
    setFont(skinFont(logicalDpiY()));

    auto* accent = new QWidget(this);
    accent->setObjectName(QStringLiteral("accent"));
    accent->setFixedSize(3, 14);
    auto* title = new QLabel(tr("窗口规则"), this);
    title->setProperty("role", "title");
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(accent);
    heading->addWidget(title, 1);
    auto* caption =
        new QLabel(tr("程序的窗口获得焦点时，自动应用为它设定的配置；先符合的规则优先。"), this);
    caption->setProperty("role", "caption");
    caption->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("程序"), tr("配置")});
    list_->setAccessibleName(title->text());
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->setMinimumHeight(150);

    profile_ = new QComboBox(this);
    for (int p = 1; p <= kProfileCount; ++p) {
        // The profile number travels as the item's data, which windowFocused() reads back, so the
        // label's wording doesn't matter.
        profile_->addItem(profileName(p), p);
    }
    add_ = new QPushButton(this);
    add_->setProperty("role", "primary");
    remove_ = new QPushButton(tr("删除"), this);
    auto* addRow = new QHBoxLayout;
    // Each combo box is labelled by its label (its buddy): a screen reader reads the label with
    // the choice.
    auto* profileLabel = new QLabel(tr("新规则的配置："), this);
    profileLabel->setBuddy(profile_);
    addRow->addWidget(profileLabel);
    addRow->addWidget(profile_);
    addRow->addWidget(add_);
    addRow->addStretch(1);
    addRow->addWidget(remove_);

    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setMinimumHeight(36);

    default_ = new QComboBox(this);
    // Data 0 stands for keeping the current profile. As the first entry it is also the one
    // refresh() falls back to.
    default_->addItem(tr("保持当前配置"), 0);
    for (int p = 1; p <= kProfileCount; ++p) {
        default_->addItem(profileName(p), p);
    }
    auto* close = new QPushButton(tr("关闭"), this);
    auto* defaultRow = new QHBoxLayout;
    auto* defaultLabel = new QLabel(tr("无规则符合时："), this);
    defaultLabel->setBuddy(default_);
    defaultRow->addWidget(defaultLabel);
    defaultRow->addWidget(default_);
    defaultRow->addStretch(1);
    defaultRow->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addLayout(heading);
    layout->addWidget(caption);
    layout->addWidget(list_, 1);
    layout->addLayout(addRow);
    layout->addWidget(status_);
    layout->addLayout(defaultRow);
    resize(480, 400);

    pickTimer_.setSingleShot(true);
    // The single-shot timer is already inactive here, so picking() is false. stopPicking() is
    // still needed to end the ticking, release the hold and restore the button's text.
    connect(&pickTimer_, &QTimer::timeout, this, [this] {
        stopPicking();
        say(tr("%1 秒内没有窗口获得焦点，未添加规则。").arg(kPickSeconds), true);
    });
    tickTimer_.setInterval(1000);
    connect(&tickTimer_, &QTimer::timeout, this, [this] { tick(); });
    connect(add_, &QPushButton::clicked, this, [this] { startOrStopPicking(); });
    connect(remove_, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Connected after the boxes were filled: the first item added to an empty combo box changes
    // its current index, which would otherwise arrive here as a user's choice and write the file.
    connect(default_, &QComboBox::currentIndexChanged, this, [this](int i) { defaultChosen(i); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Not while the list is filled again: a button disabled for a moment loses the focus.
        if (!filling_) {
            remove_->setEnabled(!list_->selectedItems().isEmpty());
        }
    });

    add_->setText(tr("添加…"));
    add_->setEnabled(following_);
    refresh();
    if (!following_) {
        say(tr("此桌面不告知焦点窗口，无法选取程序；可用 riveloctl rule add 添加规则。"));
    }
}

QString RulesDialog::menuText() {
    return tr("按窗口切换配置…");
}

QString RulesDialog::profileName(int profile) const {
    return tr("配置 %1").arg(profile);
}

QString RulesDialog::statusText() const {
    return status_->text();
}

// The style sheet picks the label's colour by its role property. Qt doesn't evaluate such
// selectors again when a property changes, so the style is removed and applied anew.
void RulesDialog::say(const QString& text, bool problem) {
    status_->setProperty("role", problem ? "problem" : "");
    status_->style()->unpolish(status_);
    status_->style()->polish(status_);
    status_->setText(text);
}

// Reads the file first, then rebuilds the list and the default box from the model. With chosen at
// -1 no row is selected by this call.
void RulesDialog::refresh(int chosen) {
    const bool readable = model_.reload();
    // Holds back the handlers of both widgets while they are filled. Without it, setting the
    // default box below would count as a choice and write the file.
    filling_ = true;
    list_->clear();
    for (const auto& rule : model_.rules().rules) {
        QString program = fromUtf8(rule.pattern);
        switch (rule.match) {
        case RuleMatch::Class:
            break;
        case RuleMatch::Exe:
            program = tr("%1（程序文件）").arg(program);
            break;
        case RuleMatch::Title:
            program = tr("标题含“%1”").arg(program);
            break;
        }
        auto* item = new QTreeWidgetItem(list_, {program, profileName(rule.profile)});
        item->setToolTip(0, fromUtf8(rule.pattern));
    }
    if (const int count = list_->topLevelItemCount(); chosen >= 0 && count > 0) {
        // Clamped to the last row: after row 2 of three is removed, two rows remain and min(2, 1)
        // selects row 1.
        list_->setCurrentItem(list_->topLevelItem(std::min(chosen, count - 1)));
    }
    // findData gives -1 for a profile the box doesn't list, and max turns that into entry 0.
    default_->setCurrentIndex(std::max(0, default_->findData(model_.rules().defaultProfile)));
    filling_ = false;
    remove_->setEnabled(!list_->selectedItems().isEmpty());
    default_->setEnabled(readable);
    if (!readable) {
        // Adding and choosing a default stay disabled until a later refresh can read the file;
        // removal is off too, as the list is empty.
        add_->setEnabled(false);
        say(tr("规则文件有误，未作任何修改：%1").arg(fromUtf8(model_.problem())), true);
        std::fprintf(stderr, "rivelo: %s\n", model_.problem().c_str());
    } else {
        add_->setEnabled(following_);
    }
}

void RulesDialog::stopPicking() {
    pickTimer_.stop();
    tickTimer_.stop();
    // The flag is cleared before the callback runs, so each hold is released once, even if the
    // callback leads back here.
    if (std::exchange(holding_, false) && pickHold_) {
        pickHold_(false);
    }
    add_->setText(tr("添加…"));
}

void RulesDialog::hideEvent(QHideEvent* e) {
    if (picking()) {
        stopPicking();
        say({});
    }
    QDialog::hideEvent(e);
}

// One button both starts and cancels a pick, and picking() decides which.
void RulesDialog::startOrStopPicking() {
    if (picking()) {
        stopPicking();
        say(tr("已取消。"));
        return;
    }
    pickTimer_.start(kPickSeconds * 1000);
    tickTimer_.start();
    if (!holding_ && pickHold_) {
        holding_ = true;
        pickHold_(true);
    }
    secondsLeft_ = kPickSeconds;
    add_->setText(tr("取消"));
    // Called at once so that the prompt doesn't wait for the first interval. It shows 10 and
    // leaves 9 for the tick one second later.
    tick();
}

void RulesDialog::tick() {
    say(tr("请在 %1 秒内切换到要添加的程序窗口…").arg(secondsLeft_));
    secondsLeft_ = std::max(0, secondsLeft_ - 1);
}

void RulesDialog::windowFocused(const FocusedWindow& window) {
    // The program's own windows don't end the pick, so the user may return to this dialog and
    // still switch to the wanted program.
    if (!picking() || isOwnWindow(window)) {
        return;
    }
    // Ends the pick before anything else, so one pick takes one window, even when no rule can be
    // made from it.
    stopPicking();
    const int profile = profile_->currentData().toInt();
    const auto rule = ruleForWindow(window, profile);
    if (!rule) {
        say(tr("该窗口（%1）没有类名或程序名，无法添加规则。").arg(fromUtf8(window.title)), true);
        return;
    }
    if (!model_.add(*rule)) {
        std::fprintf(stderr, "rivelo: %s\n", model_.problem().c_str());
        refresh();
        say(tr("无法写入规则文件：%1").arg(fromUtf8(model_.problem())), true);
        return;
    }
    // The row count is taken before the list is rebuilt: with three rules it is 3, the index of
    // the fourth row.
    refresh(list_->topLevelItemCount()); // the new rule, last
    say(tr("已添加：%1 → %2").arg(fromUtf8(rule->pattern), profileName(profile)));
}

void RulesDialog::removeSelected() {
    const auto selected = list_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const int index = list_->indexOfTopLevelItem(selected.front());
    // Copied now for the final message, because refresh() clears the list and deletes its items.
    const QString program = selected.front()->text(0);
    if (index < 0 || index >= static_cast<int>(model_.rules().rules.size())) {
        return;
    }
    // The rule as shown: the file may have changed since.
    const FocusRule shown = model_.rules().rules[static_cast<std::size_t>(index)];
    // shown has to be a copy: remove() reloads the rules, which would leave a reference into the
    // old ones dangling.
    if (!model_.remove(shown)) {
        std::fprintf(stderr, "rivelo: %s\n", model_.problem().c_str());
        refresh();
        say(tr("无法删除规则：%1").arg(fromUtf8(model_.problem())), true);
        return;
    }
    // The rule that took its place (or the last one) is chosen next.
    refresh(index);
    say(tr("已删除：%1").arg(program));
}

void RulesDialog::defaultChosen(int index) {
    // Ignores changes made by refresh() itself, and an index of -1, which means that no entry is
    // current.
    if (filling_ || index < 0) {
        return;
    }
    const int profile = default_->itemData(index).toInt();
    if (!model_.setDefault(profile)) {
        std::fprintf(stderr, "rivelo: %s\n", model_.problem().c_str());
        // Puts the box back to the default the file holds, since the choice wasn't saved.
        refresh();
        say(tr("无法写入规则文件：%1").arg(fromUtf8(model_.problem())), true);
        return;
    }
    say(profile == 0 ? tr("无规则符合时保持当前配置。")
                     : tr("无规则符合时应用%1。").arg(profileName(profile)));
}

} // namespace rivelo
