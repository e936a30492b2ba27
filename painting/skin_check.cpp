#include "painting/skin_check.h"

#include "base/text_language.h"
#include "ports/ui_host.h"
#include "settings/file_access.h"
#include "settings/profile_file.h"
#include "skin/skin_set.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cstring>

namespace rivelo {
namespace {

// Keeps the first message the layout loading would have shown.
class FirstMessage final : public UiHost {
public:
    void messageBox(const std::string& text) override {
        if (first.empty()) {
            first = text;
        }
    }
    void invalidate() override {}
    void runOnUi(std::function<void()> fn) override { fn(); }
    std::string first;
};

// An opened file as the image reader sees it: it reads only as far as the image's format needs to
// tell the size, a few kilobytes of a JPEG's or a BMP's header. The format probes ask for a few
// bytes at a time, again and again from the start: they are served from one chunk read ahead.
class OpenedFileDevice final : public QIODevice {
public:
    explicit OpenedFileDevice(OpenedFile& file) : file_(file) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return static_cast<qint64>(file_.size()); }
    // The system's error number of a read that failed, else 0.
    int error() const { return error_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 at = pos();
        const qint64 want = std::min(maxSize, size() - at);
        if (want <= 0) {
            return 0;
        }
        if (at < chunkAt_ || at + want > chunkAt_ + static_cast<qint64>(chunk_.size())) {
            chunk_.clear();
            chunkAt_ = at;
            error_ = file_.readAt(static_cast<std::uint64_t>(at),
                                  static_cast<std::size_t>(std::max(want, kChunk)), chunk_);
            if (error_ != 0) {
                return -1;
            }
        }
        const qint64 n = std::min(want, chunkAt_ + static_cast<qint64>(chunk_.size()) - at);
        std::memcpy(data, chunk_.data() + (at - chunkAt_), static_cast<std::size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kChunk = 16 * 1024;
    OpenedFile& file_;
    std::string chunk_;
    qint64 chunkAt_ = 0;
    int error_ = 0;
};

// Qt refuses to decode an image larger than this (its allocation limit, 256 MB by default).
constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;

std::string imageProblem(const std::string& path) {
    const OpenResult opened = openForReading(path, kSkinImageLimit);
    if (!opened.ok()) {
        return opened.result.status == ReadResult::Status::Missing
                   ? std::string(kMsgFileMissing) + "\n" + path
                   : readFailureMessage(path, opened.result);
    }
    OpenedFileDevice device(*opened.file);
    QImageReader reader(&device);
    const QSize size = reader.size();
    const bool readable = reader.canRead();
    if (device.error() != 0) { // an I/O error, told as a failed read of the whole file would be
        ReadResult failed;
        failed.status = ReadResult::Status::Failed;
        failed.error = device.error();
        return readFailureMessage(path, failed);
    }
    const bool chinese = windowLanguage() == TextLanguage::Chinese;
    if (!readable || size.isEmpty()) {
        return chinese ? "无法读取图像 " + path + "：不是可用的图像文件"
                       : "cannot read the image " + path + ": not a usable image file";
    }
    if (qint64{size.width()} * size.height() * 4 > kMaxImageBytes) {
        return chinese ? "无法读取图像 " + path + "：图像过大"
                       : "cannot read the image " + path + ": the image is too large";
    }
    return {};
}

} // namespace

std::string skinProblem(const std::string& skinsFolder) {
    SkinSet skin;
    FirstMessage ui;
    if (!loadSkinLayout(skin, skinsFolder, ui) || !loadWarningLayout(skin, skinsFolder, ui)) {
        return ui.first;
    }
    if (auto why = skinLayoutProblem(skin); !why.empty()) {
        return skinsFolder + "/" + why;
    }
    for (const std::string_view name : skin_file::kAllImages) {
        if (auto why = imageProblem(skinsFolder + "/" + std::string(name)); !why.empty()) {
            return why;
        }
    }
    return {};
}

} // namespace rivelo
