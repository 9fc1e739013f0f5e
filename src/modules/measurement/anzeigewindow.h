// TfAnzeige, the live measurement display window: the two ion values as large numbers or as a scrolling
// graph of the last 100 samples.
#pragma once

#include "livedisplay.h"
#include "livegraph.h"
#include "orvform.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class TForm1;

// The graph's image control: shows the bitmap the window draws; its size does not depend on the bitmap.
class TGraphImage : public QWidget {
public:
    explicit TGraphImage(const QImage& image, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& FImage;
};

class TfAnzeige : public TOrvForm {
    Q_OBJECT
public:
    TfAnzeige(TShellContext& context, TForm1& main, QWidget* parent = nullptr);

    void TimerEvent(int interval) override;
    void RXData(int status, int tag, const QString& data) override;
    void SwitchLanguage() override;

    TLiveDisplay& Core() { return FCore; }
    const TLiveGraph& Graph() const { return FGraph; }
    // The graph as last drawn.
    const QImage& GraphImage() const { return FImage; }

    QLabel* lblNeg;
    QLabel* lblPos;
    QLabel* lblNegMw;
    QLabel* lblPosMw;
    QLabel* lblNegUnit;
    QLabel* lblPosUnit;
    QLabel* panStatus;
    QLineEdit* eIntervall;
    QLabel* lblIntervallUnit;
    QPushButton* btnEnabled;
    QPushButton* btnGraph;
    QPushButton* btnClearGraph;
    QPushButton* btnClose;
    QStackedWidget* pgMesswert;
    QWidget* tsMesswert;
    QWidget* tsGraph;
    TGraphImage* imgGraph;
    QAction* actEnabled;
    QAction* actGraph;
    QStatusBar* stb1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormResize();
    void DrawGraph();
    void eIntervallReturnPressed();
    void btnClearGraphClick();
    void actEnabledExecute(bool checked);
    void actGraphExecute(bool checked);
    void CopyStatus();
    void ShowMeasuring(bool measuring);

    TForm1& FMain;
    QPointer<QLabel> FDevStatus; // the main window's operating state panel, copied into panStatus
    TLiveDisplay FCore;
    TLiveGraph FGraph;
    QImage FImage;
    QFont FCanvasFont;
    bool FShown = false;
    std::optional<bool> FLabelsEnabled; // the value labels' state, touched only when it changes
};
