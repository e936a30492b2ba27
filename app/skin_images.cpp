#include "app/skin_images.h"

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
    const std::string key(name);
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
    if (inserted || e.present != present || (present && (e.time != time || e.size != size))) {
        e.present = present;
        e.time = time;
        e.size = size;
        if (present) {
            ++decodes_;
            e.image = decodeSkinImage(path(name));
        } else {
            e.image = QImage();
        }
    }
    return e.image;
}

void SkinImageCache::keepOnly(const std::vector<std::string_view>& keep) {
    std::erase_if(entries_, [&keep](const auto& entry) {
        return std::find(keep.begin(), keep.end(), entry.first) == keep.end();
    });
}

bool SkinImageCache::holds(std::string_view name) const {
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
    folder_ = std::move(skinsFolder);
}

} // namespace rivelo
