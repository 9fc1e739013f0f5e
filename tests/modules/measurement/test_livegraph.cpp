// The live display's graph computation: scale choice, point mapping, grid, Y and time labels.
#include "livegraph.h"

#include <QTest>

namespace {
// A fixed-pitch canvas font: 7 pixels per character, 12 pixels high.
QSize Measure(const QString& text) {
    // Each character counts as 7 pixels wide and every text as 12 high, so "500k" measures 28 by
    // 12 and "1k" 14 by 12, which are the widths the margin and label positions below are worked
    // out from.
    return {7 * int(text.size()), 12};
}

// Builds count identical samples with both value fields set to value and both range fields set to
// range; single fields are then overwritten to make one sample differ.
QList<TMesswert> Samples(int count, int range, qint32 value = 0) {
    QList<TMesswert> history;
    for (int i = 0; i < count; ++i)
        history.append({value, value, range, range, {}});
    return history;
}

// Drops the positions so label lists can be compared by their text alone.
QStringList Texts(const QList<TGraphText>& texts) {
    QStringList out;
    for (const TGraphText& t : texts)
        out << t.Text;
    return out;
}

// Returns a graph already resized with the fixed-pitch Measure, because the margins are derived
// from measured label sizes and Compute needs them.
TLiveGraph Sized(int width = 600, int height = 400) {
    TLiveGraph graph;
    graph.Resize(width, height, Measure);
    return graph;
}
} // namespace

class TestLiveGraph : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The picture's Range is the lowest range index found in either channel of any sample, held to
    // 0..7: one 0 among 5s gives 0, a negative-channel 2 among 6s gives 2, 12 becomes 7, -4
    // becomes 0, and an empty history gives 7; lower indexes mean a larger full scale.
    void scaleFollowsCoarsestRange_data() {
        QTest::addColumn<QList<TMesswert>>("history");
        QTest::addColumn<int>("range");
        QTest::addColumn<QStringList>("yLabels");
        QTest::newRow("empty history")
            << QList<TMesswert>() << 7 << QStringList{"1k", "200", "400", "600", "800"};
        QList<TMesswert> mixed = Samples(10, 5);
        mixed[4].posMB = 0;
        QTest::newRow("one 40M sample among 25k") << mixed << 0 << QStringList{"40M", "10M", "20M", "30M"};
        QList<TMesswert> negative = Samples(3, 6);
        negative[1].negMB = 2;
        QTest::newRow("negative channel decides")
            << negative << 2 << QStringList{"2.5M", "500k", "1M", "1.5M", "2M"};
        QTest::newRow("index above the table")
            << Samples(2, 12) << 7 << QStringList{"1k", "200", "400", "600", "800"};
        QTest::newRow("index below the table")
            << Samples(2, -4) << 0 << QStringList{"40M", "10M", "20M", "30M"};
    }
    // The first Y label is the full-scale value at the top, and each further label sits on a grid
    // line, so there is always one grid line fewer than labels (1k has four grid lines, 40M
    // three).
    void scaleFollowsCoarsestRange() {
        QFETCH(QList<TMesswert>, history);
        QFETCH(int, range);
        QFETCH(QStringList, yLabels);
        TLiveGraph graph = Sized();
        const TGraphPicture picture = graph.Compute(history, 1.0, Measure);
        QCOMPARE(picture.Range, range);
        QCOMPARE(Texts(picture.YLabels), yLabels);
        QCOMPARE(picture.GridLines.size(), yLabels.size() - 1);
    }

    void emptyHistoryHasAxesGridAndOneTimeLabel() {
        TLiveGraph graph = Sized(600, 400);
        const TGraphPicture picture = graph.Compute({}, 1.0, Measure);
        // Margins: "500k" is 28 wide, the pen 2 (400 * 0.0045 = 1.8), so L0 = 28 + 1 + 5, B0 = 12 + 1 + 5.
        QCOMPARE(graph.LeftMargin(), 34);
        QCOMPARE(graph.BottomMargin(), 18);
        QCOMPARE(picture.PenWidth, 2);
        QCOMPARE(picture.FontPoints, 12);
        // The plot starts 3 pixels inside the margins: x = 34 + 3 = 37 and y = 400 - 18 - 3 = 379.
        const QPoint origin = graph.Map(0, 0);
        QCOMPARE(origin, QPoint(37, 379));
        // The axes are one polyline from the top of the Y axis at y 20, down to the origin, and
        // out to x 580, which is 20 pixels short of the right edge.
        QCOMPARE(picture.AxesLine, QPolygon({QPoint(37, 20), origin, QPoint(580, 379)}));
        // Without samples only "0s" is written; it is 14 wide, so it is centred at 37 - 7 and
        // hangs 5 pixels below the time axis.
        QCOMPARE(picture.TimeLabels, QList<TGraphText>({{"0s", QPoint(37 - 7, 379 + 5)}}));
        // "1k" right-aligned 5 pixels left of the axis, centred on the top; "200" on the first grid line.
        QCOMPARE(picture.YLabels.first(), (TGraphText{"1k", QPoint(37 - 5 - 14, 20 - 6)}));
        // A grid line spans time coordinates 0 to 100, the full width of the time axis, at the
        // height of its value.
        const QPoint grid200 = graph.Map(0, 200);
        QCOMPARE(picture.GridLines.first(), QLine(grid200, graph.Map(100, 200)));
        // "200" is 21 pixels wide, so its left edge is 37 - 5 - 21 = 11; the 6 is half the
        // 12-pixel text height.
        QCOMPARE(picture.YLabels.at(1), (TGraphText{"200", QPoint(37 - 5 - 21, grid200.y() - 6)}));
        QVERIFY(picture.NegSeries.isEmpty());
        QVERIFY(picture.PosSeries.isEmpty());
    }

    // The odd sizes check that the corners still land exactly on whole pixels after rounding.
    void pointMappingAtTheCorners_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1024x768") << 1024 << 768;
        QTest::newRow("small") << 200 << 120;
        QTest::newRow("odd sizes") << 333 << 257;
    }
    void pointMappingAtTheCorners() {
        QFETCH(int, width);
        QFETCH(int, height);
        TLiveGraph graph = Sized(width, height);
        graph.Compute(Samples(5, 4), 1.0, Measure); // 100k full scale
        // The plot area is the margins plus 3 pixels on the left and bottom, and ends 20 pixels
        // from the top and right edges.
        const int left = graph.LeftMargin() + 3;
        const int bottom = graph.BottomMargin() + 3;
        QCOMPARE(graph.Map(0, 0), QPoint(left, height - bottom));
        // Time coordinate 100 maps to the right end and the full-scale value to the top, whatever
        // the size.
        QCOMPARE(graph.Map(100, 100000), QPoint(width - 20, 20));
        QCOMPARE(graph.Map(100, 0), QPoint(width - 20, height - bottom));
        QCOMPARE(graph.Map(0, 100000), QPoint(left, 20));
    }

    // Each series has one point per sample at time coordinate equal to the sample's index. A
    // sample whose value in that channel was not set keeps the 0 from Samples and so sits on the
    // time axis.
    void seriesFollowTheHistory() {
        TLiveGraph graph = Sized();
        QList<TMesswert> history = Samples(3, 6);
        history[0].negMW = 1000;
        history[1].posMW = 5000;
        history[2].negMW = 2500;
        const TGraphPicture picture = graph.Compute(history, 1.0, Measure);
        QCOMPARE(picture.NegSeries, QPolygon({graph.Map(0, 1000), graph.Map(1, 0), graph.Map(2, 2500)}));
        QCOMPARE(picture.PosSeries, QPolygon({graph.Map(0, 0), graph.Map(1, 5000), graph.Map(2, 0)}));
    }

    // Labels go back from the newest sample every 20 samples. The newest sample stands at k =
    // sample count, so 45 samples give labels at 45, 25 and 5. Each step of 20 samples is 20 times
    // the interval: 0.5 s gives -10s steps, and 0.1 s gives -2s steps.
    void timeLabels_data() {
        QTest::addColumn<int>("samples");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("positions"); // the k each label stands at
        QTest::newRow("1 s, full") << 100 << 1.0 << QStringList{"0s", "-20s", "-40s", "-60s", "-80s", "-100s"}
                                   << QList<int>{100, 80, 60, 40, 20, 0};
        QTest::newRow("0.5 s, full") << 100 << 0.5
                                     << QStringList{"0s", "-10s", "-20s", "-30s", "-40s", "-50s"}
                                     << QList<int>{100, 80, 60, 40, 20, 0};
        QTest::newRow("1 s, 45 samples")
            << 45 << 1.0 << QStringList{"0s", "-20s", "-40s"} << QList<int>{45, 25, 5};
        QTest::newRow("0.1 s sums in single precision")
            << 50 << 0.1 << QStringList{"0s", "-2s", "-4s"} << QList<int>{50, 30, 10};
    }
    void timeLabels() {
        QFETCH(int, samples);
        QFETCH(double, interval);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, positions);
        TLiveGraph graph = Sized();
        const TGraphPicture picture = graph.Compute(Samples(samples, 7), interval, Measure);
        QCOMPARE(Texts(picture.TimeLabels), texts);
        // Every time label hangs 5 pixels below the time axis and is centred on its k.
        const int top = graph.Map(0, 0).y() + 5;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const TGraphText& label = picture.TimeLabels.at(i);
            QCOMPARE(label.TopLeft,
                     QPoint(graph.Map(positions.at(i), 0).x() - Measure(label.Text).width() / 2, top));
        }
    }

    // A width of 0 and a negative height are raised to 1 by 1, and the font size and pen width do
    // not drop below 1 even at that size.
    void tinyImageStaysUsable() {
        TLiveGraph graph;
        graph.Resize(0, -5, Measure);
        QCOMPARE(graph.Size(), QSize(1, 1));
        const TGraphPicture picture = graph.Compute(Samples(3, 7, 500), 1.0, Measure);
        QCOMPARE(picture.FontPoints, 1);
        QCOMPARE(picture.PenWidth, 1);
    }
};

// No widgets are created, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(TestLiveGraph)
#include "test_livegraph.moc"
