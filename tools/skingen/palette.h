#pragma once
// The colours of the default skin: a dark body with red accents, and the light colours the
// lighting page shows.
#include <QColor>

#include <map>
#include <string>

namespace rivelo::skingen {

inline const QColor kBase(0x0b, 0x0c, 0x0f);
inline const QColor kBodyTop(0x17, 0x19, 0x1f);
inline const QColor kBodyBottom(0x10, 0x12, 0x16);
inline const QColor kHeaderTop(0x1f, 0x22, 0x2a);
inline const QColor kHeaderBottom(0x16, 0x18, 0x1e);
inline const QColor kCard(0x17, 0x1a, 0x20);
inline const QColor kCardBorder(0x27, 0x2b, 0x34);
inline const QColor kLine(0x24, 0x28, 0x30);
inline const QColor kOutline(0x44, 0x49, 0x55);
inline const QColor kInk(0xd4, 0xd8, 0xe0);
inline const QColor kInkDim(0x8a, 0x91, 0x9e);
inline const QColor kInkFaint(0x5c, 0x62, 0x6e);
inline const QColor kRed(0xe5, 0x39, 0x35);
inline const QColor kRedBright(0xff, 0x5a, 0x55);
inline const QColor kControlBorder(0x34, 0x39, 0x44);
inline const QColor kWell(0x0a, 0x0b, 0x0e);

// c with the alpha a (0 transparent .. 255 opaque).
inline QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// The light colours by the names the layout and the image names use.
inline const std::map<std::string, QColor> kLightColours{
    {"blue", QColor(0x2f, 0x86, 0xff)}, {"pink", QColor(0xff, 0x5c, 0xb4)},
    {"red", QColor(0xff, 0x2b, 0x2b)},  {"purple", QColor(0xa2, 0x52, 0xff)},
    {"gray", QColor(0x3a, 0x3e, 0x47)},
};

} // namespace rivelo::skingen
