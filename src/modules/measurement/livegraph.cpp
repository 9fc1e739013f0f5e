// The graph of the live display computed from the sample history.
#include "livegraph.h"

#include <algorithm>
#include <cmath>

// The index into this table is the range number used by the samples, from the largest full scale
// (0, 40M) to the smallest (7, 1k). The first entry has three grid labels and the others four, so
// its grid lines fall at quarters, the others' at fifths.
const std::array<TMessbereich, MessbereichCount>& Messbereiche() {
    static const std::array<TMessbereich, MessbereichCount> table{{
        {40000000,
         QStringLiteral("40M"),
         {QStringLiteral("10M"), QStringLiteral("20M"), QStringLiteral("30M")}},
        {10000000,
         QStringLiteral("10M"),
         {QStringLiteral("2M"), QStringLiteral("4M"), QStringLiteral("6M"), QStringLiteral("8M")}},
        {2500000,
         QStringLiteral("2.5M"),
         {QStringLiteral("500k"), QStringLiteral("1M"), QStringLiteral("1.5M"), QStringLiteral("2M")}},
        {500000,
         QStringLiteral("500k"),
         {QStringLiteral("100k"), QStringLiteral("200k"), QStringLiteral("300k"), QStringLiteral("400k")}},
        {100000,
         QStringLiteral("100k"),
         {QStringLiteral("20k"), QStringLiteral("40k"), QStringLiteral("60k"), QStringLiteral("80k")}},
        {25000,
         QStringLiteral("25k"),
         {QStringLiteral("5k"), QStringLiteral("10k"), QStringLiteral("15k"), QStringLiteral("20k")}},
        {5000,
         QStringLiteral("5k"),
         {QStringLiteral("1k"), QStringLiteral("2k"), QStringLiteral("3k"), QStringLiteral("4k")}},
        {1000,
         QStringLiteral("1k"),
         {QStringLiteral("200"), QStringLiteral("400"), QStringLiteral("600"), QStringLiteral("800")}},
    }};
    return table;
}

int TLiveGraph::FontPointsFor(int height) {
    // A zero point size is no font at all; tiny images still get a readable minimum.
    return std::max(1, int(std::lround(height * 0.03)));
}

int TLiveGraph::PenWidthFor(int height) {
    // Example: a height of 400 gives 1.8, which rounds to a pen of 2.
    return std::max(1, int(std::lround(height * 0.0045)));
}

void TLiveGraph::Resize(int width, int height, const TTextSize& measure) {
    FWidth = std::max(1, width);
    FHeight = std::max(1, height);
    const int halfPen = int(std::lround(PenWidthFor(FHeight) / 2.0));
    // The left margin is sized by the text "500k" and the bottom margin by the height of "0", each
    // plus half the pen and 5 pixels.
    FLeft0 = measure(QStringLiteral("500k")).width() + halfPen + 5;
    FBottom0 = measure(QStringLiteral("0")).height() + halfPen + 5;
}

int TLiveGraph::ScaleRange(const QList<TMesswert>& history) {
    // The lowest index across all samples wins, i.e. the largest full scale any sample needs.
    // Out-of-range indices are clamped, and an empty history shows the smallest range (1k).
    int range = MessbereichCount - 1;
    for (const TMesswert& sample : history)
        range = std::min({range, std::clamp(sample.negMB, 0, MessbereichCount - 1),
                          std::clamp(sample.posMB, 0, MessbereichCount - 1)});
    return range;
}

QPoint TLiveGraph::Map(double x, double y) const {
    const int left = FLeft0 + 3;
    const int bottom = FBottom0 + 3;
    // x runs from 0 to FXMax across left…FWidth-20, and y from 0 to FYMax up from FHeight-bottom
    // to 20 pixels below the top. Example: width 500, left 50, x = FXMax/2 gives 50 + 430·0.5 =
    // 265.
    return {int(std::lround(left + (FWidth - 20 - left) * x / FXMax)),
            int(std::lround((FHeight - bottom) - (FHeight - 20 - bottom) * y / FYMax))};
}

TGraphText TLiveGraph::YLabel(const QString& text, double value, const TTextSize& measure) const {
    const QSize size = measure(text);
    // Each label is right-aligned 5 pixels left of the y axis and centred vertically on its value.
    return {text, QPoint(Map(0, 0).x() - 5 - size.width(), Map(0, value).y() - size.height() / 2)};
}

TGraphPicture TLiveGraph::Compute(const QList<TMesswert>& history, double interval,
                                  const TTextSize& measure) {
    TGraphPicture picture;
    picture.Size = Size();
    picture.FontPoints = FontPointsFor(FHeight);
    picture.PenWidth = PenWidthFor(FHeight);
    picture.Range = ScaleRange(history);
    const TMessbereich& range = Messbereiche()[size_t(picture.Range)];
    // FXMax and FYMax must be set before any Map or YLabel call below, since both scale by them.
    FXMax = float(MaxSamples);
    FYMax = float(range.iMaxIon);

    picture.YLabels.append(YLabel(range.sLabel, FYMax, measure));
    const qsizetype lines = range.aGridLabels.size();
    for (qsizetype i = 0; i < lines; ++i) {
        // For the 10M range with four labels, the lines fall at 10M·1/5 = 2M up to 10M·4/5 = 8M,
        // matching "2M" to "8M".
        const double value = double(qint64(range.iMaxIon) * (i + 1)) / double(lines + 1);
        picture.GridLines.append(QLine(Map(0, value), Map(FXMax, value)));
        picture.YLabels.append(YLabel(range.aGridLabels.at(i), value, measure));
    }

    // Single precision as the interval has always been summed here; a label every 20th position once the
    // running time is (nearly) whole, which for negative times is every 20th position.
    float t = 0;
    int sinceLabel = 0;
    const int top = Map(0, 0).y() + 5;
    // The walk runs from position history.size() down to 0 while t falls from 0. With an interval
    // of 0.5 the labels read "0s" at the right end, then "-10s" twenty positions further left, and
    // so on.
    for (qsizetype k = history.size(); k >= 0; --k) {
        if (t == 0 || (sinceLabel >= 20 && t - std::trunc(t) < 0.05f)) {
            sinceLabel = 0;
            const QString text = QString::asprintf("%.0fs", double(t));
            picture.TimeLabels.append({text, QPoint(Map(double(k), 0).x() - measure(text).width() / 2, top)});
        }
        ++sinceLabel;
        t -= float(interval);
    }

    // The axes line is one polyline: top of the y axis, the origin, then the end of the x axis.
    picture.AxesLine << Map(0, FYMax) << Map(0, 0) << Map(FXMax, 0);
    for (qsizetype i = 0; i < history.size(); ++i) {
        // Sample i is drawn at x = i, so the oldest sample sits at the y axis and later samples
        // extend to the right.
        picture.NegSeries << Map(double(i), history.at(i).negMW);
        picture.PosSeries << Map(double(i), history.at(i).posMW);
    }
    return picture;
}
