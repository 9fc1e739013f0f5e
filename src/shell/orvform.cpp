// The device window base: geometry memory, the client table flag and the owner-drawn status line.
#include "orvform.h"

#include "language.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>

namespace {
const int StatusIndent = 2;

// The status line inside a window's status bar; it draws the window's status text itself.
class TOrvStatusLine : public QWidget {
public:
    TOrvStatusLine(TOrvForm* form, QWidget* parent) : QWidget(parent), FForm(form) {
        setObjectName(QStringLiteral("statusLine"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {100, fontMetrics().height() + 2}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(FForm->StatusAlarm() ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(StatusIndent, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FForm->StatusText());
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { FForm->ShowStatus(QString()); }

private:
    TOrvForm* FForm;
};
} // namespace

int TitleBarAllowance(const QWidget* window) {
    const int frame = window->geometry().top() - window->frameGeometry().top();
    if (frame > 0)
        return frame;
    return std::max(24, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

QList<QRect> AvailableScreens() {
    QList<QRect> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    return screens;
}

TOrvForm::TOrvForm(TShellContext& context, QWidget* parent) : QWidget(parent), FContext(context) {
    connect(&TLanguage::Instance(), &TLanguage::languageChanged, this, [this] {
        if (FStatusSource) {
            FStatusText = FStatusSource();
            if (FStatusLine)
                FStatusLine->update();
        }
    });
}

void TOrvForm::ShowStatus(const QString& text, bool alarm) {
    FStatusSource = nullptr;
    FStatusText = text;
    FStatusAlarm = alarm;
    if (FStatusLine)
        FStatusLine->update();
}

void TOrvForm::ShowStatus(const std::function<QString()>& text, bool alarm) {
    ShowStatus(text(), alarm);
    FStatusSource = text;
}

void TOrvForm::SetOnOffLine(bool) {}

void TOrvForm::TimerEvent(int) {}

void TOrvForm::RXData(int, int, const QString&) {}

void TOrvForm::SwitchLanguage() {}

void TOrvForm::AttachStatusBar(QStatusBar* bar) {
    if (FStatusBar != nullptr)
        FStatusBar->removeEventFilter(this);
    delete FStatusLine.data();
    FStatusBar = bar;
    if (bar == nullptr)
        return;
    FStatusLine = new TOrvStatusLine(this, bar);
    bar->addWidget(FStatusLine, 1);
    // Double clicks beside the line (the size grip area) clear the text as well.
    bar->installEventFilter(this);
}

bool TOrvForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FrameWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QWidget* frame = FrameWidget();
        if (!(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            FNormalGeometry = frame->geometry();
    }
    if (watched == FStatusBar && event->type() == QEvent::MouseButtonDblClick) {
        ShowStatus(QString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* TOrvForm::FrameWidget() {
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return subWindow;
    return this;
}

QString TOrvForm::GeometryPath(const char* item) const {
    return QStringLiteral("WinPos/Client_%1/%2").arg(FClientID).arg(QLatin1String(item));
}

bool TOrvForm::HasClientSlot() const {
    return FClientID >= 0 && FClientID < ClientCount;
}

QRect TOrvForm::NormalGeometry() {
    QWidget* frame = FrameWidget();
    if (frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        if (frame->isWindow() && frame->normalGeometry().isValid())
            return frame->normalGeometry();
        if (FNormalGeometry.isValid())
            return FNormalGeometry;
    }
    return frame->geometry();
}

void TOrvForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || FGeometryRestored || !HasClientSlot())
        return;
    FGeometryRestored = true;
    TSettingsManager& settings = FContext.Settings;
    QRect geometry(settings.GetInt(GeometryPath("Left")), settings.GetInt(GeometryPath("Top")),
                   settings.GetInt(GeometryPath("Width")), settings.GetInt(GeometryPath("Height")));
    QWidget* frame = FrameWidget();
    // A stored size smaller than the window can be drawn in is no size to restore (the catalogue's
    // defaults are such a size): the window keeps what its layout needs.
    QSize least = frame->minimumSizeHint().expandedTo(frame->minimumSize());
    // Never sized by its user: the size the layout prefers (windows whose pages scroll would otherwise open
    // as a small box of scroll bars), as far as the screen holds it.
    if (geometry.width() <= kDefaultWindowWidth && geometry.height() <= kDefaultWindowHeight) {
        QSize preferred = frame->sizeHint();
        if (const QScreen* screen = frame->screen())
            preferred = preferred.boundedTo(screen->availableSize() * 9 / 10);
        least = least.expandedTo(preferred);
    }
    geometry.setSize(geometry.size().expandedTo(least));
    if (frame->isWindow()) {
        // The inner rectangle is stored and restored: the frame is not known before the window manager has
        // decorated the window, and mixing the two made windows climb by a title bar per run.
        geometry = KeepTitleBarOnScreen(geometry, AvailableScreens(), TitleBarAllowance(frame));
    }
    frame->setGeometry(geometry);
    FNormalGeometry = frame->geometry();
    frame->removeEventFilter(this);
    frame->installEventFilter(this);
    FContext.Clients[FClientID].isOpen = true;
}

void TOrvForm::closeEvent(QCloseEvent* event) {
    if (HasClientSlot()) {
        const QRect geometry = NormalGeometry();
        TSettingsManager& settings = FContext.Settings;
        settings.SetInt(GeometryPath("Height"), geometry.height());
        settings.SetInt(GeometryPath("Width"), geometry.width());
        settings.SetInt(GeometryPath("Top"), geometry.top());
        settings.SetInt(GeometryPath("Left"), geometry.left());
        FContext.Clients[FClientID].isOpen = false;
        FGeometryRestored = false;
    }
    if (auto* subWindow = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Deleting the subwindow deletes this window; the main window creates it anew at the next opening.
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
        subWindow->deleteLater();
    }
    QWidget::closeEvent(event);
}
