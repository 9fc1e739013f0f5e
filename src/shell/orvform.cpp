// The device window base: geometry memory, the client table flag and the owner-drawn status line.
#include "orvform.h"

#include "settingsmanager.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStatusBar>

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

TOrvForm::TOrvForm(TShellContext& context, QWidget* parent) : QWidget(parent), FContext(context) {}

void TOrvForm::ShowStatus(const QString& text, bool alarm) {
    FStatusText = text;
    FStatusAlarm = alarm;
    if (FStatusLine)
        FStatusLine->update();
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

void TOrvForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous() || FGeometryRestored || !HasClientSlot())
        return;
    FGeometryRestored = true;
    TSettingsManager& settings = FContext.Settings;
    const QRect geometry(settings.GetInt(GeometryPath("Left")), settings.GetInt(GeometryPath("Top")),
                         settings.GetInt(GeometryPath("Width")), settings.GetInt(GeometryPath("Height")));
    QWidget* frame = FrameWidget();
    if (frame->isWindow()) {
        // A top-level window's position is that of its frame, its size that of its contents.
        frame->move(geometry.topLeft());
        frame->resize(geometry.size());
    } else {
        frame->setGeometry(geometry);
    }
    // A remembered (or default) size below what the window's controls need would cut them off.
    frame->resize(frame->size().expandedTo(frame->minimumSizeHint()));
    FContext.Clients[FClientID].isOpen = true;
}

void TOrvForm::closeEvent(QCloseEvent* event) {
    if (HasClientSlot()) {
        QWidget* frame = FrameWidget();
        const QRect geometry(frame->pos(), frame->size());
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
