#pragma once
// Skin images: decoded from the skins folder when a view first needs them, kept decoded while
// their view is shown, and decoded again when their file changes on disk.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rivelo {

// Decodes an image file (JPEG, BMP or any format Qt reads, recognised by its content, not its
// name) into 8-bit red, green and blue components (QImage::Format_RGB32), the format frames are
// composed in, so a copy from it is a plain copy of bytes. A missing or undecodable file gives a
// null image.
QImage decodeSkinImage(const QString& path);

class SkinImageCache {
public:
    enum class Mode {
        Cached,        // decode once, again only when the file's time or size changes
        DecodeEachTime // decode at every request (the baseline the frame benchmark compares with)
    };

    explicit SkinImageCache(std::string skinsFolder, Mode mode = Mode::Cached);
    ~SkinImageCache();
    SkinImageCache(const SkinImageCache&) = delete;
    SkinImageCache& operator=(const SkinImageCache&) = delete;

    // The image of the file name inside the skins folder; null when missing or undecodable.
    QImage image(std::string_view name);

    // Starts decoding these images on a thread of their own, so that the first frame finds them
    // decoded; image() takes the result (waiting for it when it is not ready yet). Names already
    // decoded or on their way are left alone. Cached mode only.
    void prefetch(const std::vector<std::string_view>& names);
    // Forgets the decoded images whose names are not in keep (a view that is no longer shown);
    // they are decoded again when next asked for.
    void keepOnly(const std::vector<std::string_view>& keep);
    // Whether the image of name is decoded and kept now (whole, or the parts of its areas).
    bool holds(std::string_view name) const;
    // Whether the whole image of name is kept decoded now.
    bool holdsWhole(std::string_view name) const;

    // Limits what is kept of image name to the pixels of these rectangles (the only parts a
    // window copies from it): once decoded, each becomes an image of its own and the whole is
    // dropped. part() serves copies from inside them; a copy from anywhere else decodes the whole
    // image again. Kept until setSkinsFolder; an empty list keeps the whole image again.
    void keepAreasOnly(std::string_view name, const std::vector<QRect>& areas);

    // The pixels of rectangle src of image name: image holds them with its top-left corner at
    // origin of the whole image (so src.translated(-origin) is where they lie in it). A missing or
    // undecodable file gives a null image.
    struct Part {
        QImage image;
        QPoint origin;
    };
    Part part(std::string_view name, const QRect& src);

    // The image of name, decoded (or taken from a prefetch), and forgotten: for an image used once.
    QImage take(std::string_view name);

    const std::string& skinsFolder() const { return folder_; }
    QString path(std::string_view name) const;
    void setMode(Mode m) { mode_ = m; }
    Mode mode() const { return mode_; }
    // Forget every decoded image.
    void clear();
    // Forget every decoded image and take them from another skins folder from now on.
    void setSkinsFolder(std::string skinsFolder);
    // Number of decodes done so far (for checks and figures).
    std::uint64_t decodeCount() const { return decodes_; }

private:
    struct Tile {
        QRect rect; // in the whole image
        QImage image;
    };
    struct Entry {
        QImage image; // the whole image; null while only its tiles are kept
        std::vector<Tile> tiles;
        QRect bounds;     // the whole image's rectangle
        bool cut = false; // the whole image was cut into tiles
        bool present = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
    };
    static Entry load(const std::string& folder, const std::string& name);
    // The entry of name, decoded again when its file changed; whole when wantWhole or when no
    // areas are kept for it.
    Entry& refresh(const std::string& key, bool wantWhole);
    // Cuts the entry's whole image into the tiles of its areas, when areas are kept for it.
    void cutToAreas(const std::string& key, Entry& e);
    std::string folder_;
    Mode mode_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, std::vector<QRect>> areas_;
    std::unordered_map<std::string, std::future<Entry>> pending_;
    std::uint64_t decodes_ = 0;
};

} // namespace rivelo
