// Where the program's files live: the decision table on a system in memory, and the first-start
// changes on the real file system.
#include "platform/fs/durable_file_store.h"
#include "platform/fs/posix_path_system.h"
#include "settings/autostart.h"
#include "settings/paths.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace rivelo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// A file system and environment in memory: only what is listed exists.
class MemoryPathSystem final : public PathSystem {
public:
    // One entry of the system. The map is flat: a path exists if it is a key, whether or not its
    // parent folders are listed.
    struct Node {
        bool folder = false;
        std::string bytes;
        bool writable = true;
        bool mine = true;
    };
    // A name that is missing here is unset, which is not the same as a name set to an empty value.
    std::map<std::string, std::string> env;
    std::string databaseHome;
    std::map<std::string, Node> nodes;
    // Adds up over calls, so a test that starts the program twice clears it in between.
    std::vector<std::string> made; // folders made, in order

    // Replaces whatever was at the path, which lets a test change the owner or the write
    // permission of a folder already there.
    void folder(const std::string& p, bool writable = true, bool mine = true) {
        nodes[p] = Node{true, {}, writable, mine};
    }
    void file(const std::string& p, std::string bytes = "x", bool mine = true) {
        nodes[p] = Node{false, std::move(bytes), true, mine};
    }
    // Null for a path that is not listed. The pointer stays good while other entries are added,
    // but not once its own entry is erased.
    const Node* at(const std::string& p) const {
        const auto it = nodes.find(p);
        return it == nodes.end() ? nullptr : &it->second;
    }

    std::optional<std::string> environment(const std::string& name) override {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::string userDatabaseHome() override { return databaseHome; }
    bool exists(const std::string& p) override { return at(p) != nullptr; }
    bool isFile(const std::string& p) override { return at(p) != nullptr && !at(p)->folder; }
    bool isFolder(const std::string& p) override { return at(p) != nullptr && at(p)->folder; }
    bool isWritableFolder(const std::string& p) override { return isFolder(p) && at(p)->writable; }
    // A path that does not exist counts as the user's, so a file still to be made is not refused
    // as somebody else's.
    bool ownedByUser(const std::string& p) override { return at(p) == nullptr || at(p)->mine; }
    bool makePrivateFolders(const std::string& p, std::string*) override {
        // Notes the request and lists only the folder itself, without its parents; the flat map
        // does not need them.
        made.push_back(p);
        folder(p);
        return true;
    }
    bool removeFile(const std::string& p, std::string*) override {
        nodes.erase(p);
        return true;
    }
    CopyOutcome copyIfAbsent(const std::string& from, const std::string& to,
                             std::string* error) override {
        // The target is looked at first: a file already there wins even if the source is missing.
        if (exists(to)) {
            return CopyOutcome::AlreadyThere;
        }
        if (!isFile(from)) {
            *error = "missing";
            return CopyOutcome::Failed;
        }
        // Only the bytes are taken over. The new file belongs to the user, whoever owns the
        // source.
        file(to, at(from)->bytes);
        return CopyOutcome::Created;
    }
};

// An installed program in /usr/bin with its factory files, and a user with a home.
MemoryPathSystem installed(const std::string& home = "/home/ann") {
    MemoryPathSystem s;
    // Not writable and without config.ini, so resolvePaths chooses the installed layout for
    // /usr/bin. A test that adds config.ini here still meets the missing write permission.
    s.folder("/usr/bin", false);
    s.folder("/usr/share/rivelo", false);
    s.file("/usr/share/rivelo/config.ini", "factory config");
    s.file("/usr/share/rivelo/Macro.dat", "factory macros");
    s.folder("/usr/share/rivelo/skins", false);
    s.file("/usr/share/rivelo/skins/defMacro.dat");
    s.env["HOME"] = home;
    s.folder(home);
    return s;
}

// Looks for a part of any one reason, so the tests depend on the telling words and not on whole
// sentences or their order.
bool mentions(const PathDecision& d, const std::string& text) {
    for (const auto& r : d.reasons) {
        if (r.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(PathDecision, PortableWhenTheFolderHoldsConfigAndIsWritable) {
    MemoryPathSystem s;
    s.folder("/work/build/bin");
    s.file("/work/build/bin/config.ini");
    // The last argument allows resolvePaths to make missing files. The portable layout makes none
    // even so: Macro.dat and skins are named below although neither exists.
    const auto d = resolvePaths("/work/build/bin", s, true);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.mode, PathMode::Portable);
    EXPECT_EQ(d.paths.configPath, "/work/build/bin/config.ini");
    EXPECT_EQ(d.paths.macroFilePath, "/work/build/bin/Macro.dat");
    EXPECT_EQ(d.paths.skinsFolder, "/work/build/bin/skins");
    EXPECT_EQ(d.paths.defMacroPath(), "/work/build/bin/skins/defMacro.dat");
    EXPECT_TRUE(d.created.empty());
    EXPECT_TRUE(s.made.empty());
    EXPECT_TRUE(mentions(d, "portable"));
}

TEST(PathDecision, InstalledLocations) {
    // The first fields arrange the system; the last four are the paths expected and a piece of the
    // reason given. The skins folder and defMacro.dat are decided separately, so a skins folder of
    // the user's own can go together with the shared factory macros.
    struct Case {
        const char* name;
        std::map<std::string, std::string> env; // on top of HOME=/home/ann
        bool unsetHome;
        std::string databaseHome;
        bool userSkins; // a skins folder below the data folder
        std::string config, skins, defMacro, reason;
    };
    const Case cases[] = {
        {"defaults",
         {},
         false,
         "",
         false,
         "/home/ann/.config/rivelo/config.ini",
         "/usr/share/rivelo/skins",
         "/usr/share/rivelo/skins/defMacro.dat",
         "the shared ones"},
        {"XDG folders",
         {{"XDG_CONFIG_HOME", "/x/cfg"}, {"XDG_DATA_HOME", "/x/data"}},
         false,
         "",
         true,
         "/x/cfg/rivelo/config.ini",
         "/x/data/rivelo/skins",
         "/usr/share/rivelo/skins/defMacro.dat", // the user's skin has no factory macros
         "$XDG_CONFIG_HOME is /x/cfg"},
        {"the user's skin below the default data folder",
         {},
         false,
         "",
         true,
         "/home/ann/.config/rivelo/config.ini",
         "/home/ann/.local/share/rivelo/skins",
         "/usr/share/rivelo/skins/defMacro.dat",
         "the user's own in"},
        {"relative XDG folders are ignored",
         {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_DATA_HOME", "data"}},
         false,
         "",
         false,
         "/home/ann/.config/rivelo/config.ini",
         "/usr/share/rivelo/skins",
         "/usr/share/rivelo/skins/defMacro.dat",
         "is not an absolute path: ignored"},
        {"empty XDG folders mean the defaults",
         {{"XDG_CONFIG_HOME", ""}},
         false,
         "",
         false,
         "/home/ann/.config/rivelo/config.ini",
         "/usr/share/rivelo/skins",
         "/usr/share/rivelo/skins/defMacro.dat",
         "holds no config.ini"},
        {"no $HOME: the user database",
         {},
         true,
         "/var/lib/ann",
         false,
         "/var/lib/ann/.config/rivelo/config.ini",
         "/usr/share/rivelo/skins",
         "/usr/share/rivelo/skins/defMacro.dat",
         "from the user database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = installed();
        // Laid over the HOME that installed() sets, so a case lists only what differs.
        for (const auto& [k, v] : c.env) {
            s.env[k] = v;
        }
        if (c.unsetHome) {
            s.env.erase("HOME");
        }
        s.databaseHome = c.databaseHome;
        if (c.userSkins) {
            // folderOfExecutable cuts off the last part of a path, so the added "/x" gives back
            // the skins folder itself.
            s.folder(folderOfExecutable(c.skins + "/x"));
        }
        // With false the paths are only worked out. That is why this passes although no config.ini
        // exists for the user yet.
        const auto d = resolvePaths("/usr/bin", s, false);
        ASSERT_TRUE(d.ok()) << d.error;
        EXPECT_EQ(d.mode, PathMode::Installed);
        EXPECT_EQ(d.paths.configPath, c.config);
        // Macro.dat lies beside config.ini: for /x/cfg/rivelo/config.ini it is
        // /x/cfg/rivelo/Macro.dat.
        EXPECT_EQ(d.paths.macroFilePath, folderOfExecutable(c.config) + "/Macro.dat");
        EXPECT_EQ(d.paths.skinsFolder, c.skins);
        EXPECT_EQ(d.paths.maskPath, c.skins + "/main_mask.jpg");
        EXPECT_EQ(d.paths.defMacroPath(), c.defMacro);
        EXPECT_EQ(d.factoryFolder, "/usr/share/rivelo");
        EXPECT_TRUE(mentions(d, c.reason)) << describePaths(d);
        EXPECT_TRUE(s.made.empty()); // without prepare nothing changes
        EXPECT_TRUE(d.created.empty());
    }
}

TEST(PathDecision, UserSkinWithItsOwnFactoryMacros) {
    auto s = installed();
    s.folder("/home/ann/.local/share/rivelo/skins");
    // Unlike the cases above, the user's skin now has its own defMacro.dat, and that one comes
    // before the shared file.
    s.file("/home/ann/.local/share/rivelo/skins/defMacro.dat");
    const auto d = resolvePaths("/usr/bin", s, false);
    EXPECT_EQ(d.paths.defMacroPath(), "/home/ann/.local/share/rivelo/skins/defMacro.dat");
}

TEST(PathDecision, ConfigInAReadOnlyFolderMeansInstalled) {
    auto s = installed();
    // Having config.ini is not enough for the portable layout; the folder must be writable too, or
    // settings could not be saved there.
    s.file("/usr/bin/config.ini");
    const auto d = resolvePaths("/usr/bin", s, false);
    EXPECT_EQ(d.mode, PathMode::Installed);
    EXPECT_TRUE(mentions(d, "holds config.ini but is not writable"));
}

// The factory folder is share/rivelo beside the program's folder, so a prefix such as /opt/rivelo
// needs no setting. /bin has the root as its parent, which gives /share/rivelo.
TEST(PathDecision, OtherPrefixes) {
    for (const auto& [bin, share] : std::vector<std::pair<std::string, std::string>>{
             {"/opt/rivelo/bin", "/opt/rivelo/share/rivelo"},
             {"/usr/local/bin", "/usr/local/share/rivelo"},
             {"", "/share/rivelo"},
             {"/bin", "/share/rivelo"}}) {
        MemoryPathSystem s;
        s.env["HOME"] = "/h";
        // No factory files exist in this system: the folder is named whether or not it is there.
        EXPECT_EQ(resolvePaths(bin, s, false).factoryFolder, share) << bin;
    }
}

TEST(PathDecision, FirstStartMakesTheUsersFilesFromTheFactoryCopies) {
    auto s = installed();
    const auto d = resolvePaths("/usr/bin", s, true);
    ASSERT_TRUE(d.ok()) << d.error;
    // One request for the innermost folder; making its parents is left to makePrivateFolders.
    EXPECT_EQ(s.made, std::vector<std::string>{"/home/ann/.config/rivelo"});
    EXPECT_EQ(d.created, (std::vector<std::string>{"/home/ann/.config/rivelo/config.ini",
                                                   "/home/ann/.config/rivelo/Macro.dat"}));
    EXPECT_EQ(s.at("/home/ann/.config/rivelo/config.ini")->bytes, "factory config");
    EXPECT_EQ(s.at("/home/ann/.config/rivelo/Macro.dat")->bytes, "factory macros");

    // The next start finds them and changes nothing.
    s.file("/home/ann/.config/rivelo/config.ini", "edited");
    // Still holds the folder from the first start, which would hide whether the second one made
    // any.
    s.made.clear();
    const auto again = resolvePaths("/usr/bin", s, true);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.created.empty());
    EXPECT_TRUE(s.made.empty());
    EXPECT_EQ(s.at("/home/ann/.config/rivelo/config.ini")->bytes, "edited");
    EXPECT_TRUE(mentions(again, "config.ini: the user's own"));
}

TEST(PathDecision, OnlyTheMissingFileIsMade) {
    auto s = installed();
    s.folder("/home/ann/.config/rivelo");
    // The two files are judged one at a time: an existing config.ini does not stop Macro.dat from
    // being made, and is not replaced along with it.
    s.file("/home/ann/.config/rivelo/config.ini", "mine");
    const auto d = resolvePaths("/usr/bin", s, true);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.created, std::vector<std::string>{"/home/ann/.config/rivelo/Macro.dat"});
    EXPECT_EQ(s.at("/home/ann/.config/rivelo/config.ini")->bytes, "mine");
    EXPECT_TRUE(s.made.empty());
}

TEST(PathDecision, TwoUsersKeepFilesOfTheirOwn) {
    auto s = installed("/home/ann");
    s.folder("/home/bob");
    const auto ann = resolvePaths("/usr/bin", s, true);
    // The system stays the same with ann's new files in it; only HOME changes. Bob must still get
    // two files of his own.
    s.env["HOME"] = "/home/bob";
    const auto bob = resolvePaths("/usr/bin", s, true);
    ASSERT_TRUE(ann.ok() && bob.ok());
    EXPECT_EQ(bob.paths.configPath, "/home/bob/.config/rivelo/config.ini");
    EXPECT_EQ(bob.created.size(), 2U);
    EXPECT_EQ(ann.paths.skinsFolder, bob.paths.skinsFolder); // the shared skin is read only
}

TEST(PathDecision, Refusals) {
    struct Case {
        const char* name;
        // Changes the installed system into the one that must be refused, before resolvePaths sees
        // it.
        void (*arrange)(MemoryPathSystem&);
        const char* error;
    };
    const Case cases[] = {
        {"no home at all", [](MemoryPathSystem& s) { s.env.erase("HOME"); }, "no home folder"},
        {"another user's folder",
         [](MemoryPathSystem& s) { s.folder("/home/ann/.config/rivelo", true, false); },
         "belongs to another user"},
        {"another user's config.ini",
         [](MemoryPathSystem& s) {
             // The folder is the user's and only the file is not, so the owner of the file has to
             // be checked as well as that of the folder.
             s.folder("/home/ann/.config/rivelo");
             s.file("/home/ann/.config/rivelo/config.ini", "theirs", false);
         },
         "config.ini belongs to another user"},
        {"no factory copy",
         [](MemoryPathSystem& s) { s.nodes.erase("/usr/share/rivelo/Macro.dat"); },
         "no Macro.dat in /home/ann/.config/rivelo and no factory copy "
         "/usr/share/rivelo/Macro.dat to make it from"},
        {"a program folder with config.ini that is not writable, and no factory copy",
         [](MemoryPathSystem& s) {
             // The error names the folder that cannot be written, because that is what ruled out
             // the portable layout; the missing factory copy alone would not explain it.
             s.file("/usr/bin/config.ini", "");
             s.nodes.erase("/usr/share/rivelo/config.ini");
         },
         "/usr/bin holds config.ini but is not writable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = installed();
        c.arrange(s);
        // Counted after arrange, so only what resolvePaths adds would show. With Macro.dat's
        // factory copy gone, config.ini could still be made, yet it must not be: both files are
        // checked before either is written.
        const auto before = s.nodes.size();
        const auto d = resolvePaths("/usr/bin", s, true);
        EXPECT_FALSE(d.ok());
        EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
        EXPECT_NE(describePaths(d).find("error: " + d.error), std::string::npos);
        EXPECT_EQ(s.nodes.size(), before); // nothing made
    }
}

TEST(PathDecision, Description) {
    auto s = installed();
    const auto text = describePaths(resolvePaths("/usr/bin", s, false));
    // Compared whole, so the order of the lines counts as well. The paths listed are those that
    // will be used; the last two reasons tell that the files are not there yet.
    EXPECT_EQ(text, "mode: installed\n"
                    "config: /home/ann/.config/rivelo/config.ini\n"
                    "macros: /home/ann/.config/rivelo/Macro.dat\n"
                    "skins: /usr/share/rivelo/skins\n"
                    "factory macros: /usr/share/rivelo/skins/defMacro.dat\n"
                    "factory files: /usr/share/rivelo\n"
                    "why:\n"
                    "  /usr/bin holds no config.ini: installed\n"
                    "  skins: the shared ones (no /home/ann/.local/share/rivelo/skins)\n"
                    "  config.ini: not there yet; made from /usr/share/rivelo/config.ini at the "
                    "first start\n"
                    "  Macro.dat: not there yet; made from /usr/share/rivelo/Macro.dat at the "
                    "first start\n");
}

TEST(Autostart, ExecArguments) {
    // The argument is escaped twice, for the quoted Exec argument and then for the string value of
    // the desktop entry. A dollar sign first gets one backslash, which is then doubled, so two
    // stand before it; a backslash becomes two and then four. A percent sign is doubled because
    // Exec uses it for field codes, and needs no quotes. A line break cannot be written in the
    // entry, so the result is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/rivelo", "/usr/bin/rivelo"},
        {"/opt/my tools/rivelo", "\"/opt/my tools/rivelo\""},
        {"/a/100%/rivelo", "/a/100%%/rivelo"},
        {"/a/$HOME/r", "\"/a/\\\\$HOME/r\""},
        {"/a/b\\c", "\"/a/b\\\\\\\\c\""},
        {"/a/it's", "\"/a/it's\""},
        {"/a/\"q\"", "\"/a/\\\\\"q\\\\\"\""},
        {"/a/line\nbreak", ""},
        {"", ""},
    };
    for (const auto& [arg, exec] : cases) {
        EXPECT_EQ(desktopExecArgument(arg), exec) << arg;
    }
}

TEST(Autostart, WritesAndRemovesTheEntry) {
    TempDir dir;
    platform::installFileStore();
    // The process's own environment, put back at the end.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string, because the pointer from getenv may no longer be good once setenv
    // changes the variable.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    platform::PosixPathSystem env;
    // Built while the variable points into the temporary folder. The path must be settled in the
    // constructor, since the variable is put back before file() is called.
    Autostart a(env, "/usr/bin/rivelo");
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_TRUE(a.available());
    EXPECT_EQ(a.file(), dir.file("cfg") + "/autostart/rivelo.desktop");
    EXPECT_EQ(a.command(), "/usr/bin/rivelo --tray");
    EXPECT_FALSE(a.enabled());
    // The cfg folder does not exist yet, so switching on must also make the folders on the way to
    // the entry.
    ASSERT_TRUE(a.set(true));
    EXPECT_TRUE(a.enabled());
    const std::string text = readFile(a.file());
    EXPECT_EQ(text, autostartDesktopEntry("/usr/bin/rivelo --tray"));
    // The line breaks on both sides make this match a whole line, with nothing after --tray.
    EXPECT_NE(text.find("\nExec=/usr/bin/rivelo --tray\n"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so 0 means the text
    // begins with this.
    EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\n", 0), 0U);
    ASSERT_TRUE(a.set(false));
    EXPECT_FALSE(a.enabled());
    // Switching off is about the result: with no entry left to remove it still succeeds.
    EXPECT_TRUE(a.set(false)); // already gone
}

TEST(Autostart, UnavailableWithoutAHomeOrAFullPath) {
    // Two systems, because s loses its HOME while t keeps it. In t only the program's path is at
    // fault: one is not absolute, the other has a line break that Exec cannot hold.
    auto s = installed();
    s.env.erase("HOME");
    EXPECT_FALSE(Autostart(s, "/usr/bin/rivelo").available());
    EXPECT_FALSE(Autostart(s, "/usr/bin/rivelo").set(true));
    auto t = installed();
    EXPECT_FALSE(Autostart(t, "rivelo").available());
    EXPECT_FALSE(Autostart(t, "/bin/new\nline").available());
    // Without XDG_CONFIG_HOME the entry goes below .config in the home folder.
    EXPECT_EQ(Autostart(t, "/usr/bin/rivelo").file(), "/home/ann/.config/autostart/rivelo.desktop");
}

// lstat looks at the path itself and does not follow a link. The mask drops the file type and
// keeps the permission bits; as st starts zeroed, a path that cannot be read gives 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PosixPathSystem, MakesPrivateFoldersAndCopiesWithoutReplacing) {
    TempDir dir;
    platform::PosixPathSystem sys;
    const std::string folder = dir.file("cfg/rivelo");
    std::string error;
    ASSERT_TRUE(sys.makePrivateFolders(folder, &error)) << error;
    // The folder in between is made private too, not just the last one.
    EXPECT_EQ(modeOf(dir.file("cfg")), 0700U);
    EXPECT_EQ(modeOf(folder), 0700U);
    EXPECT_TRUE(sys.isWritableFolder(folder));
    EXPECT_TRUE(sys.ownedByUser(folder));
    EXPECT_TRUE(sys.makePrivateFolders(folder, &error)); // already there

    writeFile(dir.file("factory.ini"), "factory");
    const std::string target = folder + "/config.ini";
    EXPECT_EQ(sys.copyIfAbsent(dir.file("factory.ini"), target, &error),
              PathSystem::CopyOutcome::Created);
    EXPECT_EQ(readFile(target), "factory");
    // The copy is readable and writable by its owner only.
    EXPECT_EQ(modeOf(target), 0600U);

    // Different text from the factory file, so a copy that replaced it would show in the next
    // read.
    writeFile(target, "the user's");
    EXPECT_EQ(sys.copyIfAbsent(dir.file("factory.ini"), target, &error),
              PathSystem::CopyOutcome::AlreadyThere);
    EXPECT_EQ(readFile(target), "the user's");

    // A link that leads nowhere is the user's too.
    std::filesystem::create_symlink(dir.file("nowhere"), folder + "/Macro.dat");
    // exists counts the link itself, while isFile asks for a real file behind it. If exists
    // followed the link, it would say false and the user's link would look like a missing file.
    EXPECT_TRUE(sys.exists(folder + "/Macro.dat"));
    EXPECT_FALSE(sys.isFile(folder + "/Macro.dat"));
    EXPECT_EQ(sys.copyIfAbsent(dir.file("factory.ini"), folder + "/Macro.dat", &error),
              PathSystem::CopyOutcome::AlreadyThere);

    // The target is free here, so the failure comes from the source, and the message must name it.
    EXPECT_EQ(sys.copyIfAbsent(dir.file("missing"), folder + "/other", &error),
              PathSystem::CopyOutcome::Failed);
    EXPECT_NE(error.find("missing"), std::string::npos);

    // No temporary file is left: only config.ini and the link.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) {
        ++entries;
    }
    // The failed copy to "other" must not leave an entry either.
    EXPECT_EQ(entries, 2);
}

TEST(PosixPathSystem, FolderThatCannotBeMade) {
    TempDir dir;
    // A plain file stands where a parent folder would have to be, so no folder can be made below
    // it, whatever the user's permissions.
    writeFile(dir.file("plain"), "x");
    platform::PosixPathSystem sys;
    std::string error;
    EXPECT_FALSE(sys.makePrivateFolders(dir.file("plain/rivelo"), &error));
    EXPECT_NE(error.find("plain"), std::string::npos);
}

} // namespace
} // namespace rivelo
