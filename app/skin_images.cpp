#include "app/skin_images.h"

#include "settings/file_access.h"

#include <QByteArray>

#include <system_error>

namespace rivelo {

QImage decodeSkinImage(const QString& path) {
    // Read like every file of the program: a regular file of a sane size only.
    const ReadResult read = readWholeFile(path.toStdString(), kSkinImageLimit);
    if (!read.ok()) {
        return {};
    }
    // No format hint: the content decides, so a BMP or PNG saved under a .jpg name still reads.
    QImage img = QImage::fromData(
        QByteArray::fromRawData(read.bytes.data(), static_cast<qsizetype>(read.bytes.size())));
    if (img.isNull()) {
        return {};
    }
    if (img.format() != QImage::Format_RGB32) {
        img = img.convertToFormat(QImage::Format_RGB32);
    }
    return img;
}

SkinImageCache::SkinImageCache(std::string skinsFolder, Mode mode)
    : folder_(std::move(skinsFolder)), mode_(mode) {}

QString SkinImageCache::path(std::string_view name) const {
    return QString::fromStdString(folder_ + "/" + std::string(name));
}

QImage SkinImageCache::image(std::string_view name) {
    const QString p = path(name);
    if (mode_ == Mode::DecodeEachTime) {
        ++decodes_;
        return decodeSkinImage(p);
    }
    const std::filesystem::path fp(folder_ + "/" + std::string(name));
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(fp, ec);
    const bool present = !ec;
    const auto size = present ? std::filesystem::file_size(fp, ec) : std::uintmax_t{0};
    auto [it, inserted] = entries_.try_emplace(std::string(name));
    Entry& e = it->second;
    if (inserted || e.present != present || (present && (e.time != time || e.size != size))) {
        e.present = present;
        e.time = time;
        e.size = size;
        if (present) {
            ++decodes_;
            e.image = decodeSkinImage(p);
        } else {
            e.image = QImage();
        }
    }
    return e.image;
}

} // namespace rivelo
