// The main window's status bar panels and the widget that draws them.
#include "statusbar.h"

#include "language.h"
#include "translate.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>

namespace {
// Spacing between panels and the text inset inside each panel, in pixels.
const int PanelGap = 2; // the bar's background shows between the panels
const int TextIndent = 2;
// The message panel's width in the size hint only, in place of its nominal width.
const int MessageHintWidth = 200;

// Builds one panel; BackCol and FontCol are indexed by state, so painting picks the colour pair
// from State.
TStatus MakePanel(QColor backInactive, QColor backActive, QColor fontInactive, QColor fontActive,
                  int activeTimeout, int width, unsigned align) {
    TStatus panel;
    panel.BackCol[spsInactive] = backInactive;
    panel.BackCol[spsActive] = backActive;
    panel.FontCol[spsInactive] = fontInactive;
    panel.FontCol[spsActive] = fontActive;
    panel.ActiveTimeout = activeTimeout;
    panel.Width = width;
    panel.Align = align;
    return panel;
}
} // namespace

// Paints TStatusBar's panel array, which it holds by reference, so a change to a panel shows at
// the next update without being copied.
class TStatusPanelView : public QWidget {
public:
    TStatusPanelView(const std::array<TStatus, TStatusBar::PanelCount>& panels, QWidget* parent)
        : QWidget(parent), FPanels(panels) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The message panel's nominal width only means "the rest of the bar"; it must not widen the window.
    QSize sizeHint() const override {
        int width = MessageHintWidth;
        // The panels before the message panel count at their drawn widths, each followed by one
        // gap.
        for (int i = 0; i < TStatusBar::PanelMessage; ++i)
            width += PanelWidth(i) + PanelGap;
        return {width, fontMetrics().height() + 4};
    }
    // A minimum width of 0 lets the bar shrink; paintEvent then stops at the widget's edge.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 4}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        int left = 0;
        for (int i = 0; i < TStatusBar::PanelCount; ++i) {
            const TStatus& panel = FPanels[i];
            // Panels that start beyond the widget's width are skipped; the message panel's nominal
            // 2000 px is clipped by the widget.
            if (left >= width())
                break;
            const int panelWidth = PanelWidth(i);
            const QRect rect(left, 0, panelWidth, height());
            painter.fillRect(rect, panel.BackCol[panel.State]);
            painter.setPen(panel.FontCol[panel.State]);
            const Qt::Alignment align =
                Qt::AlignVCenter | (panel.Align == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
            painter.drawText(rect.adjusted(TextIndent, 0, -TextIndent, 0), int(align) | Qt::TextSingleLine,
                             panel.Text);
            left += panelWidth + PanelGap;
        }
    }

private:
    // Port names here ("/dev/ttyACM0") are longer than the "COMn" the widths were made for: a panel grows to
    // its text, except the message panel, which takes the rest of the bar.
    int PanelWidth(int i) const {
        const TStatus& panel = FPanels[i];
        if (i == TStatusBar::PanelMessage)
            return panel.Width;
        // With TextIndent 2, a text 60 px wide makes the panel 68 px, which is more than its 50.
        return std::max(panel.Width, fontMetrics().horizontalAdvance(panel.Text) + 4 * TextIndent);
    }

    const std::array<TStatus, TStatusBar::PanelCount>& FPanels;
};

// Colours come from the application palette at construction. A language switch redoes the texts
// and redraws the panels.
TStatusBar::TStatusBar(QObject* parent) : QObject(parent) {
    const QPalette palette = QGuiApplication::palette();
    const QColor face = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    FPanels[PanelPort] = MakePanel(face, Qt::white, text, Qt::red, 0, 50, 1);
    FPanels[PanelOnline] = MakePanel(Qt::red, QColor(0, 255, 0), Qt::white, text, 200, 50, 1);
    FPanels[PanelTransmit] = MakePanel(QColor(128, 128, 0), QColor(255, 255, 0), text, text, 100, 40, 1);
    FPanels[PanelMessage] = MakePanel(face, Qt::white, text, Qt::red, 200, 2000, 0);
    Retranslate();
    connect(&TLanguage::Instance(), &TLanguage::languageChanged, this, [this] {
        Retranslate();
        Changed();
    });
}

void TStatusBar::StatusBarInit(int tickInterval, QStatusBar* bar) {
    FTickInterval = tickInterval;
    // The old view is deleted first (a null QPointer deletes nothing); with a null bar no view
    // remains, and Changed then draws nothing.
    delete FView.data();
    if (bar == nullptr)
        return;
    bar->clearMessage();
    FView = new TStatusPanelView(FPanels, bar);
    // A stretch of 1 lets the view fill the bar.
    bar->addWidget(FView, 1);
}

QWidget* TStatusBar::View() const {
    return FView;
}

void TStatusBar::StatusShowPort(const QString& name) {
    FPanels[PanelPort].Text = name;
    FPanels[PanelPort].State = spsInactive;
    // The port panel's width follows its text, so the size hint changes and the layout must be
    // told.
    if (FView != nullptr)
        FView->updateGeometry();
    Changed();
}

void TStatusBar::StatusSetOnline(bool online) {
    FPanels[PanelOnline].State = online ? spsActive : spsInactive;
    Retranslate();
    Changed();
}

void TStatusBar::StatusTxActivity() {
    TStatus& panel = FPanels[PanelTransmit];
    const bool wasActive = panel.State == spsActive;
    panel.State = spsActive;
    // Each write restarts the counter at the panel's timeout; with 50 ms ticks and a 100 ms
    // timeout, the light goes out after two ticks without traffic.
    panel.TimeoutCounter = panel.ActiveTimeout;
    // Every frame written calls this; redraw only when the indicator lights up.
    if (!wasActive)
        Changed();
}

void TStatusBar::StatusTick() {
    TStatus& panel = FPanels[PanelTransmit];
    // A counter at or below zero means the light is already out, so the tick does nothing.
    if (panel.TimeoutCounter <= 0)
        return;
    panel.TimeoutCounter -= FTickInterval;
    if (panel.TimeoutCounter <= 0) {
        panel.State = spsInactive;
        Changed();
    }
}

void TStatusBar::StatusShowText(const QString& text, bool alarm) {
    FPanels[PanelMessage].Text = text;
    FPanels[PanelMessage].State = alarm ? spsActive : spsInactive;
    Changed();
}

void TStatusBar::StatusClearText() {
    StatusShowText(QString(), false);
}

void TStatusBar::Retranslate() {
    // The online panel's text depends on its state, which is why StatusSetOnline calls this after
    // changing the state.
    FPanels[PanelOnline].Text = FPanels[PanelOnline].State == spsActive ? _("Online") : _("Offline");
    FPanels[PanelTransmit].Text = _("Data");
}

void TStatusBar::Changed() {
    if (FView != nullptr)
        FView->update();
}
