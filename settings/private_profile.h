#pragma once
// Private-profile (INI) files, read and written the way Windows does, so a config.ini, Macro.dat
// or skin layout file moves between the two systems unchanged:
// - section and key names match case-insensitively (ASCII); blanks around names and values are
//   trimmed; a value in a matching pair of " or ' loses them; ';' lines are comments; a line
//   without '=' is no key; the first of duplicate sections or keys is the one seen;
// - files are UTF-16LE with BOM, UTF-8 with or without BOM, or else the legacy code page (GBK);
// - a write replaces only that key's value (or appends the key to its section, or the section to
//   the file), keeps the file's encoding and every other line byte for byte, and new files are
//   plain text with CRLF.
// Unlike the Windows services, every write replaces the file atomically (temporary file in the
// same folder, flushed, renamed over the old one) and a failed write is reported to the caller.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo::ini {

enum class Encoding { Ansi, Utf8, Utf8Bom, Utf16Le };

struct WriteResult {
    bool ok = true;
    std::string error; // why the write failed, for the user or the log
    explicit operator bool() const { return ok; }
    static WriteResult failure(std::string why) { return {false, std::move(why)}; }
};

// An INI file in memory. Texts in and out are UTF-8.
class Document {
public:
    Document() = default;
    static Document parse(std::string_view bytes);
    // Missing file: an empty document; other read errors set *error when given.
    static Document load(const std::string& path, bool* exists = nullptr);

    // The value as the Windows reader returns it into a buffer of bufferChars characters
    // (at most bufferChars - 1 UTF-16 code units; 0: no limit). Missing section or key: empty.
    std::string get(std::string_view section, std::string_view key,
                    std::size_t bufferChars = 0) const;
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    bool hasSection(std::string_view section) const;

    // Sets one key. Fails (and changes nothing) when a name or the value cannot be stored: line
    // breaks or NUL anywhere, '=' in the key, ']' in the section, a character that the file's
    // legacy code page does not have.
    WriteResult set(std::string_view section, std::string_view key, std::string_view value);

    std::string serialize() const;
    Encoding encoding() const { return encoding_; }

private:
    struct Line {
        std::string raw;  // bytes in the file's encoding, without the line end
        std::string eol;  // the line end as it was ("", "\n", "\r\n" in the file's encoding)
        std::string text; // UTF-8
    };
    struct Span {
        std::size_t header;
        std::size_t end; // one past the section's last line
    };
    std::optional<Span> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const Span& s, std::string_view key) const;
    bool encodeLine(std::string_view utf8, std::string& raw) const;
    std::string newline() const;

    std::vector<Line> lines_;
    // A new file is plain text: ASCII as Windows writes it, UTF-8 for anything beyond ASCII.
    Encoding encoding_ = Encoding::Utf8;
    bool latin1_ = false;   // legacy bytes decoded as Latin-1 (no codec, or the codec refused)
    bool oddUtf16_ = false; // a UTF-16 file with a stray last byte: read, but never rewritten
};

bool fileExists(const std::string& path);

// GetPrivateProfileString / WritePrivateProfileString, one key at a time.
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
    Document doc_;
    WriteResult pending_;
};

// Replaces the file at path with bytes: temporary file in the same folder, flushed, renamed over
// the old one (a symbolic link is followed, the old file's permissions are kept).
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes);
// Called with the temporary file's path before the rename; the platform installs an fsync here.
void setDurableSyncHook(void (*hook)(const std::string& path));

// The number conversion used for every stored number: leading blanks skipped, an optional sign,
// decimal digits up to the first other character; no digits give 0; saturates at the 32-bit range.
int toNumber(std::string_view text);

} // namespace rivelo::ini
