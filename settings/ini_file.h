#pragma once
// Private-profile (INI) files, the format of config.ini, Macro.dat and the skin layout files:
// - section and key names match case-insensitively (ASCII); blanks around names and values are
//   trimmed; a value in a matching pair of " or ' loses them; ';' lines are comments; a line
//   without '=' is no key; the first of duplicate sections or keys is the one seen;
// - a line ends at LF, CRLF or a lone CR, all three alike, also mixed in one file;
// - files are UTF-16LE with BOM, UTF-8 with or without BOM, or else the legacy code page (GBK);
// - a write replaces only that key's value (or appends the key to its section, or the section to
//   the file), keeps the file's encoding and every other line and line end byte for byte, and new
//   files are plain text with CRLF.
// Every write replaces the whole file through the program's FileStore (atomic and durable on the
// platform's store) and a failed write is reported to the caller.
#include "ports/file_store.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rivelo::ini {

enum class Encoding { Ansi, Utf8, Utf8Bom, Utf16Le };

using WriteResult = rivelo::WriteResult;

// An INI file in memory. Texts in and out are UTF-8.
class Document {
public:
    Document() = default;
    static Document parse(std::string_view bytes);
    // The file read whole (readWholeFile): a missing or unreadable file gives an empty document;
    // exists tells whether a file was read, read how the read went.
    static Document load(const std::string& path, bool* exists = nullptr);
    static Document load(const std::string& path, ReadResult* read);

    // The value as read into a buffer of bufferChars characters (at most bufferChars - 1 UTF-16
    // code units; 0: no limit). Missing section or key: empty.
    std::string get(std::string_view section, std::string_view key,
                    std::size_t bufferChars = 0) const;
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;

    // Every key of the document, read in one pass, for readers of many keys (get() and find()
    // scan the lines at each call). They read as get() reads them: the first of duplicate
    // sections and keys, names without regard to ASCII case.
    class Index {
    public:
        std::optional<std::string> find(std::string_view section, std::string_view key) const;
        std::string get(std::string_view section, std::string_view key) const {
            return find(section, key).value_or(std::string());
        }

    private:
        friend class Document;
        std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections_;
    };
    Index index() const;

    // Sets one key. Fails (and changes nothing) when a name or the value cannot be stored: line
    // breaks or NUL anywhere, '=' in the key, ']' in the section, a character that the file's
    // legacy code page does not have, or bytes that would make the file read in another encoding
    // (so that its other lines, or the new one, would read differently).
    WriteResult set(std::string_view section, std::string_view key, std::string_view value);

    std::string serialize() const;
    Encoding encoding() const { return encoding_; }

private:
    struct Line {
        std::string raw;  // bytes in the file's encoding, without the line end
        std::string eol;  // the line end as it was ("", LF, CRLF or CR in the file's encoding)
        std::string text; // UTF-8
    };
    struct Span {
        std::size_t header;
        std::size_t end; // one past the section's last line
    };
    // set() without its check that the rest of the file still reads the same.
    WriteResult place(std::string_view section, std::string_view key, std::string_view value);
    std::optional<Span> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const Span& s, std::string_view key) const;
    bool encodeLine(std::string_view utf8, std::string& raw) const;
    std::string newline() const;

    std::vector<Line> lines_;
    // A new file is plain text: ASCII, or UTF-8 for anything beyond ASCII.
    Encoding encoding_ = Encoding::Utf8;
    bool latin1_ = false;   // legacy bytes decoded as Latin-1 (no codec, or the codec refused)
    bool oddUtf16_ = false; // a UTF-16 file with a stray last byte: read, but never rewritten
};

bool fileExists(const std::string& path);

// One key read from, or written to, the file at path.
std::string getString(const std::string& path, std::string_view section, std::string_view key,
                      std::size_t bufferChars = 0);
WriteResult writeString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Several writes to one file as a single atomic replacement: readers see all of them or none.
// Read-modify-write cycles of the program's threads are serialised (the UI thread and the action
// executor both save profiles), so one never drops the other's keys.
class Batch {
public:
    explicit Batch(std::string path);
    Batch& set(std::string_view section, std::string_view key, std::string_view value);
    WriteResult commit();

private:
    std::unique_lock<std::mutex> lock_;
    std::string path_;
    ReadResult read_; // how the file was read (its bytes are not kept)
    Document doc_;
    WriteResult pending_;
};

// The store every write goes through. The program sets it once at start-up, before any thread
// writes (the platform's durable store); without one every write fails and says so.
void setFileStore(FileStore* store);
FileStore* fileStore();
// Replaces a whole file with these bytes through that store (atomic and durable), after the guard
// of files that were not read completely (beforeOverwrite).
WriteResult storeFile(const std::string& path, std::string_view bytes);

// The number conversion used for every stored number: leading blanks skipped, an optional sign,
// decimal digits up to the first other character; no digits give 0; saturates at the 32-bit range.
int toNumber(std::string_view text);

} // namespace rivelo::ini
