// The window's rules dialog: what its model writes to rules.ini (add, remove, the default), never
// over a file it could not read; and the dialog itself: the picker takes the next window that is
// not the program's own, and the list, the remove button and the default box reach the file.
#include "platform/fs/durable_file_store.h"
#include "window/rules_dialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace rivelo {
namespace {

// Checks what RulesDialogModel and RulesDialog do to a rules file in a temporary folder that is
// new for each test. A test calls the model or works the dialog's controls, then onDisk() loads
// the file afresh, so the comparison is with what was saved and not with what the model holds in
// memory. Focus changes are played by calling windowFocused() with a class, an executable and a
// title. Broken files are compared as raw bytes, because they cannot be loaded as rules.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RulesDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::installFileStore(); }
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Only names the file; each test starts without one unless it writes it itself.
        path_ = dir_.filePath(QStringLiteral("rules.ini")).toStdString();
    }
    FocusRules onDisk() const {
        const auto loaded = loadFocusRules(path_);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: a
        // failed load marks the test failed and the rules are still returned.
        EXPECT_EQ(loaded.status, RulesLoad::Ok) << loaded.problem;
        return loaded.rules;
    }

    QTemporaryDir dir_;
    std::string path_;
};

TEST_F(RulesDialogTest, ModelWritesEveryChangeToTheFile) {
    RulesDialogModel model(path_);
    ASSERT_TRUE(model.reload()); // no file yet: no rules
    EXPECT_TRUE(model.rules().rules.empty());

    const FocusRule game{RuleMatch::Class, "steam_app_730", 3};
    const FocusRule editor{RuleMatch::Exe, "code", 2};
    ASSERT_TRUE(model.add(game)) << model.problem();
    ASSERT_TRUE(model.add(editor)) << model.problem();
    // Rules stay in the order they were added, and a default of 0 stands for no default profile.
    EXPECT_EQ(onDisk(), (FocusRules{{game, editor}, 0}));

    ASSERT_TRUE(model.setDefault(4)) << model.problem();
    EXPECT_EQ(onDisk().defaultProfile, 4);
    // Going back to 0 shows that a default once set can be taken away again.
    ASSERT_TRUE(model.setDefault(0)) << model.problem();
    EXPECT_EQ(onDisk().defaultProfile, 0);

    // The rule to remove is given by its value, not its position, so a second removal of the same
    // rule finds nothing, fails and leaves the file as it was.
    ASSERT_TRUE(model.remove(game)) << model.problem();
    EXPECT_EQ(onDisk(), (FocusRules{{editor}, 0}));
    EXPECT_FALSE(model.remove(game)); // no longer there
    EXPECT_NE(model.problem().find("no longer in the file"), std::string::npos);
    EXPECT_EQ(onDisk(), (FocusRules{{editor}, 0}));
}

// A change made meanwhile by riveloctl is kept: each change reads the file first.
TEST_F(RulesDialogTest, ModelKeepsChangesMadeElsewhere) {
    RulesDialogModel model(path_);
    ASSERT_TRUE(model.add({RuleMatch::Class, "a", 1}));
    FocusRules elsewhere = onDisk();
    elsewhere.rules.push_back({RuleMatch::Title, "b", 2});
    // Saved behind the model's back: the model last saw rule "a" alone. An add that wrote from
    // memory would lose "b" and leave two rules instead of three.
    ASSERT_TRUE(saveFocusRules(path_, elsewhere));
    ASSERT_TRUE(model.add({RuleMatch::Class, "c", 3}));
    EXPECT_EQ(onDisk().rules.size(), 3u);
}

TEST_F(RulesDialogTest, ModelNeverWritesOverABrokenFile) {
    // Only the Match value is wrong here, so one bad value in one rule is enough to refuse the
    // whole file.
    const std::string broken = "[Rules]\nCount=1\n[Rule1]\nMatch=colour\nPattern=x\nProfile=1\n";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the model reads it.
    std::ofstream(path_) << broken;
    RulesDialogModel model(path_);
    EXPECT_FALSE(model.reload());
    EXPECT_FALSE(model.add({RuleMatch::Class, "a", 1}));
    EXPECT_FALSE(model.setDefault(2));
    EXPECT_NE(model.problem().find("[Rule1] Match"), std::string::npos) << model.problem();
    EXPECT_EQ(contents(path_), broken);
}

TEST_F(RulesDialogTest, PickerTakesTheNextWindowThatIsNotTheProgramsOwn) {
    RulesDialog dialog(path_, true);
    // The box counts from 0 and profiles from 1, so index 2 is profile 3, and index 0 further down
    // is profile 1.
    dialog.profileBox()->setCurrentIndex(2);       // 配置 3
    dialog.windowFocused({"steam_app_1", "", ""}); // not picking: nothing
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 0);

    dialog.addButton()->click();
    EXPECT_TRUE(dialog.picking());
    EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("10 秒")))
        << dialog.statusText().toStdString();
    // A window whose class equals the application's name counts as the program's own and leaves
    // the picker waiting. The name is asked for at run time because it is that of the test program
    // here.
    const std::string self = QCoreApplication::applicationName().toStdString();
    dialog.windowFocused({self, "", "Rivelo"}); // the program's own window
    EXPECT_TRUE(dialog.picking());
    // All three texts are given and the rule takes the class, so the class goes before the
    // executable and the title.
    dialog.windowFocused({"steam_app_730", "hl2_linux", "Counter-Strike"});
    EXPECT_FALSE(dialog.picking());
    EXPECT_EQ(onDisk(), (FocusRules{{{RuleMatch::Class, "steam_app_730", 3}}, 0}));
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(0), QStringLiteral("steam_app_730"));
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(1), QStringLiteral("配置 3"));

    // A window without a class is picked by its executable; the picker stops after one window.
    dialog.profileBox()->setCurrentIndex(0);
    dialog.addButton()->click();
    dialog.windowFocused({"", "factorio", "Factorio"});
    // Comes after the pick is done, so it must add nothing: two rules, not three.
    dialog.windowFocused({"other", "", ""});
    EXPECT_EQ(onDisk().rules.size(), 2u);
    EXPECT_EQ(onDisk().rules[1], (FocusRule{RuleMatch::Exe, "factorio", 1}));

    // A second click on the button stops the picking.
    dialog.addButton()->click();
    dialog.addButton()->click();
    EXPECT_FALSE(dialog.picking());
    dialog.windowFocused({"late", "", ""});
    EXPECT_EQ(onDisk().rules.size(), 2u);

    // Closing the dialog stops the picking too.
    dialog.show();
    dialog.addButton()->click();
    ASSERT_TRUE(dialog.picking());
    dialog.close();
    EXPECT_FALSE(dialog.picking());
    dialog.windowFocused({"after", "", ""});
    EXPECT_EQ(onDisk().rules.size(), 2u);
}

TEST_F(RulesDialogTest, RemoveAndDefaultReachTheFile) {
    ASSERT_TRUE(saveFocusRules(path_, {{{RuleMatch::Class, "a", 1},
                                        {RuleMatch::Title, "Civilization", 4},
                                        {RuleMatch::Exe, "code", 2}},
                                       5}));
    RulesDialog dialog(path_, true);
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
    // A title rule is shown as a phrase around its pattern and an executable rule with a suffix,
    // while a class rule shows the bare pattern.
    EXPECT_EQ(dialog.list()->topLevelItem(1)->text(0), QStringLiteral("标题含“Civilization”"));
    EXPECT_EQ(dialog.list()->topLevelItem(2)->text(0), QStringLiteral("code（程序文件）"));
    // The item's data is the profile number itself, so it is compared rather than the row's index.
    EXPECT_EQ(dialog.defaultBox()->currentData().toInt(), 5);
    EXPECT_FALSE(dialog.removeButton()->isEnabled()); // nothing chosen

    // Removing row 1 of three moves "code" up into row 1, where it becomes the current item, so
    // the button stays usable for another removal.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    ASSERT_TRUE(dialog.removeButton()->isEnabled());
    dialog.removeButton()->click();
    EXPECT_EQ(onDisk().rules,
              (std::vector<FocusRule>{{RuleMatch::Class, "a", 1}, {RuleMatch::Exe, "code", 2}}));
    EXPECT_EQ(dialog.list()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog.list()->currentItem(), dialog.list()->topLevelItem(1)); // the next rule
    EXPECT_TRUE(dialog.removeButton()->isEnabled());

    dialog.defaultBox()->setCurrentIndex(0); // 保持当前配置
    EXPECT_EQ(onDisk().defaultProfile, 0);
    // Looks the row up by profile number, so the test does not depend on how the rows are ordered.
    dialog.defaultBox()->setCurrentIndex(dialog.defaultBox()->findData(2));
    EXPECT_EQ(onDisk().defaultProfile, 2);
}

TEST_F(RulesDialogTest, ScreenReadersReadTheControlsByTheirLabels) {
    RulesDialog dialog(path_, true);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(dialog.list());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("窗口规则"));
    // A combo box's name is its choice; its label comes as the Label relation.
    const auto labelOf = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        // Returns at the first label found; a box without one gives an empty string, which fails
        // the comparisons below.
        for (const auto& [other, relation] : a->relations(QAccessible::Label)) {
            return other->text(QAccessible::Name);
        }
        return QString();
    };
    EXPECT_EQ(labelOf(dialog.defaultBox()), QStringLiteral("无规则符合时："));
    QStringList labels;
    // Goes through all combo boxes of the dialog, so one added later without a label fails here.
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        labels << labelOf(box);
    }
    labels.sort(); // by code point: 新 (U+65B0) before 无 (U+65E0)
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("新规则的配置："), QStringLiteral("无规则符合时：")}));
}

TEST_F(RulesDialogTest, NoPickingWhereTheDesktopDoesNotTellTheFocus) {
    // With false the add button is off, and the status text names the command that adds a rule
    // instead.
    RulesDialog dialog(path_, false);
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("riveloctl rule add")));
}

TEST_F(RulesDialogTest, BrokenFileIsSaidAndLeftAlone) {
    const std::string broken = "[Rules]\nCount=x\n";
    std::ofstream(path_) << broken;
    RulesDialog dialog(path_, true);
    // With the controls off, no change can be started from the dialog against a file it could not
    // read.
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.defaultBox()->isEnabled());
    EXPECT_TRUE(dialog.statusText().contains(QStringLiteral("规则文件有误")))
        << dialog.statusText().toStdString();
    EXPECT_EQ(contents(path_), broken);
}

} // namespace
} // namespace rivelo
