#include "painting/skin_images.h"

#include "painting/jpeg_decode.h"
#include "settings/file_access.h"

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace rivelo {

QImage decodeSkinImage(const QString& path) {
    // Read like every file of the program: a regular file of a sane size only.
    const ReadResult read = readWholeFile(path.toStdString(), kSkinImageLimit);
    if (!read.ok()) {
        return {};
    }
    QImage img;
    const auto* data = reinterpret_cast<const unsigned char*>(read.bytes.data());
    if (decodeJpegRgb32(data, read.bytes.size(), &img)) {
        return img;
    }
    // Anything else: no format hint, the content decides, so a BMP or PNG saved under a .jpg
    // name still reads.
    img = QImage::fromData(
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

SkinImageCache::~SkinImageCache() {
    clear();
}

QString SkinImageCache::path(std::string_view name) const {
    return QString::fromStdString(folder_ + "/" + std::string(name));
}

// The file's time and size, then its image: a change of the file while it is decoded shows as a
// newer time at the next request, which decodes it again.
SkinImageCache::Entry SkinImageCache::load(const std::string& folder, const std::string& name) {
    const std::filesystem::path fp(folder + "/" + name);
    std::error_code ec;
    Entry e;
    e.time = std::filesystem::last_write_time(fp, ec);
    e.present = !ec;
    e.size = e.present ? std::filesystem::file_size(fp, ec) : std::uintmax_t{0};
    if (e.present) {
        e.image = decodeSkinImage(QString::fromStdString(fp.string()));
    }
    e.bounds = e.image.rect();
    return e;
}

void SkinImageCache::prefetch(const std::vector<std::string_view>& names) {
    if (mode_ != Mode::Cached) {
        return;
    }
    std::vector<std::string> todo;
    for (const auto name : names) {
        std::string n(name);
        if (entries_.count(n) == 0 && pending_.count(n) == 0 &&
            std::find(todo.begin(), todo.end(), n) == todo.end()) {
            todo.push_back(std::move(n));
        }
    }
    if (todo.empty()) {
        return;
    }
    // One thread decodes them in turn; each image gets a future of its own.
    auto promises = std::make_shared<std::vector<std::promise<Entry>>>(todo.size());
    for (std::size_t i = 0; i < todo.size(); ++i) {
        pending_.emplace(todo[i], (*promises)[i].get_future());
    }
    std::thread([folder = folder_, todo, promises] {
        for (std::size_t i = 0; i < todo.size(); ++i) {
            (*promises)[i].set_value(load(folder, todo[i]));
        }
    }).detach();
}

QImage SkinImageCache::image(std::string_view name) {
    if (mode_ == Mode::DecodeEachTime) {
        ++decodes_;
        return decodeSkinImage(path(name));
    }
    return refresh(std::string(name), true).image;
}

SkinImageCache::Part SkinImageCache::part(std::string_view name, const QRect& src) {
    if (mode_ == Mode::DecodeEachTime) {
        ++decodes_;
        return {decodeSkinImage(path(name)), QPoint(0, 0)};
    }
    const std::string key(name);
    Entry& e = refresh(key, false);
    if (!e.cut) {
        return {e.image, QPoint(0, 0)};
    }
    const QRect wanted = src & e.bounds;
    if (wanted.isEmpty()) {
        return {}; // nothing of the image lies there
    }
    for (const Tile& t : e.tiles) {
        if (t.rect.contains(wanted)) {
            return {t.image, t.rect.topLeft()};
        }
    }
    // A copy from outside the kept areas: the whole image from now on.
    areas_.erase(key);
    return {refresh(key, true).image, QPoint(0, 0)};
}

QImage SkinImageCache::take(std::string_view name) {
    const std::string key(name);
    QImage img = mode_ == Mode::DecodeEachTime ? image(name) : refresh(key, true).image;
    entries_.erase(key);
    return img;
}

SkinImageCache::Entry& SkinImageCache::refresh(const std::string& key, bool wantWhole) {
    if (auto p = pending_.find(key); p != pending_.end()) {
        Entry e = p->second.get();
        pending_.erase(p);
        if (e.present) {
            ++decodes_;
        }
        entries_[key] = std::move(e);
    }
    const std::filesystem::path fp(folder_ + "/" + key);
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(fp, ec);
    const bool present = !ec;
    const auto size = present ? std::filesystem::file_size(fp, ec) : std::uintmax_t{0};
    auto [it, inserted] = entries_.try_emplace(key);
    Entry& e = it->second;
    const bool changed =
        inserted || e.present != present || (present && (e.time != time || e.size != size));
    if (changed || (wantWhole && e.cut)) {
        e.present = present;
        e.time = time;
        e.size = size;
        e.tiles.clear();
        e.cut = false;
        if (present) {
            ++decodes_;
            e.image = decodeSkinImage(path(key));
        } else {
            e.image = QImage();
        }
        e.bounds = e.image.rect();
    }
    if (!wantWhole) {
        cutToAreas(key, e);
    }
    return e;
}

void SkinImageCache::cutToAreas(const std::string& key, Entry& e) {
    const auto a = areas_.find(key);
    if (a == areas_.end() || e.cut || e.image.isNull()) {
        return;
    }
    for (const QRect& r : a->second) {
        const QRect in = r & e.bounds;
        const bool known = std::any_of(e.tiles.begin(), e.tiles.end(),
                                       [&in](const Tile& t) { return t.rect.contains(in); });
        if (!in.isEmpty() && !known) {
            e.tiles.push_back({in, e.image.copy(in)});
        }
    }
    e.image = QImage();
    e.cut = true;
}

void SkinImageCache::keepAreasOnly(std::string_view name, const std::vector<QRect>& areas) {
    const std::string key(name);
    if (areas.empty()) {
        areas_.erase(key);
    } else {
        areas_[key] = areas;
    }
    // Tiles cut for other areas are of no use; a whole image is cut when next asked for.
    if (auto it = entries_.find(key); it != entries_.end() && it->second.cut) {
        entries_.erase(it);
    }
}

void SkinImageCache::keepOnly(const std::vector<std::string_view>& keep) {
    std::erase_if(entries_, [&keep](const auto& entry) {
        return std::find(keep.begin(), keep.end(), entry.first) == keep.end();
    });
}

bool SkinImageCache::holds(std::string_view name) const {
    const auto it = entries_.find(std::string(name));
    return it != entries_.end() && (!it->second.image.isNull() || !it->second.tiles.empty());
}

bool SkinImageCache::holdsWhole(std::string_view name) const {
    const auto it = entries_.find(std::string(name));
    return it != entries_.end() && !it->second.image.isNull();
}

void SkinImageCache::clear() {
    // A decode still on its way ends before the cache it belongs to.
    for (auto& [name, f] : pending_) {
        f.wait();
    }
    pending_.clear();
    entries_.clear();
}

void SkinImageCache::setSkinsFolder(std::string skinsFolder) {
    clear();
    areas_.clear();
    folder_ = std::move(skinsFolder);
}

} // namespace rivelo
