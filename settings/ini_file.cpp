/*
 * Reads and edits INI text as a list of lines, each holding its original bytes and ending beside a
 * UTF-8 copy for parsing, so a rewrite leaves the other lines' contents as they were. Reading goes
 * from load through parse to find, get or an Index. Writing goes through a Batch, which holds a
 * process-wide mutex from its load to the store in commit. The bytes go to the FileStore given to
 * setFileStore, which must be called before a write can succeed.
 */
#include "settings/ini_file.h"

#include "base/text_codec.h"
#include "settings/file_access.h"

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rivelo::ini {
namespace {

namespace fs = std::filesystem;

// The pointer is never deleted here, so the store must outlive the writes that use it.
std::atomic<FileStore*> gStore{nullptr};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Folds ASCII letters only, whatever the locale, so names with letters such as É and é match only
// in the same case.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A line's meaning: a section header, a key, or nothing.
struct Parsed {
    enum Kind { Other, Section, Key } kind = Other;
    std::string_view name;
    std::string_view value;
};

// Splits at the first '=', so "a=b=c" is key "a" with value "b=c"; outside headers, a line with no
// '=' has no meaning. The returned views point into the text passed in, which must outlive them.
Parsed parseLine(std::string_view text) {
    const auto t = trim(text);
    if (t.empty() || t.front() == ';') {
        return {};
    }
    if (t.front() == '[') {
        const auto close = t.find(']');
        return {Parsed::Section,
                trim(t.substr(1, close == std::string_view::npos ? t.npos : close - 1)),
                {}};
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) {
        return {};
    }
    auto value = trim(t.substr(eq + 1));
    // One matching pair of quotes is removed after the trim, so blanks inside the quotes survive.
    // The size test keeps a lone quote character from counting as its own pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return {Parsed::Key, trim(t.substr(0, eq)), value};
}

// Cuts a value to what fits a buffer of bufferChars UTF-16 units including the terminator; 0 means
// no limit. With bufferChars 4, three units fit: "ab" and an emoji stored as a surrogate pair take
// four, the cut leaves half the emoji, and dropping that half gives "ab".
std::string limitUnits(std::string_view value, std::size_t bufferChars) {
    if (bufferChars == 0) {
        return std::string(value);
    }
    auto u = utf8ToUtf16(value);
    const std::size_t max = bufferChars - 1;
    if (u.size() <= max) {
        return std::string(value);
    }
    u.resize(max);
    if (!u.empty() && u.back() >= 0xD800 && u.back() <= 0xDBFF) {
        u.pop_back(); // half a surrogate pair cannot be shown
    }
    return utf16ToUtf8(u);
}

bool hasLineBreakOrNul(std::string_view s) {
    // The length 3 is given because a view built from the bare literal would end at the NUL and
    // not search for it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

// Chooses the encoding from the whole file: a BOM decides first, then valid UTF-8, which includes
// plain ASCII, and what remains is legacy text. Each line's text is UTF-8, while raw and eol
// together keep the exact bytes.
Document Document::parse(std::string_view bytes) {
    Document d;
    bool utf16 = false;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        d.encoding_ = Encoding::Utf16Le;
        utf16 = true;
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        d.encoding_ = Encoding::Utf8Bom;
    } else if (isValidUtf8(bytes)) {
        d.encoding_ = Encoding::Utf8;
    } else {
        d.encoding_ = Encoding::Ansi;
        const auto* codec = legacyCodec();
        std::string probe;
        d.latin1_ = codec == nullptr || !codec->decode(bytes, probe);
    }

    // The BOM stays as the first bytes of the first line's raw text, invisible to parsing.
    const std::size_t unit = utf16 ? 2 : 1;
    // In UTF-16 both bytes must match: U+010A is stored as 0A 01 and is no line feed. The caller
    // must make sure that a full unit starts at i.
    const auto unitIs = [&](std::size_t i, char c) {
        return bytes[i] == c && (!utf16 || bytes[i + 1] == 0);
    };
    std::size_t bomLen = utf16 ? 2 : (d.encoding_ == Encoding::Utf8Bom ? 3 : 0);
    std::size_t start = 0;
    while (start < bytes.size()) {
        // The line ends at the first LF, CR or CRLF; without one it runs to the end of the file.
        std::size_t contentEnd = bytes.size();
        std::size_t next = bytes.size();
        for (std::size_t i = start; i + unit <= bytes.size(); i += unit) {
            if (unitIs(i, '\n') || unitIs(i, '\r')) {
                contentEnd = i;
                next = i + unit;
                if (unitIs(i, '\r') && next + unit <= bytes.size() && unitIs(next, '\n')) {
                    next += unit;
                }
                break;
            }
        }
        if (contentEnd == bytes.size() && utf16 && (bytes.size() - start) % 2 == 1) {
            d.oddUtf16_ = true; // odd trailing byte: kept, ignored by the parser
        }
        Line line;
        line.eol = std::string(bytes.substr(contentEnd, next - contentEnd));
        line.raw = std::string(bytes.substr(start, contentEnd - start));
        const std::string_view content = std::string_view(line.raw).substr(bomLen);
        if (utf16) {
            std::u16string u;
            for (std::size_t k = 0; k + 1 < content.size(); k += 2) {
                u.push_back(
                    static_cast<char16_t>(static_cast<unsigned char>(content[k]) |
                                          (static_cast<unsigned char>(content[k + 1]) << 8)));
            }
            line.text = utf16ToUtf8(u);
        } else if (d.encoding_ == Encoding::Ansi) {
            if (d.latin1_ || !legacyCodec()->decode(content, line.text)) {
                line.text = latin1ToUtf8(content);
            }
        } else {
            line.text = std::string(content);
        }
        bomLen = 0;
        d.lines_.push_back(std::move(line));
        start = next;
    }
    return d;
}

Document Document::load(const std::string& path, bool* exists) {
    ReadResult read;
    Document d = load(path, &read);
    if (exists != nullptr) {
        *exists = read.ok();
    }
    return d;
}

Document Document::load(const std::string& path, ReadResult* read) {
    ReadResult r = readWholeFile(path);
    // A failed read gives an empty document, in which lookups find nothing; only the read result
    // tells that from an empty file.
    Document d = r.ok() ? parse(r.bytes) : Document{};
    if (read != nullptr) {
        r.bytes.clear();
        *read = std::move(r);
    }
    return d;
}

namespace {

std::string lowerCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = lower(c);
    }
    return out;
}

} // namespace

// Collects the keys in one pass, where find parses lines again on each call. The result holds
// copies, so a later set does not show in it.
Document::Index Document::index() const {
    Index index;
    std::unordered_map<std::string, std::string>* keys = nullptr;
    for (const auto& line : lines_) {
        const auto p = parseLine(line.text);
        if (p.kind == Parsed::Section) {
            // A section seen before: only its first copy is read.
            const auto [it, fresh] = index.sections_.try_emplace(lowerCopy(p.name));
            // Null makes the loop skip keys, both those before the first header and those of a
            // repeated section. The pointer stays valid as sections are added, since unordered_map
            // does not move its elements on a rehash.
            keys = fresh ? &it->second : nullptr;
        } else if (p.kind == Parsed::Key && keys != nullptr) {
            keys->try_emplace(lowerCopy(p.name), std::string(p.value));
        }
    }
    return index;
}

std::optional<std::string> Document::Index::find(std::string_view section,
                                                 std::string_view key) const {
    const auto s = sections_.find(lowerCopy(section));
    if (s == sections_.end()) {
        return std::nullopt;
    }
    const auto k = s->second.find(lowerCopy(key));
    if (k == s->second.end()) {
        return std::nullopt;
    }
    return k->second;
}

// The span's end is one past the section's last line: with "[A]", "x=1", "[B]" at indexes 0 to 2,
// A gives 0 and 2. The first matching header wins.
std::optional<Document::Span> Document::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto p = parseLine(lines_[i].text);
        if (p.kind == Parsed::Section && equalsNoCase(p.name, section)) {
            std::size_t end = i + 1;
            while (end < lines_.size() && parseLine(lines_[end].text).kind != Parsed::Section) {
                ++end;
            }
            return Span{i, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> Document::findKey(const Span& s, std::string_view key) const {
    for (std::size_t i = s.header + 1; i < s.end; ++i) {
        const auto p = parseLine(lines_[i].text);
        if (p.kind == Parsed::Key && equalsNoCase(p.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Document::find(std::string_view section, std::string_view key) const {
    const auto s = findSection(section);
    if (!s) {
        return std::nullopt;
    }
    const auto k = findKey(*s, key);
    if (!k) {
        return std::nullopt;
    }
    return std::string(parseLine(lines_[*k].text).value);
}

bool Document::hasSection(std::string_view section) const {
    return findSection(section).has_value();
}

std::string Document::get(std::string_view section, std::string_view key,
                          std::size_t bufferChars) const {
    const auto v = find(section, key);
    return v ? limitUnits(*v, bufferChars) : std::string();
}

bool Document::encodeLine(std::string_view utf8, std::string& raw) const {
    switch (encoding_) {
    case Encoding::Utf16Le: {
        raw.clear();
        for (const char16_t u : utf8ToUtf16(utf8)) {
            raw.push_back(static_cast<char>(u & 0xFF));
            raw.push_back(static_cast<char>(u >> 8));
        }
        return true;
    }
    case Encoding::Ansi:
        if (latin1_ || legacyCodec() == nullptr) {
            return utf8ToLatin1(utf8, raw);
        }
        return legacyCodec()->encode(utf8, raw);
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        raw = std::string(utf8);
        return true;
    }
    return false;
}

// Takes the first line ending found in the file, so added lines match it, or CRLF in the file's
// encoding when there is none.
std::string Document::newline() const {
    for (const auto& l : lines_) {
        if (!l.eol.empty()) {
            return l.eol;
        }
    }
    return encoding_ == Encoding::Utf16Le ? std::string("\r\0\n\0", 4) : std::string("\r\n");
}

// Makes the change through place, then parses the serialized result and compares the text of the
// lines. Either failure puts back the saved lines, so a refused write leaves the document as it
// was.
WriteResult Document::set(std::string_view section, std::string_view key, std::string_view value) {
    auto before = lines_;
    if (auto placed = place(section, key, value); !placed) {
        lines_ = std::move(before);
        return placed;
    }
    // A file's encoding is found from all of its bytes, so new bytes can change how the lines
    // around them read (the one byte that made a file legacy text, or Latin-1 rather than the
    // code page, replaced). Such a write would silently change other keys: it is refused.
    const auto again = parse(serialize());
    // For example, a Latin-1 file holds byte E9 in one value and C3 A9 in another. Replacing E9
    // with plain "e" leaves valid UTF-8, so C3 A9 would turn from two characters into "é"; the
    // texts differ and the write is refused.
    bool same = again.lines_.size() == lines_.size();
    for (std::size_t i = 0; same && i < lines_.size(); ++i) {
        same = again.lines_[i].text == lines_[i].text;
    }
    if (!same) {
        lines_ = std::move(before);
        return WriteResult::failure(
            "the value would change how the rest of the file reads (its text encoding)");
    }
    // The encoding can change while the texts stay equal: once the last non-ASCII byte of a legacy
    // file is gone, it parses as UTF-8. Later writes must then encode "é" as C3 A9, not as E9.
    encoding_ = again.encoding_;
    latin1_ = again.latin1_;
    return {};
}

WriteResult Document::place(std::string_view section, std::string_view key,
                            std::string_view value) {
    if (hasLineBreakOrNul(section) || hasLineBreakOrNul(key) || hasLineBreakOrNul(value)) {
        return WriteResult::failure("line breaks cannot be stored in an INI file");
    }
    if (oddUtf16_) {
        return WriteResult::failure(
            "the UTF-16 file is damaged (odd number of bytes); not rewritten");
    }
    if (section.find(']') != std::string_view::npos || trim(section).empty()) {
        return WriteResult::failure("invalid section name");
    }
    // parseLine would split at an '=' inside the key, and would take a leading '[' or ';' for a
    // header or a comment.
    if (key.find('=') != std::string_view::npos || trim(key).empty() || trim(key).front() == '[' ||
        trim(key).front() == ';') {
        return WriteResult::failure("invalid key name");
    }
    Line fresh;
    auto span = findSection(section);
    std::optional<std::size_t> at = span ? findKey(*span, key) : std::nullopt;
    if (at) {
        // Keep the key as the file spells it, replace only the value.
        const auto& text = lines_[*at].text;
        const auto eq = text.find('=');
        fresh.text =
            std::string(trim(std::string_view(text).substr(0, eq))) + "=" + std::string(value);
        fresh.eol = lines_[*at].eol;
    } else {
        fresh.text = std::string(trim(key)) + "=" + std::string(value);
        fresh.eol = newline();
    }
    if (!encodeLine(fresh.text, fresh.raw)) {
        return WriteResult::failure("the text cannot be stored in this file's encoding");
    }
    if (at) {
        // A BOM at the start of the file stays in front of the first line.
        const std::size_t bom = *at == 0 ? (encoding_ == Encoding::Utf16Le   ? 2
                                            : encoding_ == Encoding::Utf8Bom ? 3
                                                                             : 0)
                                         : 0;
        fresh.raw = lines_[*at].raw.substr(0, bom) + fresh.raw;
        lines_[*at] = std::move(fresh);
        return {};
    }
    // A last line without an ending would run into what follows: "k=1" and a new header would be
    // stored as "k=1[B]".
    if (!lines_.empty() && lines_.back().eol.empty()) {
        lines_.back().eol = newline();
    }
    if (span) {
        // After the section's last line that is not blank.
        std::size_t pos = span->end;
        while (pos > span->header + 1 && trim(lines_[pos - 1].text).empty()) {
            --pos;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(fresh));
        return {};
    }
    Line header;
    header.text = "[" + std::string(trim(section)) + "]";
    header.eol = newline();
    if (!encodeLine(header.text, header.raw)) {
        return WriteResult::failure("the text cannot be stored in this file's encoding");
    }
    if (lines_.empty()) {
        if (encoding_ == Encoding::Utf16Le) {
            header.raw.insert(0, "\xFF\xFE");
        } else if (encoding_ == Encoding::Utf8Bom) {
            header.raw.insert(0, "\xEF\xBB\xBF");
        }
    }
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(fresh));
    return {};
}

std::string Document::serialize() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string getString(const std::string& path, std::string_view section, std::string_view key,
                      std::size_t bufferChars) {
    return Document::load(path).get(section, key, bufferChars);
}

WriteResult writeString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return Batch(path).set(section, key, value).commit();
}

// One mutex serves all paths, so writers of different files also wait for each other. It is not
// recursive: a thread that holds an uncommitted Batch must not open another or call writeString.
static std::mutex& writersMutex() {
    static std::mutex m;
    return m;
}

// The lock is taken before the load, so no other Batch can write between this read and the store.
// Members are initialized in the order the class declares them, so lock_, path_ and read_ must be
// declared before doc_.
Batch::Batch(std::string path)
    : lock_(writersMutex()), path_(std::move(path)), doc_(Document::load(path_, &read_)) {}

// The first failure stays in pending_ and later sets are skipped; commit then returns it and
// stores nothing, so no part of the batch reaches the file.
Batch& Batch::set(std::string_view section, std::string_view key, std::string_view value) {
    if (pending_) {
        pending_ = doc_.set(section, key, value);
    }
    return *this;
}

WriteResult Batch::commit() {
    if (!pending_) {
        return pending_;
    }
    // Only what was read can be written back with the new values: a file that could not be read
    // is never replaced by a file of only the new keys.
    switch (read_.status) {
    case ReadResult::Status::Ok:
    case ReadResult::Status::Missing:
        break;
    case ReadResult::Status::TooLarge:
        // The failed load left doc_ with only the new keys, so this call has to come before
        // storeFile.
        keepBeforeOverwrite(path_, readFailureMessage(path_, read_));
        break;
    default:
        return WriteResult::failure(readFailureMessage(path_, read_) +
                                    (windowLanguage() == TextLanguage::English
                                         ? "; the file was not rewritten"
                                         : "；未改写该文件"));
    }
    auto result = storeFile(path_, doc_.serialize());
    // Lets other writers go on before the Batch is destroyed. The test matters on a second commit,
    // since unlocking a lock that is not owned throws. The earlier returns keep the lock until
    // destruction.
    if (lock_.owns_lock()) {
        lock_.unlock();
    }
    return result;
}

void setFileStore(FileStore* store) {
    gStore.store(store);
}

FileStore* fileStore() {
    return gStore.load();
}

WriteResult storeFile(const std::string& path, std::string_view bytes) {
    // Loaded once, so the null check and the calls below use the same store even if setFileStore
    // runs in between.
    FileStore* store = gStore.load();
    if (store == nullptr) {
        return WriteResult::failure(path + ": not written: the program set no file store");
    }
    if (auto guard = beforeOverwrite(*store, path); !guard) {
        return guard;
    }
    return store->replace(path, bytes);
}

// Reads the digits after blanks and an optional sign and stops at the first other character:
// "12px" gives 12, "abc" gives 0. Values outside int are clamped, so "99999999999" gives
// 2147483647.
int toNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Capping after each digit keeps v from overflowing however long the text is. The cap is
        // one above INT_MAX so that "-2147483648" still reaches INT_MIN exactly.
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        v = -v;
    }
    if (v > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(v < INT_MIN ? INT_MIN : v);
}

} // namespace rivelo::ini
