#pragma once
// The About box: the program's icon, its name and version, and OK; in the window's language, of
// a fixed size that fits its texts (no maximise button).
#include <QDialog>
#include <QIcon>

namespace rivelo {

inline constexpr const char* kAboutCaption = "关于 Rivelo";
inline constexpr const char* kAboutVersionLine = "Rivelo 版本 1.0";
inline constexpr const char* kAboutMenuItem = "关于 Rivelo...";

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const QIcon& icon, QWidget* parent = nullptr);
};

} // namespace rivelo
