#pragma once
// The About box: the program's icon, its name and version, and OK.
#include <QDialog>
#include <QIcon>

namespace rivelo {

inline constexpr const char* kAboutCaption = "About Rivelo";
inline constexpr const char* kAboutVersionLine = "Rivelo Version 1.0";
inline constexpr const char* kAboutMenuItem = "About Rivelo...";

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const QIcon& icon, QWidget* parent = nullptr);
};

} // namespace rivelo
