#pragma once
// Skin images: decoded from the skins folder when they are painted, kept decoded between paints
// and decoded again when their file changes on disk.
#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rivelo {

// Decodes an image file (JPEG, BMP or any format Qt reads, recognised by its content, not its
// name) into 8-bit red, green and blue components (QImage::Format_RGB32). A missing or
// undecodable file gives a null image.
QImage decodeSkinImage(const QString& path);

class SkinImageCache {
public:
    enum class Mode {
        Cached,        // decode once, again only when the file's time or size changes
        DecodeEachTime // decode at every request (the baseline the frame benchmark compares with)
    };

    explicit SkinImageCache(std::string skinsFolder, Mode mode = Mode::Cached);

    // The image of the file name inside the skins folder; null when missing or undecodable.
    QImage image(std::string_view name);

    const std::string& skinsFolder() const { return folder_; }
    QString path(std::string_view name) const;
    void setMode(Mode m) { mode_ = m; }
    Mode mode() const { return mode_; }
    // Forget every decoded image.
    void clear() { entries_.clear(); }
    // Number of decodes done so far (for checks and figures).
    std::uint64_t decodeCount() const { return decodes_; }

private:
    struct Entry {
        QImage image;
        bool present = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
    };
    std::string folder_;
    Mode mode_;
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t decodes_ = 0;
};

} // namespace rivelo
