#pragma once
// How the program reads its files and guards them before it writes over them.
//
// Reads: every file the program reads (config.ini, Macro.dat, imported files, the skin's layout
// files and images) is read whole through the installed FileStore, which opens it without
// blocking and reads only a regular file of at most a size no real file of its kind reaches; the
// check of a skin's images opens them under the same rules and reads their headers only. A named
// pipe, a device, a folder or a huge file is never read, so nothing can keep the program from
// starting or ending.
//
// Writes over a file that was not read completely: such a file is kept beside the new one
// ("<name>.unreadable-YYYYMMDD-HHMMSS") before the first write replaces it, and the program says
// so once. A file that cannot be read at all (no permission, not a regular file) is never
// rewritten.
#include "base/text_language.h"
#include "ports/file_store.h"

#include <cstddef>
#include <functional>
#include <string>

namespace rivelo {

// config.ini, Macro.dat, exported files and layout files are a few kilobytes (Macro.dat with
// twelve full macros in UTF-16 about 80 KB).
inline constexpr std::size_t kSettingsFileLimit = 1024 * 1024;
// The skin's JPEG and BMP images: a few hundred kilobytes at most.
inline constexpr std::size_t kSkinImageLimit = 16 * 1024 * 1024;

// The whole file through the installed store. Without a store (tools and tests that set none) a
// plain read of a regular file only.
ReadResult readWholeFile(const std::string& path, std::size_t limit = kSettingsFileLimit);
// The file opened under the same rules, for a reader that needs only part of it (an image's
// header); nothing read yet. Without a store the whole file is read and served from memory.
OpenResult openForReading(const std::string& path, std::size_t limit);

// Why a read failed ("这是一个文件夹，不是文件", "is a folder, not a file"); "" for Ok. The
// window's texts are in the window's language; the command-line tools ask for English.
std::string readFailureReason(const ReadResult& r, TextLanguage language = windowLanguage());
// "无法读取文件 <path>：<reason>", "<path>: <reason>".
std::string readFailureMessage(const std::string& path, const ReadResult& r,
                               TextLanguage language = windowLanguage());

// Marks the file at path as read incompletely (why: what was wrong, for the notice): before the
// next write over it, it is kept under a new name. Until then every write waits for that copy
// and fails when it cannot be made.
void keepBeforeOverwrite(const std::string& path, const std::string& why);
// Marks the file at path as unreadable: every write over it fails with why.
void neverOverwrite(const std::string& path, const std::string& why);
// Forgets the marks of path (a file chosen anew, a test).
void clearFileMarks(const std::string& path);

// Called by every write before it replaces the file at path: keeps the copy a mark asks for, or
// refuses. Ok when the write may go on.
WriteResult beforeOverwrite(FileStore& store, const std::string& path);

// What the user is told about a file: a line short enough for the window's status line, and the
// whole story (the path, the reason) for the log and the tools.
struct FileNotice {
    std::string brief;
    std::string full;
    bool empty() const { return full.empty(); }
    // Appends another notice ("；" between them).
    void add(const FileNotice& more);
};

// The last part of a path ("config.ini").
std::string fileNameOf(const std::string& path);

// Where notices about the user's files go (a copy kept aside). The program shows them in the
// window; without a handler they go to stderr. Called on the thread that writes.
void setFileNoticeHandler(std::function<void(const FileNotice&)> handler);
void fileNotice(const FileNotice& notice);

} // namespace rivelo
