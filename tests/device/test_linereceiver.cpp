// The line receiver fed byte by byte and driven tick by tick.
#include <QTest>

#include "linereceiver.h"

namespace {
// Bytes waiting at the port; what the receiver did not read stays for the next receive event.
class TBufferSource : public TByteSource {
public:
    // Bytes are taken from the front. ReadByte reports false once nothing is left, and whatever is
    // not read stays for the next event.
    QByteArray Pending;
    bool BytesWaiting() override { return !Pending.isEmpty(); }
    bool ReadByte(char& byte) override {
        if (Pending.isEmpty())
            return false;
        byte = Pending.front();
        Pending.remove(0, 1);
        return true;
    }
};

// Collects the lines passed to the line callback and every logger entry as (sender, data).
struct TRecorder {
    QList<QByteArray> Lines;
    QList<QPair<QString, QByteArray>> Log;
    // Without the callback, completed lines stay in the receiver until TakeLine collects them.
    void Attach(TLineReceiver& r, bool withCallback) {
        r.SetLogging(true);
        r.SetLogger([this](const QString& s, const QByteArray& d) { Log.append({s, d}); });
        if (withCallback)
            r.SetLineReceiver([this](const QByteArray& l) { Lines.append(l); });
    }
};

// Feeds every byte as its own receive event, as a slow port would.
void FeedBytewise(TLineReceiver& r, TBufferSource& src, const QByteArray& bytes) {
    // One byte is appended and then announced, so no event ever finds more than one byte waiting.
    for (char b : bytes) {
        src.Pending.append(b);
        r.OnBytesReceived(src);
    }
}

// Each call is one tick of the receive timer. silenceDiscardsShortFragment counts these as 4 ms
// each.
void Ticks(TLineReceiver& r, int n) {
    for (int i = 0; i < n; ++i)
        r.OnReceiveTick();
}
} // namespace

class TestLineReceiver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineMode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("rest");
        using L = QList<QByteArray>;
        // The CR ends the line. The LF then meets an empty buffer and completes nothing, so
        // exactly one line results.
        QTest::newRow("reply CR LF") << QByteArray("TIS;1;2;00500\r\n") << L{"TIS;1;2;00500"} << QByteArray();
        QTest::newRow("LF only") << QByteArray("TAH;00280\n") << L{"TAH;00280"} << QByteArray();
        QTest::newRow("two lines") << QByteArray("TIM;x\r\nTAH;00280\r\n") << L{"TIM;x", "TAH;00280"}
                                   << QByteArray();
        // A terminator behind fewer than five characters completes nothing; the text stays
        // buffered and the CR is not stored.
        QTest::newRow("short line waits") << QByteArray("TIS\r") << L{} << QByteArray("TIS");
        // 0x01 is dropped on arrival, while 0x7F is kept in the line.
        QTest::newRow("control bytes dropped")
            << QByteArray("TA\x01H;0\x7f\r") << L{"TAH;0\x7f"} << QByteArray();
        QTest::newRow("five chars complete") << QByteArray("ABCDE\r") << L{"ABCDE"} << QByteArray();
        // 257 characters exceed kMaxLine and are thrown away. The reply that follows is still
        // received whole.
        QTest::newRow("257 chars lost")
            << QByteArray(257, 'x') + "TAH;00280\r" << L{"TAH;00280"} << QByteArray();
        // Exactly 256 characters, the kMaxLine limit, are kept and delivered as one line.
        QTest::newRow("256 chars kept")
            << QByteArray(256, 'x') + "\r" << L{QByteArray(256, 'x')} << QByteArray();
    }
    void lineMode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, rest);
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, true);
        TBufferSource src;
        FeedBytewise(r, src, bytes);
        QCOMPARE(rec.Lines, lines);
        QCOMPARE(r.Buffer(), rest);
        // The callback took the line, so no completed line is left pending.
        QVERIFY(!r.LineComplete());
        // Every completed line is logged as the instrument's.
        QCOMPARE(rec.Log.size(), lines.size());
        for (const auto& entry : rec.Log)
            QCOMPARE(entry.first, QStringLiteral("DEVICE"));
    }

    // All bytes in one event: reading stops at the completed line, the rest waits for the next event.
    void stopsAfterLine() {
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, true);
        TBufferSource src;
        src.Pending = "TIM;x\r\nTAH;00280\r\n";
        r.OnBytesReceived(src);
        QCOMPARE(rec.Lines, QList<QByteArray>{"TIM;x"});
        // Reading stopped right after the CR, so the LF and the second reply are still waiting at
        // the source.
        QCOMPARE(src.Pending, QByteArray("\nTAH;00280\r\n"));
        r.OnBytesReceived(src);
        QCOMPARE(rec.Lines, (QList<QByteArray>{"TIM;x", "TAH;00280"}));
    }

    void uncollectedLineBlocks() {
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, false);
        TBufferSource src;
        // The X follows a completed line. Since nobody collects the line in between, the X is read
        // and discarded.
        src.Pending = "TAH;00280\rX";
        r.OnBytesReceived(src);
        QVERIFY(r.LineComplete());
        r.OnBytesReceived(src); // the X meets a completed line and is lost
        QVERIFY(src.Pending.isEmpty());
        QByteArray line;
        QVERIFY(r.TakeLine(line));
        QCOMPARE(line, QByteArray("TAH;00280"));
        // Once taken, the line is gone; a second TakeLine finds nothing.
        QVERIFY(!r.TakeLine(line));
        QCOMPARE(r.Buffer(), QByteArray());
    }

    void countedMode() {
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, true);
        // Counted mode takes the next four bytes as one block, whatever they are, including CR, LF
        // and NUL.
        r.ExpectBytes(4);
        TBufferSource src;
        src.Pending = QByteArray("\r\n\x00\x05", 4) + "Z";
        r.OnBytesReceived(src);
        QVERIFY(r.LineComplete());
        QVERIFY(src.Pending.isEmpty()); // the byte after the block was read and discarded
        QVERIFY(rec.Lines.isEmpty());   // counted blocks bypass the callback and the log
        QVERIFY(rec.Log.isEmpty());
        QByteArray block;
        QVERIFY(r.TakeLine(block));
        QCOMPARE(block, QByteArray("\r\n\x00\x05", 4));
        // Back in line mode without a new ExpectBytes.
        FeedBytewise(r, src, "TAH;00280\r");
        QCOMPARE(rec.Lines, QList<QByteArray>{"TAH;00280"});
    }

    // Counted bytes never become part of a line: a block given up or purged leaves nothing for a line end.
    void blockNeverReachesLine_data() {
        QTest::addColumn<QByteArray>("lineText");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QByteArray>("taken");
        // 250 line characters plus a block would exceed the 256-byte line limit if the block
        // landed in the line buffer.
        const QByteArray y250(250, 'y');
        // Only 257 of the 300 announced bytes arrive before ExpectBytes(0) gives the block up.
        QTest::newRow("long block given up")
            << QByteArray() << 300 << QByteArray(257, 'x') << "abandon" << QByteArray();
        QTest::newRow("block behind line text given up")
            << y250 << 10 << QByteArray(7, 'z') << "abandon" << QByteArray();
        QTest::newRow("short block given up")
            << QByteArray() << 10 << QByteArray("abc") << "abandon" << QByteArray();
        QTest::newRow("long block purged")
            << QByteArray() << 258 << QByteArray(258, 'x') << "purge" << QByteArray();
        QTest::newRow("block behind line text purged")
            << y250 << 8 << QByteArray(8, 'z') << "purge" << QByteArray();
        // TakeLine yields only the three counted bytes, not the "TIS;1" fed before ExpectBytes.
        QTest::newRow("block is the counted bytes only")
            << QByteArray("TIS;1") << 3 << QByteArray("a\rb") << "take" << QByteArray("a\rb");
    }
    void blockNeverReachesLine() {
        QFETCH(QByteArray, lineText);
        QFETCH(int, count);
        QFETCH(QByteArray, block);
        QFETCH(QString, ending);
        QFETCH(QByteArray, taken);
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, true);
        TBufferSource src;
        FeedBytewise(r, src, lineText);
        r.ExpectBytes(count);
        FeedBytewise(r, src, block);
        if (ending == QLatin1String("abandon")) {
            r.ExpectBytes(0);
        } else if (ending == QLatin1String("purge")) {
            r.ClearLineComplete();
        } else {
            QByteArray got;
            QVERIFY(r.TakeLine(got));
            QCOMPARE(got, taken);
        }
        QCOMPARE(r.ExpectedBytes(), 0);
        QVERIFY(r.Buffer().size() <= TLineReceiver::kMaxLine);
        // The leading CR would complete any text left behind, such as the 250 y or "TIS;1". Only
        // TAH;00280 may arrive.
        FeedBytewise(r, src, "\rTAH;00280\r");
        QCOMPARE(rec.Lines, QList<QByteArray>{"TAH;00280"});
    }

    void silenceDiscardsShortFragment_data() {
        QTest::addColumn<QByteArray>("fragment");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("discarded");
        // The CR behind a short fragment does not complete it.
        QTest::newRow("three chars") << QByteArray("TIS") << QByteArray("\r") << true;
        QTest::newRow("four chars") << QByteArray("TIS;") << QByteArray("\r") << true;
        // Five characters with no terminator arm no countdown, since they may be the start of a
        // reply; they stay in the buffer.
        QTest::newRow("five chars stay") << QByteArray("TIS;1") << QByteArray() << false;
    }
    void silenceDiscardsShortFragment() {
        QFETCH(QByteArray, fragment);
        QFETCH(QByteArray, tail);
        QFETCH(bool, discarded);
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, true);
        TBufferSource src;
        src.Pending = fragment + tail;
        r.OnBytesReceived(src);
        // The countdown is armed only for a fragment shorter than five characters.
        QCOMPARE(r.NeedsTick(), discarded);
        // 50 ms countdown in 4 ms steps: 13 ticks bring it to -2, the 14th discards.
        Ticks(r, 13);
        QCOMPARE(r.Buffer().isEmpty(), false);
        Ticks(r, 1);
        QCOMPARE(r.Buffer().isEmpty(), discarded);
        QCOMPARE(rec.Log.size(), discarded ? 1 : 0);
        if (discarded)
            QCOMPARE(rec.Log.first(), (QPair<QString, QByteArray>("Gerät TimeOut:", fragment)));
    }

    void newBytesReloadSilence() {
        TLineReceiver r;
        TBufferSource src;
        // Twelve ticks after "TI", the new byte reloads the full countdown. Thirteen more ticks
        // leave "TIS" intact, and the fourteenth discards it.
        FeedBytewise(r, src, "TI");
        Ticks(r, 12);
        FeedBytewise(r, src, "S");
        Ticks(r, 13);
        QCOMPARE(r.Buffer(), QByteArray("TIS"));
        Ticks(r, 1);
        QVERIFY(r.Buffer().isEmpty());
    }

    void noLogWhenLoggingOff() {
        TLineReceiver r;
        TRecorder rec;
        rec.Attach(r, true);
        r.SetLogging(false);
        TBufferSource src;
        // The line is still delivered, and "TI" is still dropped after the silence; only the log
        // entries are missing.
        FeedBytewise(r, src, "TAH;00280\rTI");
        Ticks(r, 20);
        QCOMPARE(rec.Lines.size(), 1);
        QVERIFY(rec.Log.isEmpty());
        QVERIFY(r.Buffer().isEmpty());
    }

    void resetReceive() {
        TLineReceiver r;
        r.ExpectBytes(10);
        TBufferSource src;
        FeedBytewise(r, src, "abc");
        // ResetReceive ends counted mode, empties the buffer and clears the completed flag in one
        // call.
        r.ResetReceive();
        QCOMPARE(r.ExpectedBytes(), 0);
        QVERIFY(r.Buffer().isEmpty());
        QVERIFY(!r.LineComplete());
    }
};

QTEST_GUILESS_MAIN(TestLineReceiver)
#include "test_linereceiver.moc"
