#include "window/virtual_mouse_window.h"
#include "painting/window_system.h"

#include "window/after_first_paint.h"
#include "window/placed_window.h"
#include "window/ui_language.h"

#include "device/report_encoder.h"
#include "skin/skin_frame.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

namespace rivelo {

namespace {

// Dark graphite with white text and red accents, as the skin. Set as palettes and painted by the
// window's own widgets: a style sheet would bring its whole styling engine into the program.
constexpr QRgb kBackground = 0x15171c;
constexpr QRgb kText = 0xe8eaef;
constexpr QRgb kTitle = 0xffffff;
constexpr QRgb kAccent = 0xe53935;
constexpr QRgb kCaption = 0x8a919e;
constexpr QRgb kReportsBackground = 0x0a0b0e;
constexpr QRgb kReportsText = 0xd4d8e0;
constexpr QRgb kReportsBorder = 0x272b34;
constexpr QRgb kButtonFace = 0x272b33;
constexpr QRgb kButtonBorder = 0x3a3f4a;
constexpr QRgb kButtonDownFace = 0x9a2026;
constexpr QRgb kButtonDownBorder = 0xff5a55;

void setColours(QWidget* w, QRgb background, QRgb text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(background));
    p.setColor(QPalette::WindowText, QColor(text));
    w->setPalette(p);
}

// The list of received reports: a dark box with a thin border and rounded corners.
class ReportsLabel final : public QLabel {
public:
    explicit ReportsLabel(QWidget* parent) : QLabel(parent) {
        setColours(this, kReportsBackground, kReportsText);
        setContentsMargins(6, 4, 6, 4);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QColor(kReportsBorder));
            p.setBrush(QColor(kReportsBackground));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        }
        QLabel::paintEvent(e);
    }
};

} // namespace

// One of the mouse's buttons: its number in bold on a rounded face, red while it is down (pressed
// here, or held on the mouse), its border red under the pointer.
class VirtualMouseButton final : public QPushButton {
public:
    VirtualMouseButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setAttribute(Qt::WA_Hover);
        QFont f = font();
        f.setBold(true);
        setFont(f);
    }
    void setHeld(bool held) {
        if (held_ != held) {
            held_ = held;
            update();
        }
    }
    bool held() const { return held_; }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {std::max(30, fm.horizontalAdvance(text()) + 16), std::max(28, fm.height() + 10)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool down = isDown() || held_;
        p.setPen(QColor(down                          ? kButtonDownBorder
                        : underMouse() && isEnabled() ? kAccent
                                                      : kButtonBorder));
        p.setBrush(QColor(down ? kButtonDownFace : kButtonFace));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setPen(QColor(kTitle));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool held_ = false;
};

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

bool anyCode(const SimulatedMouse::State& s, bool (*pred)(int)) {
    return std::any_of(s.buttonCode.begin() + 1, s.buttonCode.end(), pred);
}

// printf of a format of the texts' with ints.
template <typename... Ints> std::string formatted(const char* format, Ints... values) {
    char out[160];
    std::snprintf(out, sizeof out, format, values...);
    return out;
}

std::string statusText(const SimulatedMouse::State& s, const VirtualMouseTexts& texts) {
    std::string t;
    if (!s.plugged) {
        t = texts.unplugged;
    } else if (s.hostExit) {
        t = texts.exited;
    } else if (s.awaitingConfirmation) {
        t = texts.confirming;
    } else if (anyCode(s, [](int c) { return c == kHostHandled; })) {
        t = texts.reporting;
    } else if (anyCode(s, [](int c) { return c >= 0; })) {
        t = texts.configured;
    } else {
        t = texts.unconfigured;
    }
    if (s.pressedButton != 0) {
        t += formatted(texts.buttonDown, s.pressedButton);
    }
    return t;
}

constexpr VirtualMouseTexts kChineseTexts{
    "已拔出",
    "已获知程序退出",
    "等待按键确认",
    "按键交给程序执行",
    "已设置",
    "尚未设置",
    " · 按键%d按下",
    "档位 %d · 刻度 %d · %d DPI",
    "模式 %d",
    "已收到 %d 条报告",
    "已收到 %d 条报告",
    "鼠标",
    "DPI",
    "灯光",
    "报告",
    "最近收到的报告（最新的在最后）",
    "按键",
    "按键%1：按住即按下",
};
constexpr VirtualMouseTexts kEnglishTexts{
    "unplugged",
    "told that the program ended",
    "waiting for a press to confirm",
    "reporting presses to the program",
    "configured",
    "not configured yet",
    " · button %d down",
    "level %d · stop %d · %d DPI",
    "mode %d",
    "%d reports received",
    "%d report received",
    "Mouse",
    "DPI",
    "Lighting",
    "Reports",
    "Last reports received (newest last)",
    "Buttons",
    "Button %1: down while held",
};

} // namespace

const VirtualMouseTexts& virtualMouseTexts(TextLanguage language) {
    return language == TextLanguage::English ? kEnglishTexts : kChineseTexts;
}

LightingNames lightingNamesOf(const SkinSet& skin) {
    LightingNames names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = skin.colorAreas[i].text;
    }
    return names;
}

VirtualMouseView describeVirtualMouse(const SimulatedMouse::State& state,
                                      const std::vector<SimulatedMouse::LoggedReport>& log,
                                      const LightingNames& lightingNames, TextLanguage language) {
    const VirtualMouseTexts& texts = virtualMouseTexts(language);
    VirtualMouseView v;
    v.status = statusText(state, texts);
    // Levels are shown as the window numbers them (1..4), stops by their number and DPI.
    v.dpi = formatted(texts.dpi, state.dpiLevel + 1, state.dpiStop,
                      static_cast<int>(dpiValueForStop(state.dpiStop)));
    v.lighting = formatted(texts.lighting, state.ledMode);
    if (state.ledMode >= 0 && static_cast<std::size_t>(state.ledMode) < lightingNames.size() &&
        !lightingNames[static_cast<std::size_t>(state.ledMode)].empty()) {
        v.lighting += " · " + lightingNames[static_cast<std::size_t>(state.ledMode)];
    }
    v.received = formatted(state.reportsReceived == 1 ? texts.receivedOne : texts.received,
                           static_cast<int>(state.reportsReceived));

    const std::size_t first =
        log.size() > kVirtualMouseReportLines ? log.size() - kVirtualMouseReportLines : 0;
    const std::size_t width = std::to_string(log.size()).size();
    for (std::size_t i = first; i < log.size(); ++i) {
        std::string n = "#" + std::to_string(i + 1);
        n.append(width + 3 - n.size(), ' ');
        v.reports.push_back(n + toHex(log[i].bytes.data(), log[i].bytes.size()));
    }
    v.heldButton = state.pressedButton;
    return v;
}

namespace {

// One axis of a screen, [start, end).
struct Span {
    int start;
    int end;
    int length() const { return end - start; }
};

// Start of a length inside the span: at want, moved in where it sticks out (at the span's start
// when it is longer than the span).
int inside(int want, int length, Span s) {
    return std::max(s.start, std::min(want, s.end - length));
}

// The main window's and the other window's starts along one axis: the other window after the main
// one, else before it, else the two centred on the span. Nothing when the two do not fit side by
// side on the span.
std::optional<std::pair<int, int>> sideBySide(int mainStart, int mainLength, int ownLength,
                                              Span s) {
    constexpr int g = kVirtualMouseGap;
    if (mainLength + g + ownLength > s.length()) {
        return std::nullopt;
    }
    if (mainStart + mainLength + g + ownLength <= s.end) {
        return std::pair{mainStart, mainStart + mainLength + g};
    }
    if (mainStart - g - ownLength >= s.start) {
        return std::pair{mainStart, mainStart - g - ownLength};
    }
    // The two centred on the span: the other window after the main one, or before it where the
    // main window stands in the span's far half.
    const int first = s.start + (s.length() - (mainLength + g + ownLength)) / 2;
    if (2 * (mainStart - s.start) + mainLength > s.length()) {
        return std::pair{first + ownLength + g, first};
    }
    return std::pair{first, first + mainLength + g};
}

} // namespace

VirtualMousePlacement placeBeside(const QRect& mainFrame, const QSize& own, const QSize& smallest,
                                  const QRect& screen) {
    const Span across{screen.left(), screen.right() + 1};
    const Span down{screen.top(), screen.bottom() + 1};
    const QPoint main(inside(mainFrame.left(), mainFrame.width(), across),
                      inside(mainFrame.top(), mainFrame.height(), down));
    for (const QSize& size : {own, smallest}) {
        if (size.height() <= down.length()) {
            if (const auto x = sideBySide(main.x(), mainFrame.width(), size.width(), across)) {
                const QPoint m(x->first, main.y());
                return {m, QRect(QPoint(x->second, inside(m.y(), size.height(), down)), size)};
            }
        }
        if (size.width() <= across.length()) {
            if (const auto y = sideBySide(main.y(), mainFrame.height(), size.height(), down)) {
                const QPoint m(main.x(), y->first);
                return {m, QRect(QPoint(inside(m.x(), size.width(), across), y->second), size)};
            }
        }
    }
    return {screen.topLeft(),
            QRect(QPoint(inside(across.end, smallest.width(), across),
                         inside(down.end, smallest.height(), down)),
                  smallest),
            true};
}

VirtualMouseWindow::VirtualMouseWindow(SimulatedMouse& mouse, QWidget* parent)
    : QWidget(parent, Qt::Window), mouse_(mouse) {
    setObjectName(QStringLiteral("VirtualMouseWindow"));
    setColours(this, kBackground, kText);
    setAutoFillBackground(true);

    auto label = [this](QRgb colour, const QString& text = {}) {
        auto* l = new QLabel(text, this);
        setColours(l, kBackground, colour);
        return l;
    };

    auto* accent = new QWidget(this);
    setColours(accent, kAccent, kAccent);
    accent->setAutoFillBackground(true);
    accent->setFixedSize(3, 16);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(accent);
    title_ = label(kTitle);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title->addWidget(title_, 1);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    status_ = label(kText);
    dpi_ = label(kText);
    lighting_ = label(kText);
    received_ = label(kText);
    for (QLabel*& caption : captions_) {
        caption = label(kCaption);
    }
    const std::array<QLabel*, 4> values{status_, dpi_, lighting_, received_};
    for (int r = 0; r < static_cast<int>(values.size()); ++r) {
        grid->addWidget(captions_[static_cast<std::size_t>(r)], r, 0);
        grid->addWidget(values[static_cast<std::size_t>(r)], r, 1);
    }
    grid->setColumnStretch(1, 1);
    // Room for the longest status in either language, so the window keeps its size while the
    // mouse changes.
    int statusWidth = 0;
    for (const TextLanguage language : {TextLanguage::Chinese, TextLanguage::English}) {
        const VirtualMouseTexts& texts = virtualMouseTexts(language);
        statusWidth =
            std::max(statusWidth, status_->fontMetrics().horizontalAdvance(QString::fromStdString(
                                      texts.reporting + formatted(texts.buttonDown, 7))));
    }
    status_->setMinimumWidth(statusWidth);

    reports_ = new ReportsLabel(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    reports_->setFont(mono);
    reports_->setTextFormat(Qt::PlainText);
    reports_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reports_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    {
        // Room for the longest report, so the window never changes size (setReportLines gives it
        // room for the lines).
        const QFontMetrics fm(mono);
        const QString widest = QStringLiteral("#0000  ") + QString(26, QLatin1Char('0'));
        reports_->setMinimumWidth(fm.horizontalAdvance(widest) + 14);
    }

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    for (int n = 1; n <= kButtonCount; ++n) {
        auto* b = new VirtualMouseButton(QString::number(n), this);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::pressed, this, [this, n] { mouse_.press(n); });
        connect(b, &QPushButton::released, this, [this, n] { mouse_.release(n); });
        buttons_[static_cast<std::size_t>(n - 1)] = b;
        buttonRow->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->setSpacing(8);
    layout->addLayout(title);
    layout->addLayout(grid);
    layout->addWidget(captions_[4]);
    layout->addWidget(reports_, 1);
    layout->addWidget(captions_[5]);
    layout->addLayout(buttonRow);

    retitle();
    mouse_.setStateObserver([this] { mouseChanged(); });
    smallestSize_ = setReportLines(static_cast<int>(kVirtualMouseFewestReportLines));
    fullSize_ = setReportLines(static_cast<int>(kVirtualMouseReportLines));
}

QSize VirtualMouseWindow::setReportLines(int lines) {
    reportLines_ = std::clamp(lines, 1, static_cast<int>(kVirtualMouseReportLines));
    reports_->setMinimumHeight(reports_->fontMetrics().lineSpacing() * reportLines_ + 18);
    refresh();
    layout()->activate();
    const QSize size = sizeHint();
    setFixedSize(size);
    return size;
}

VirtualMouseWindow::~VirtualMouseWindow() {
    // Waits for a change being told right now; none is told to this window afterwards.
    mouse_.setStateObserver(nullptr);
}

void VirtualMouseWindow::retitle() {
    const QString title = uiText(kVirtualMouseTitle);
    setWindowTitle(title);
    title_->setText(title);
    const VirtualMouseTexts& texts = virtualMouseTexts();
    const std::array<const char*, 6> captions{texts.mouseCaption,    texts.dpiCaption,
                                              texts.lightingCaption, texts.reportsCaption,
                                              texts.lastReports,     texts.buttons};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        captions_[i]->setText(QString::fromUtf8(captions[i]));
    }
    for (int n = 1; n <= kButtonCount; ++n) {
        buttons_[static_cast<std::size_t>(n - 1)]->setToolTip(
            QString::fromUtf8(texts.buttonTip).arg(n));
    }
}

void VirtualMouseWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retitle();
        refresh();
    }
    QWidget::changeEvent(event);
}

void VirtualMouseWindow::setLightingNames(const LightingNames& names) {
    lightingNames_ = names;
    refresh();
}

void VirtualMouseWindow::showBeside(QWidget& main) {
    const QScreen* screen =
        main.screen() != nullptr ? main.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        show();
        return;
    }
    // From where the window system shows the main window, which is not always where Qt last
    // heard it was (placed_window.h).
    const QRect mainFrame = placedFrameGeometry(main);
    const VirtualMousePlacement at =
        placeBeside(mainFrame, fullSize_, smallestSize_, screen->availableGeometry());
    if (at.main != mainFrame.topLeft()) {
        main.move(at.main);
    }
    setReportLines(static_cast<int>(at.own.size() == fullSize_ ? kVirtualMouseReportLines
                                                               : kVirtualMouseFewestReportLines));
    move(at.own.topLeft());
    show();
    if (at.overlaps) {
        // Over the main window only where the screen has no room at all: then below it.
        lower();
        main.raise();
    }
    if (main_ != &main) {
        if (main_) {
            main_->removeEventFilter(this);
        }
        main_ = &main;
        main.installEventFilter(this);
    }
}

bool VirtualMouseWindow::eventFilter(QObject* watched, QEvent* e) {
    // Where the compositor places windows (Wayland), it keeps them apart itself.
    if (watched == main_ && e->type() == QEvent::Move && isVisible() && !windowsOnWayland()) {
        stayBeside();
    }
    return QWidget::eventFilter(watched, e);
}

void VirtualMouseWindow::stayBeside() {
    const QScreen* screen = main_ ? main_->screen() : nullptr;
    if (screen == nullptr) {
        return;
    }
    // Where this window stands is known only once the window system has placed it too.
    if (!placementKnown(*this)) {
        whenPlaced(*this, [this] { stayBeside(); });
        return;
    }
    const QRect mainFrame = placedFrameGeometry(*main_);
    const QRect own = placedFrameGeometry(*this);
    if (!mainFrame.intersects(own)) {
        return;
    }
    // The main window stays where it was put; where this one fits nowhere beside it, it stays too.
    const VirtualMousePlacement at =
        placeBeside(mainFrame, own.size(), own.size(), screen->availableGeometry());
    if (!at.overlaps && at.main == mainFrame.topLeft()) {
        move(at.own.topLeft());
    }
}

QPushButton* VirtualMouseWindow::button(int n) const {
    if (n < 1 || n > kButtonCount) {
        return nullptr;
    }
    return buttons_[static_cast<std::size_t>(n - 1)];
}

void VirtualMouseWindow::mouseChanged() {
    if (refreshQueued_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

void VirtualMouseWindow::refresh() {
    // Cleared before the reading, so a change during it queues the next refresh.
    refreshQueued_ = false;
    view_ = describeVirtualMouse(mouse_.state(), mouse_.featureLog(), lightingNames_);

    status_->setText(qs(view_.status));
    dpi_->setText(qs(view_.dpi));
    lighting_->setText(qs(view_.lighting));
    received_->setText(qs(view_.received));
    QStringList lines;
    const std::size_t shown =
        std::min(view_.reports.size(), static_cast<std::size_t>(reportLines_));
    for (auto r = view_.reports.end() - static_cast<std::ptrdiff_t>(shown);
         r != view_.reports.end(); ++r) {
        lines << qs(*r);
    }
    reports_->setText(lines.isEmpty() ? QStringLiteral("(none yet)")
                                      : lines.join(QLatin1Char('\n')));
    for (int n = 1; n <= kButtonCount; ++n) {
        buttons_[static_cast<std::size_t>(n - 1)]->setHeld(view_.heldButton == n);
    }
}

void openVirtualMouseWindow(std::unique_ptr<VirtualMouseWindow>& window, SimulatedMouse& mouse,
                            QWidget& main, const LightingNames& names) {
    if (!virtualMouseWindowOpensItself()) {
        std::fprintf(stderr, "rivelo: the simulated mouse's window opens from the window menu (a "
                             "right-click on the window's background)\n");
        return;
    }
    auto open = [&window, &mouse, &main, names] {
        if (window) {
            return;
        }
        window = std::make_unique<VirtualMouseWindow>(mouse);
        window->setLightingNames(names);
        window->showBeside(main);
    };
    // After the first paint, so it never delays the main window; by then the window system has
    // placed the main window.
    afterFirstPaint(
        main, [&main, open = std::move(open)]() mutable { whenPlaced(main, std::move(open)); });
}

void showVirtualMouseWindow(std::unique_ptr<VirtualMouseWindow>& window, SimulatedMouse& mouse,
                            QWidget& main, const LightingNames& names) {
    if (!window) {
        window = std::make_unique<VirtualMouseWindow>(mouse);
        window->setLightingNames(names);
    }
    if (!window->isVisible()) {
        window->showBeside(main);
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

bool virtualMouseWindowOpensItself() {
    return !windowsOnWayland();
}

} // namespace rivelo
