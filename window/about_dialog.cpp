#include "window/about_dialog.h"

#include "window/ui_language.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace rivelo {

namespace {

// The icon's side and the room around the texts, in the font's own measure (its height), so the
// box grows with the font and the screen's scale alike.
constexpr int kIconLines = 3;
constexpr int kTextRoomLines = 2;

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
    text->setMinimumWidth(QFontMetrics(text->font()).horizontalAdvance(text->text()) +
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
