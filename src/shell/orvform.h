// The base of every device window: client id, remembered geometry, status line and the main window's
// notifications.
#pragma once

#include "clienttable.h"
#include "session.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStatusBar;
class TSettingsManager;

// What the main window hands to each device window, so no window reaches for a global main window.
struct TShellContext {
    TSettingsManager& Settings;
    TClientTable& Clients;
};

// The height of the title bar above window's inner rectangle: the window manager's frame once known,
// otherwise a typical title bar.
int TitleBarAllowance(const QWidget* window);
// The available rectangles of all screens.
QList<QRect> AvailableScreens();

// A device window: an MDI child of the main window or a top-level window. With a client id of 0 or more it
// restores its geometry from "WinPos/Client_<id>" when shown, stores it when closed, and keeps its
// client table entry's isOpen flag. Closing an MDI child frees it (with its subwindow).
class TOrvForm : public QWidget, public TSessionClient {
    Q_OBJECT
public:
    explicit TOrvForm(TShellContext& context, QWidget* parent = nullptr);

    int ClientID() const { return FClientID; }

    // Stores the status text and flag (red when alarm) and redraws the status line.
    virtual void ShowStatus(const QString& text, bool alarm);
    void ShowStatus(const QString& text) { ShowStatus(text, false); }
    // A status text made again in the new language at every language switch (text() translates).
    void ShowStatus(const std::function<QString()>& text, bool alarm);
    QString StatusText() const { return FStatusText; }
    bool StatusAlarm() const { return FStatusAlarm; }

    // Notifications from the main window; the base does nothing.
    void SetOnOffLine(bool online) override;
    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    // Translates the window's texts again into the current program language.
    virtual void SwitchLanguage();

    // Puts the owner-drawn status line into bar; a double click on it clears the status text.
    void AttachStatusBar(QStatusBar* bar);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TShellContext& FContext;
    QStatusBar* FStatusBar = nullptr;
    int FClientID = -1; // set by the derived window's constructor
    QString FStatusText;
    bool FStatusAlarm = false;
    std::function<QString()> FStatusSource;

private:
    // The widget whose geometry is remembered: the MDI subwindow around this window, or the window itself.
    QWidget* FrameWidget();
    // The frame's geometry as last seen neither minimised nor maximised: what is stored at close.
    QRect NormalGeometry();
    QString GeometryPath(const char* item) const;
    bool HasClientSlot() const;

    QPointer<QWidget> FStatusLine;
    bool FGeometryRestored = false; // restored since the last close; an MDI minimise/restore keeps it
    QRect FNormalGeometry;
};
