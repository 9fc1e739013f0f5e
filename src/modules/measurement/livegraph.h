// The live display's sample record, the eight measuring ranges and the graph computed from the sample
// history: scale choice, point mapping, grid, labels, axes and series, ready to be painted.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QLine>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// One sample of the live display.
struct TMesswert {
    qint32 negMW = 0; // ions/cm³
    qint32 posMW = 0;
    qint32 negMB = 7; // measuring range index reported for the channel
    qint32 posMB = 7;
    QDateTime dtTime; // not used by the live display
};

// One measuring range: full scale, the label at the top of the Y axis and one label per grid line.
struct TMessbereich {
    qint32 iMaxIon;
    QString sLabel;
    QStringList aGridLabels; // bottom to top
};

inline constexpr int MessbereichCount = 8;
// Indexed by the range index the instrument reports; 0 is the coarsest.
const std::array<TMessbereich, MessbereichCount>& Messbereiche();

// A text placed by its top left corner.
struct TGraphText {
    QString Text;
    QPoint TopLeft;
    bool operator==(const TGraphText&) const = default;
};

// Everything one redraw paints, in painting order: white background, Y labels, silver grid lines, time
// labels, the black axes, the blue negative series and the red positive series.
struct TGraphPicture {
    static inline const QColor Grid{192, 192, 192};
    static inline const QColor Axes{0, 0, 0};
    static inline const QColor Negative{0, 0, 255};
    static inline const QColor Positive{255, 0, 0};

    QSize Size;
    int FontPoints = 1;
    int PenWidth = 1;
    int Range = 7;
    QList<TGraphText> YLabels; // the top label first, then the grid labels bottom to top
    QList<QLine> GridLines;
    QList<TGraphText> TimeLabels; // right to left, "0s" first
    QPolygon AxesLine;            // top of the Y axis, origin, right end of the X axis
    QPolygon NegSeries;
    QPolygon PosSeries;
};

// The graph's geometry and the computation of a picture from the history; no painting, so it is tested
// without a window. Texts are measured by the caller's function for the canvas font of FontPoints().
class TLiveGraph {
public:
    using TTextSize = std::function<QSize(const QString& text)>;
    static constexpr int MaxSamples = 100;

    // The canvas font size and pen width that go with an image height.
    static int FontPointsFor(int height);
    static int PenWidthFor(int height);

    // New image size (each at least 1); margins from the text sizes of the canvas font.
    void Resize(int width, int height, const TTextSize& measure);
    QSize Size() const { return {FWidth, FHeight}; }
    int LeftMargin() const { return FLeft0; }
    int BottomMargin() const { return FBottom0; }

    // Coarsest range among the samples (7 when there are none); indexes outside 0..7 count as the
    // nearest range, so the table is never read outside its eight entries.
    static int ScaleRange(const QList<TMesswert>& history);

    // Maps a value pair of the current scale to pixels; the plot ends 20 pixels before the right and top.
    QPoint Map(double x, double y) const;

    // Sets the scale from the history and computes what to paint. interval is the poll interval in seconds,
    // which spaces the time labels.
    TGraphPicture Compute(const QList<TMesswert>& history, double interval, const TTextSize& measure);

private:
    TGraphText YLabel(const QString& text, double value, const TTextSize& measure) const;

    int FWidth = 1;
    int FHeight = 1;
    float FXMax = 5.0f;
    float FYMax = 5.0f;
    int FLeft0 = 5;
    int FBottom0 = 5;
};
