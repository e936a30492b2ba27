// The English face of the program's texts: the translation built into the program covers every
// fixed Chinese text the window, its boxes, its menus and the tray show; Chinese stays the
// source, byte for byte.
#include "window/ui_language.h"

#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "desktop/desktop_notifier.h"
#include "desktop/tray_icon.h"
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "device/simulated_mouse.h"
#include "painting/compose_frame.h"
#include "platform/fs/posix_path_system.h"
#include "ports/host_shell.h"
#include "ports/input_sink.h"
#include "settings/import_export.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"
#include "skin/skin_frame.h"
#include "skin_fixture.h"
#include "window/about_dialog.h"
#include "window/file_dialogs.h"
#include "window/macro_page.h"
#include "window/main_window.h"
#include "window/rules_dialog.h"
#include "window/virtual_mouse_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPixmap>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rivelo {
namespace {

// Switches the program between Chinese and English and checks that its fixed texts, tray, window
// menu, dialogs and fonts follow. applyLanguage changes a state shared by the whole process, which
// uiText and skinFont() without arguments consult when they are called. The fixture therefore
// returns to Chinese after each test, even one stopped by a failed assertion, so that the next
// test starts from the same language. An object that already exists has to catch up with a switch:
// the tray is told to retranslate, while the simulated mouse's window follows once events have
// been processed.
class UiLanguage : public ::testing::Test {
protected:
    void TearDown() override { applyLanguage(TextLanguage::Chinese); }
};

bool ascii(const QString& s) {
    // Chinese characters lie far above 0x80, so a single one left in a translation makes this
    // false. An empty string passes.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

TEST_F(UiLanguage, EveryFixedTextHasItsEnglish) {
    // The list is kept by hand, so a new fixed text is covered only once it is added here.
    const char* texts[] = {kWindowTitle,
                           kTrayShowItem,
                           kTrayExitItem,
                           kMsgFileMissing,
                           kMsgIniRecordError,
                           kMsgInsertMouse,
                           kMsgColorKeyInvalid,
                           kMsgNotAProfileFile,
                           kMsgNotAMacroFile,
                           kMsgSaveFailed,
                           kMsgNoKeyboard,
                           kMsgWindowKeysOnly,
                           kNoticeNoWaylandInput,
                           step_menu::kBefore,
                           step_menu::kAfter,
                           step_menu::kLeft,
                           step_menu::kRight,
                           step_menu::kMiddle,
                           step_menu::kPress,
                           step_menu::kRelease,
                           step_menu::kModifyDelay,
                           step_menu::kDelete,
                           kAutostartMenuItem,
                           kNoticesMenuItem,
                           kVirtualMouseMenuItem,
                           kAboutMenuItem,
                           kAboutCaption,
                           kAboutVersionLine,
                           kProfileFilesFilter,
                           kMacroFilesFilter,
                           kAllFilesFilter,
                           kVirtualMouseTitle,
                           kNoticeInputPortal,
                           kNoticeInputUinput,
                           kNoticeInputVirtualKeyboard,
                           kNoticeInputKwin,
                           kNoticePortalAsking,
                           kNoticePortalRefused,
                           kNoticePortalFailed,
                           kNoticePortalEnded};
    for (const char* t : texts) {
        // Runs before any switch and so relies on Chinese being the language at the start.
        EXPECT_EQ(uiText(t), QString::fromUtf8(t)) << "Chinese: " << t;
    }
    applyLanguage(TextLanguage::English);
    EXPECT_EQ(windowLanguage(), TextLanguage::English);
    for (const char* t : texts) {
        const QString en = uiText(t);
        // A text without a translation comes back unchanged, as the user's own texts do below, and
        // would fail here.
        EXPECT_NE(en, QString::fromUtf8(t)) << t;
        // The rules dialog's menu text is not in the list. Its English ends in an ellipsis
        // character, which is not ASCII, so it is compared in full further down.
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
    // Built while the language is still Chinese, so the English checked below has to come from
    // retranslate().
    TrayIcon tray(QIcon(p), uiText(kWindowTitle));
    applyLanguage(TextLanguage::English);
    // The tip is handed over as a finished text, so it has to be translated after the switch.
    tray.retranslate(uiText(kWindowTitle));
    EXPECT_EQ(tray.systemIcon()->toolTip(), QStringLiteral("Brenic Macro Gaming Mouse"));
    const QList<QAction*> items = tray.menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Show window"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Exit driver"));
    applyLanguage(TextLanguage::Chinese);
    tray.retranslate(uiText(kWindowTitle));
    // These are the actions fetched before the switch back. Their text has to change in place; a
    // menu built anew would leave the pointers behind.
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("显示界面   "));
    EXPECT_EQ(tray.systemIcon()->toolTip(), QString::fromUtf8("Brenic宏编程游戏鼠"));
}

// An environment variable set for one test and put back after it.
class ScopedEnv {
public:
    // Keeps the pointer to the name without copying it, so the name has to outlive the object, as
    // a string literal does.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv, which may invalidate what getenv returned. A
        // variable that was set but empty is kept as an empty string and so differs from one that
        // was not set.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Puts the old value back, or removes the variable if there was none. Nested objects for one
    // name unwind correctly because they are destroyed in reverse order.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, perhaps after another value had been set.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The window menu, as the program fills it, and the About box speak the face shown, switched
// either way.
TEST_F(UiLanguage, WindowMenuAndAboutBoxSpeakTheFaceShown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // The window runs on files in this folder, so they have to be there before initialize().
    test::copyBuiltProgram(folder);
    platform::PosixPathSystem system;
    // An optional lets the object be built inside the block below and still live on after it.
    std::optional<Autostart> autostart;
    {
        // The configuration folder points into the temporary one while Autostart is built, which
        // keeps the test away from the user's own autostart entries. The block ends right after
        // that and the variable is put back.
        const ScopedEnv config("XDG_CONFIG_HOME", folder + "/cfg");
        autostart.emplace(system, "/usr/bin/rivelo");
    }
    ASSERT_TRUE(autostart->available());
    SimulatedMouse mouse;
    NullInputSink input;
    NullHostShell shell;
    ProgramPorts ports{mouse, input, shell, SystemClock::instance(), &mouse};
    // The ports hold a plain pointer. Autostart is declared before the window and is therefore
    // destroyed after it.
    ports.autostart = &*autostart;
    MainWindow dlg(Paths::forFolder(folder), ports, [](QWidget*, const QString&) {});
    ASSERT_TRUE(dlg.initialize());
    // The texts are passed as functions and not as strings. They are asked again when a menu is
    // filled, which is how items added before a switch come out in the new language.
    dlg.addWindowMenuCheck([] { return uiText(kNoticesMenuItem); }, [] { return true; },
                           [](bool) {});
    dlg.addWindowMenuItem(&RulesDialog::menuText, [] {});
    dlg.addWindowMenuItem([] { return uiText(kVirtualMouseMenuItem); }, [] {});

    struct Face {
        TextLanguage language;
        std::vector<const char*> menu; // autostart, notices, rules, simulated mouse, About
        const char* aboutTitle;
        const char* aboutLine;
    };
    const Face faces[] = {
        {TextLanguage::English,
         {"Start with the desktop", "Desktop notices", "Profiles by window…",
          "Simulated mouse window", "About Rivelo..."},
         "About Rivelo",
         "Rivelo Version 1.0"},
        {TextLanguage::Chinese,
         {"随桌面启动", "桌面通知", "按窗口切换配置…", "模拟鼠标窗口", "关于 Rivelo..."},
         "关于 Rivelo",
         "Rivelo 版本 1.0"},
    };
    // The page is opened before the loop, so its controls already exist at both switches and have
    // to be given the new font. Controls created afterwards could pick it up on their own.
    dlg.macroPage().enter();
    for (const Face& f : faces) {
        dlg.switchLanguage(f.language);
        QMenu menu;
        // Filled after the switch and into a new menu each round, so no text from the round before
        // can remain.
        const MainWindow::WindowMenu m = dlg.fillWindowMenu(menu);
        ASSERT_NE(m.autostart, nullptr);
        // The sizes are asserted because the entries are indexed just below.
        ASSERT_EQ(m.checks.size(), 1U);
        ASSERT_EQ(m.items.size(), 2U);
        ASSERT_NE(m.about, nullptr);
        // Collected in the order of the table's menu column, since the two lists are compared
        // position by position.
        const QStringList shown{m.autostart->text(), m.checks[0]->text(), m.items[0]->text(),
                                m.items[1]->text(), m.about->text()};
        QStringList want;
        for (const char* t : f.menu) {
            want << QString::fromUtf8(t);
        }
        EXPECT_EQ(shown, want);
        // The macro page's controls, shown across the switch, take the face's font.
        ASSERT_TRUE(dlg.macroPage().shown());
        // Only the families are compared, so the resolution of 96 given here does not have to
        // match the window's.
        const QStringList families = skinFont(96, f.language).families();
        EXPECT_EQ(dlg.macroPage().stepList()->font().families(), families);
        EXPECT_EQ(dlg.macroPage().nameBox()->font().families(), families);

        AboutDialog about(QIcon(), &dlg);
        EXPECT_EQ(about.windowTitle(), QString::fromUtf8(f.aboutTitle));
        // Shown before measuring, because the label has its final width only after the dialog has
        // been laid out.
        about.show();
        // One fixed size, with room for its line; nothing to maximise.
        EXPECT_EQ(about.minimumSize(), about.maximumSize());
        EXPECT_FALSE(about.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        const QList<QLabel*> labels = about.findChildren<QLabel*>();
        const auto line = std::find_if(labels.begin(), labels.end(), [&f](const QLabel* l) {
            return l->text() == QString::fromUtf8(f.aboutLine);
        });
        // Stops the test if no label carries the line, as the iterator is dereferenced next.
        ASSERT_NE(line, labels.end());
        // The label must be at least as wide as its text in its own font, or the line would be cut
        // off in one of the languages.
        EXPECT_GE((*line)->width(),
                  QFontMetrics((*line)->font()).horizontalAdvance((*line)->text()));
        about.hide();
    }
}

// Qt's own texts (its file dialogs, its buttons) are Chinese in the Chinese face and Qt's English
// in the English one, at every switch.
TEST_F(UiLanguage, QtsOwnTextsFollowTheFace) {
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QLatin1Char('/') +
                         QString::fromUtf8(kQtChineseTexts) + QStringLiteral(".qm");
    // Qt's translations are a separate package, so a system without them skips the test instead of
    // failing it.
    if (!QFileInfo::exists(file)) {
        GTEST_SKIP() << "Qt's Chinese texts are not installed (qt6-translations-l10n)";
    }
    struct QtText {
        const char* context;
        const char* english;
        const char* chinese;
    };
    // Context and English text together are the key Qt looks up, so both must match Qt's own
    // spelling exactly. Without a match translate() returns the English text, which is what the
    // English round expects.
    const QtText texts[] = {{"QPlatformTheme", "Cancel", "取消"},
                            {"QFileDialog", "Look in:", "查找范围："}};
    // Chinese comes round twice to show that Qt's texts can be installed again after they were
    // taken out.
    for (const TextLanguage language :
         {TextLanguage::Chinese, TextLanguage::English, TextLanguage::Chinese}) {
        applyLanguage(language);
        const bool chinese = language == TextLanguage::Chinese;
        EXPECT_EQ(qtTextsInstalled(), chinese);
        for (const QtText& t : texts) {
            EXPECT_EQ(QCoreApplication::translate(t.context, t.english),
                      QString::fromUtf8(chinese ? t.chinese : t.english))
                << t.context << " " << t.english;
        }
    }
}

// The import and export dialogs name the files they list, in the face shown; the export
// suggests a file for the profile shown in the user's documents folder, else the home folder.
TEST_F(UiLanguage, FileDialogsSayWhatTheyListAndExportSuggestsAName) {
    struct Filters {
        TextLanguage language;
        FileKind kind;
        QStringList want;
    };
    const Filters filters[] = {
        {TextLanguage::Chinese, FileKind::Profile, {"配置文件 (*.ini)", "所有文件 (*)"}},
        {TextLanguage::Chinese, FileKind::Macros, {"宏文件 (*.dat)", "所有文件 (*)"}},
        {TextLanguage::English, FileKind::Profile, {"Profile files (*.ini)", "All files (*)"}},
        {TextLanguage::English, FileKind::Macros, {"Macro files (*.dat)", "All files (*)"}},
    };
    for (const Filters& f : filters) {
        applyLanguage(f.language);
        EXPECT_EQ(fileFilters(f.kind), f.want);
    }

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // These guards are declared after the temporary folder, so the environment is put back before
    // the folder is deleted.
    const ScopedEnv homeEnv("HOME", home.path().toStdString());
    // Qt looks in the configuration folder for a user-defined documents folder. This one does not
    // exist, so the answer is Documents under the temporary home.
    const ScopedEnv config("XDG_CONFIG_HOME", home.path().toStdString() + "/cfg");
    const QString documents = home.path() + QStringLiteral("/Documents");
    struct Export {
        bool documentsFolder;
        int profile;
        QString want;
    };
    // Profile 3 puts its number in the name, while 0 gives a name without one. The last case has
    // no documents folder and falls back to the home folder.
    const Export exports[] = {
        {true, 3, documents + QStringLiteral("/rivelo-profile-3.ini")},
        {true, 0, documents + QStringLiteral("/rivelo-profile.ini")},
        {false, 5, home.path() + QStringLiteral("/rivelo-profile-5.ini")},
    };
    ConsoleUiHost ui;
    for (const Export& e : exports) {
        if (e.documentsFolder) {
            ASSERT_TRUE(QDir().mkpath(documents));
        } else {
            // The rounds before this one created the folder, so it has to be taken away for the
            // fallback to show.
            ASSERT_TRUE(QDir(documents).removeRecursively());
        }
        SettingsState s;
        s.currentProfile = e.profile;
        std::vector<QString> asked;
        // The chooser passed in stands in for the file dialog: it notes the suggested path and
        // answers as if the user had cancelled.
        exportProfile(
            nullptr,
            [&asked](QWidget*, FileKind kind, bool save, const QString& where) {
                // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
                // lambda returns a QString.
                EXPECT_EQ(kind, FileKind::Profile);
                EXPECT_TRUE(save);
                asked.push_back(where);
                return QString(); // cancelled: nothing written
            },
            s, ui);
        // Comparing the whole list also shows that the chooser was asked exactly once.
        EXPECT_EQ(asked, std::vector<QString>{e.want}) << e.profile;
    }
}

// The simulated mouse's window is titled in the face shown, and follows a switch.
TEST_F(UiLanguage, TheSimulatedMouseWindowIsTitledInTheFaceShown) {
    SimulatedMouse mouse;
    // One window lives through all the switches, so a title set only at construction would fail in
    // the second round.
    VirtualMouseWindow w(mouse);
    const std::pair<TextLanguage, const char*> faces[] = {
        {TextLanguage::Chinese, "模拟鼠标"},
        {TextLanguage::English, "Rivelo virtual mouse"},
        {TextLanguage::Chinese, "模拟鼠标"},
    };
    for (const auto& [language, title] : faces) {
        applyLanguage(language);
        // Qt posts the language change to open windows, so the title is read only after pending
        // events have been handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(title));
        QStringList labels;
        for (const QLabel* l : w.findChildren<QLabel*>()) {
            labels << l->text();
        }
        // The title also appears as a label inside the window and has to change along with it.
        EXPECT_TRUE(labels.contains(QString::fromUtf8(title))) << title;
    }
}

// The family each run of a text is painted in with font.
QStringList familiesOfRuns(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    // The text has to be laid out as a line before glyphRuns() has anything to return.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // The raw font is the one really used after any fallback, which can differ from the family
        // the font asked for. A text that mixes scripts gives several runs, and a family may
        // appear more than once.
        families << run.rawFont().familyName();
    }
    return families;
}

// The Chinese face paints everything in the Song face, unsmoothed, as it always has; the English
// face paints Latin in the sans face, a point smaller, and the Chinese characters of a text in the
// Song face, at any resolution.
TEST_F(UiLanguage, EachFacePaintsLatinAndChineseInItsOwnFonts) {
    // Compared as a prefix below, so an installed family with a longer name, such as AR PL UMing
    // CN, passes too.
    const QString song = QStringLiteral("AR PL UMing");
    struct Case {
        TextLanguage language;
        const char* text;
        QString family; // of every run
    };
    const Case cases[] = {
        {TextLanguage::Chinese, "Middle click", song},
        {TextLanguage::Chinese, "宏一", song},
        {TextLanguage::English, "Middle click", QString::fromUtf8(kLatinFamily)},
        {TextLanguage::English, "宏一", song},
    };
    for (const Case& c : cases) {
        for (const int dpi : {96, 192}) {
            const QFont f = skinFont(dpi, c.language);
            // The size goes with the language and not with the characters: Chinese text in the
            // English face gets the Latin size as well.
            EXPECT_EQ(f.pixelSize(), c.language == TextLanguage::Chinese ? skinFontPixels(dpi)
                                                                         : latinFontPixels(dpi));
            // Checks both directions: smoothing is off in Chinese and must not be off in English.
            EXPECT_EQ(f.styleStrategy() == QFont::NoAntialias, c.language == TextLanguage::Chinese);
            const QStringList runs = familiesOfRuns(QString::fromUtf8(c.text), f);
            // With no runs the loop below would pass without having checked anything.
            ASSERT_FALSE(runs.isEmpty()) << c.text;
            for (const QString& family : runs) {
                EXPECT_TRUE(family.startsWith(c.family))
                    << c.text << " at " << dpi << ": " << family.toStdString();
            }
        }
    }
    // A mixed text: its Latin in the sans face, its Chinese in the Song face.
    const QStringList mixed =
        familiesOfRuns(QString::fromUtf8("Macro 宏一"), skinFont(96, TextLanguage::English));
    // Fallback has to work inside a single text, so both families must turn up among its runs;
    // their order is not checked.
    EXPECT_TRUE(mixed.contains(QString::fromUtf8(kLatinFamily)));
    EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(),
                            [&](const QString& f) { return f.startsWith(song); }));
    // The window's font follows the window's language.
    applyLanguage(TextLanguage::English);
    // Called without arguments, skinFont() takes the language last applied, so its families must
    // match those asked for by name.
    EXPECT_EQ(skinFont().families(), skinFont(96, TextLanguage::English).families());
    applyLanguage(TextLanguage::Chinese);
    EXPECT_EQ(skinFont().families(), songFamilies());
}

// Without the sans face installed, the English face asks fontconfig's sans for its Latin, and
// still the Song face for Chinese.
TEST_F(UiLanguage, WithoutTheSansFaceEnglishTakesFontconfigsSans) {
    // The expected name comes from Qt resolving the generic family on this machine, so no
    // particular font has to be installed.
    QFont sans(QStringLiteral("sans-serif"));
    sans.setStyleHint(QFont::SansSerif);
    // The flag tells the function whether the sans face is there, so both cases can be tested
    // whatever is installed.
    const QStringList families = skinFontFamilies(TextLanguage::English, false);
    ASSERT_GT(families.size(), 1);
    // A real family name is expected in front, not the generic "sans-serif".
    EXPECT_EQ(families.front(), QFontInfo(sans).family());
    EXPECT_FALSE(families.front().isEmpty());
    // The rest of the list is exactly the Song families, which supply the Chinese characters the
    // first family lacks.
    EXPECT_EQ(families.mid(1), songFamilies());
    EXPECT_EQ(skinFontFamilies(TextLanguage::English, true).front(),
              QString::fromUtf8(kLatinFamily));
    // The Chinese face does not use the sans face, so its absence changes nothing.
    EXPECT_EQ(skinFontFamilies(TextLanguage::Chinese, false), songFamilies());
}

} // namespace
} // namespace rivelo
