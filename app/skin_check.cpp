#include "app/skin_check.h"

#include "ports/ui_host.h"
#include "settings/file_access.h"
#include "settings/profile_file.h"
#include "settings/text_language.h"
#include "skin/skin_set.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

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

// Qt refuses to decode an image larger than this (its allocation limit, 256 MB by default).
constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;

std::string imageProblem(const std::string& path) {
    const ReadResult read = readWholeFile(path, kSkinImageLimit);
    if (!read.ok()) {
        return read.status == ReadResult::Status::Missing
                   ? std::string(kMsgFileMissing) + "\n" + path
                   : readFailureMessage(path, read);
    }
    QByteArray bytes =
        QByteArray::fromRawData(read.bytes.data(), static_cast<qsizetype>(read.bytes.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    const bool chinese = windowLanguage() == TextLanguage::Chinese;
    if (!reader.canRead() || size.isEmpty()) {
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
