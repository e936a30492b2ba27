// The floor of the program's start-up and memory: a Qt window of the main window's size that
// paints one filled frame and does nothing else; with --text it also draws a line in the Song face
// the program's texts use (the cost of the fonts alone). Started by bench_startup_gui, never on
// its own as a benchmark. With RIVELO_REPORT_FIRST_PAINT=1 it reports its first paint as rivelo
// does.
#include "window/first_paint_mark.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace {

class BareWindow final : public QWidget {
public:
    explicit BareWindow(bool withText) : withText_(withText) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x17, 0x19, 0x1f));
        if (withText_) {
            QFont f;
            f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN")});
            f.setPixelSize(13);
            f.setStyleStrategy(QFont::NoAntialias);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(20, 30,
                       QStringLiteral("Brenic宏编程游戏鼠 配置完成，请点击鼠标第7键运行驱动"));
        }
        rivelo::markFirstPaint();
    }

private:
    bool withText_;
};

} // namespace

int main(int argc, char** argv) {
    rivelo::markStartPhase("main");
    QApplication app(argc, argv);
    rivelo::markStartPhase("application");
    BareWindow w(argc > 1 && std::strcmp(argv[1], "--text") == 0);
    w.setWindowTitle(QStringLiteral("bare Qt window"));
    w.resize(800, 540);
    w.show();
    return QApplication::exec();
}
