// The English face of the program's texts: the translation built into the program covers every
// fixed Chinese text the window, its boxes, its menus and the tray show; Chinese stays the
// source, byte for byte.
#include "window/ui_language.h"

#include "desktop/tray_icon.h"
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "settings/import_export.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"
#include "skin/skin_frame.h"
#include "window/macro_page.h"
#include "window/main_window.h"
#include "window/rules_dialog.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace rivelo {
namespace {

class UiLanguage : public ::testing::Test {
protected:
    void TearDown() override { applyLanguage(TextLanguage::Chinese); }
};

bool ascii(const QString& s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

TEST_F(UiLanguage, EveryFixedTextHasItsEnglish) {
    const char* texts[] = {kWindowTitle,          kTrayShowItem,       kTrayExitItem,
                           kMsgFileMissing,       kMsgIniRecordError,  kMsgInsertMouse,
                           kMsgColorKeyInvalid,   kMsgNotAProfileFile, kMsgNotAMacroFile,
                           kMsgSaveFailed,        kMsgNoKeyboard,      kMsgWindowKeysOnly,
                           kNoticeNoWaylandInput, step_menu::kBefore,  step_menu::kAfter,
                           step_menu::kLeft,      step_menu::kRight,   step_menu::kMiddle,
                           step_menu::kPress,     step_menu::kRelease, step_menu::kModifyDelay,
                           step_menu::kDelete};
    for (const char* t : texts) {
        EXPECT_EQ(uiText(t), QString::fromUtf8(t)) << "Chinese: " << t;
    }
    applyLanguage(TextLanguage::English);
    EXPECT_EQ(windowLanguage(), TextLanguage::English);
    for (const char* t : texts) {
        const QString en = uiText(t);
        EXPECT_NE(en, QString::fromUtf8(t)) << t;
        EXPECT_TRUE(ascii(en)) << t << " → " << en.toStdString();
    }
    EXPECT_EQ(uiText(kWindowTitle), QStringLiteral("Brenic Macro Gaming Mouse"));
    // Messages that go on with a reason or a path keep it.
    EXPECT_EQ(uiText(std::string(kMsgSaveFailed) + "/home/u/config.ini: disk full"),
              QStringLiteral("Saving failed: /home/u/config.ini: disk full"));
    // Texts of the user's own stay as they are.
    EXPECT_EQ(uiText(std::string("宏一")), QString::fromUtf8("宏一"));
    // The dialogs' own texts (their class is their context).
    EXPECT_EQ(RulesDialog::menuText(), QStringLiteral("Profiles by window…"));
    applyLanguage(TextLanguage::Chinese);
    EXPECT_EQ(uiText(kMsgInsertMouse), QString::fromUtf8(kMsgInsertMouse));
    EXPECT_EQ(RulesDialog::menuText(), QString::fromUtf8("按窗口切换配置…"));
}

TEST_F(UiLanguage, TrayFollowsTheSwitch) {
    QPixmap p(16, 16);
    p.fill(Qt::darkRed);
    TrayIcon tray(QIcon(p), uiText(kWindowTitle));
    applyLanguage(TextLanguage::English);
    tray.retranslate(uiText(kWindowTitle));
    EXPECT_EQ(tray.systemIcon()->toolTip(), QStringLiteral("Brenic Macro Gaming Mouse"));
    const QList<QAction*> items = tray.menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Show window"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Exit driver"));
    applyLanguage(TextLanguage::Chinese);
    tray.retranslate(uiText(kWindowTitle));
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("显示界面   "));
    EXPECT_EQ(tray.systemIcon()->toolTip(), QString::fromUtf8("Brenic宏编程游戏鼠"));
}

} // namespace
} // namespace rivelo
