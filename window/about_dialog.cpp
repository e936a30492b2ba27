#include "window/about_dialog.h"

#include "window/ui_language.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace rivelo {

namespace {

// The icon's side, the room beside the texts and the narrowest text column, in the font's own
// measure (its height), so the box grows with the font and the screen's scale alike. The column
// also holds the title, so a title bar has room for it.
constexpr int kIconLines = 3;
constexpr int kTextRoomLines = 2;
constexpr int kNarrowestTextLines = 12;

} // namespace

AboutDialog::AboutDialog(const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(uiText(kAboutCaption));
    setWindowIcon(icon);
    const int line = QFontMetrics(font()).height();
    const int side = kIconLines * line;
    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(side, side));
    picture->setFixedSize(side, side);
    auto* text = new QLabel(uiText(kAboutVersionLine), this);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const QFontMetrics metrics(text->font());
    text->setMinimumWidth(
        std::max({metrics.horizontalAdvance(text->text()), metrics.horizontalAdvance(windowTitle()),
                  kNarrowestTextLines * line}) +
        kTextRoomLines * line);
    auto* row = new QHBoxLayout;
    row->addWidget(picture, 0, Qt::AlignTop);
    row->addSpacing(line);
    row->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addSpacing(line / 2);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace rivelo
