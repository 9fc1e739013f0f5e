// The text configuration and error memory cores without any window, as a command-line front end drives
// them: clients of the session, against the simulated instrument.
#include "discovery.h"
#include "errormemory.h"
#include "qt552simulator.h"
#include "recordinghost.h"
#include "session.h"
#include "textconfig.h"
#include "waituntil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Records every line the session shows, with its colour, and answers each question with Answer,
// which is Yes unless a test changes it.
class TRecordingSessionView : public TSessionView {
public:
    QList<TMessageLine> Messages;
    int Answer = TQuestion::Yes;
    void ShowMessageLine(const QString& text, const QColor& colour) override {
        Messages.append({text, colour});
    }
    void ShowInfo(const QString& text) override { Messages.append({text, QColor(Qt::black)}); }
    // Alarm lines are red and carry the alarm flag; other lines are black.
    void ShowAlarmMessage(const QString& text, bool alarm) override {
        Messages.append({text, alarm ? QColor(Qt::red) : QColor(Qt::black), alarm});
    }
    int Ask(const TQuestion&) override { return Answer; }
    QStringList Texts() const {
        QStringList out;
        for (const TMessageLine& m : Messages)
            out.append(m.Text);
        return out;
    }
};

// A session online with a simulated instrument, and both cores as its clients 6 and 10.
struct THeadless {
    // Members are destroyed in reverse order, so the cores go before the session they were built
    // on, the session before its view, and Dir last, after the simulator that uses its device
    // directory.
    QTemporaryDir Dir;
    std::unique_ptr<TQt552Simulator> Sim;
    TRecordingSessionView View;
    std::unique_ptr<TSession> Session;
    TRecordingTextConfigView ConfigView;
    TRecordingErrMemView MemoryView;
    std::unique_ptr<TTextConfig> Config;
    std::unique_ptr<TErrorMemory> Memory;

    bool Start() {
        // The simulator gets the temporary device directory through its options, and this process
        // gets it through the environment variable named by DeviceDirVariable.
        const QString devices = Dir.filePath(QStringLiteral("devices"));
        QDir().mkpath(devices);
        qputenv(DeviceDirVariable, QFile::encodeName(devices));
        TSimOptions options;
        options.DeviceDir = devices;
        options.State.Varying = false;
        Sim = std::make_unique<TQt552Simulator>(options);
        // When the simulator fails to start, Start returns false before any session exists, and
        // the destructor then finds Session null and skips Stop.
        if (!Sim->Start())
            return false;
        Session = std::make_unique<TSession>(View, true);
        Config = std::make_unique<TTextConfig>(*Session, ConfigView);
        Memory = std::make_unique<TErrorMemory>(*Session, MemoryView);
        // Both cores are registered and marked open before the session starts, so their replies
        // reach them from the first exchange.
        for (auto [id, client] : {std::pair<int, TSessionClient*>{TTextConfig::ClientID, Config.get()},
                                  {TErrorMemory::ClientID, Memory.get()}}) {
            Session->SetClient(id, client);
            Session->Clients()[id].isOpen = true;
        }
        Session->Start();
        Session->ApplyConnectionSettings(true);
        // Start succeeds only once the session is online within eight seconds.
        return WaitUntil([this] { return Session->IsOnline(); }, 8000);
    }
    // Stops the session before the members are destroyed, so the cores and the view it holds still
    // exist while it shuts down.
    ~THeadless() {
        if (Session)
            Session->Stop();
    }
};
} // namespace

class TestServiceSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readOutThroughTemplate() {
        THeadless h;
        QVERIFY(h.Start());
        // Comment lines stay as they are, a "%" line yields its middle text, and each query's
        // reply has its prefix replaced, so "TIN;552V3-0417;" becomes "XIN;552V3-0417;".
        h.Config->SetLines({"# Vorlage", "%@# QT552V3@0", "GIN@XIN@2", "GII@XII@2", "GID@XID@3"});
        h.Config->ParseLines();
        QVERIFY(h.Config->Start(TTextConfig::ReadOut));
        QVERIFY(WaitUntil([&] { return !h.Config->Running(); }, 8000));
        QCOMPARE(h.Config->Lines(), (QStringList{"# Vorlage", "# QT552V3", "XIN;552V3-0417;", "XII;39;",
                                                 "XID;3.1.14;2;1.04;4;"}));
        // The last message the session shows marks the end of the transfer.
        QCOMPARE(h.View.Messages.last().Text, QStringLiteral("Übertragung beendet"));
    }

    // Read out through a template, change the instrument, send the read-out back: a second read-out gives
    // the first again.
    void settingsRoundTrip() {
        THeadless h;
        QVERIFY(h.Start());
        const QStringList tpl{
            "# Geräteeinstellungen", "GSB@SSB@2",   "GSV@SSV@2",  "GSS@SSS@2", "GSI@SSI@2", "GSH@SSH@2",
            "GSA;1@SSA@2",           "GSQ;3@SSQ@2", "%@§DATE§@0", "%@§TIME§@0"};
        // Each read-out reloads and parses the template, because after a read-out the config's
        // lines are the results.
        const auto readOut = [&] {
            h.Config->SetLines(tpl);
            h.Config->ParseLines();
            return h.Config->Start(TTextConfig::ReadOut) &&
                   WaitUntil([&] { return !h.Config->Running(); }, 8000);
        };
        // Sending uses the lines as given, without parsing a template.
        const auto send = [&](const QStringList& lines) {
            h.Config->SetLines(lines);
            return h.Config->Start(TTextConfig::SendText) &&
                   WaitUntil([&] { return !h.Config->Running(); }, 8000);
        };
        QVERIFY(readOut());
        const QStringList first = h.Config->Lines();
        // For the SSQ line only the start is checked.
        QCOMPARE(first.at(1), QStringLiteral("SSB;7;"));
        QVERIFY2(first.at(7).startsWith(QStringLiteral("SSQ;3;")), qPrintable(first.at(7)));
        // The "%" lines holding placeholders come back as the bare placeholder text.
        QCOMPARE(first.mid(8), (QStringList{"§DATE§", "§TIME§"}));

        // Changes six settings, and the next read-out must show exactly these lines.
        QVERIFY(send({"SSB;3;", "SSV;1;2;", "SSS;0;", "SSI;120;", "SSH;Station-Nord;", "SSA;1;20000;5000;"}));
        QVERIFY(readOut());
        QCOMPARE(h.Config->Lines().mid(1, 6), (QStringList{"SSB;3;", "SSV;1;2;", "SSS;0;", "SSI;120;",
                                                           "SSH;Station-Nord;", "SSA;1;20000;5000;"}));

        // Sending the first read-out back must restore the instrument, so a third read-out equals
        // it line for line.
        QVERIFY(send(first));
        QCOMPARE(h.View.Messages.last().Text, QStringLiteral("Übertragung beendet"));
        QVERIFY(readOut());
        QCOMPARE(h.Config->Lines(), first);
    }

    // A sent file takes effect on the instrument: the error memory read afterwards shows its clearing.
    void sentFileIsAppliedAndReadAgain() {
        THeadless h;
        QVERIFY(h.Start());
        h.Memory->Read();
        // The first read gets up to 15 seconds, until all 40 rows have arrived.
        QVERIFY(WaitUntil([&] { return h.Memory->Rows().size() == 40; }, 15000));
        h.Config->SetLines({"# Fehlerspeicher leeren", "SHD;417;382"});
        QVERIFY(h.Config->Start(TTextConfig::SendText));
        QVERIFY(WaitUntil([&] { return !h.Config->Running(); }, 8000));
        // The view logs each sent line with its number and the reply it got.
        QVERIFY(h.View.Texts().contains(QStringLiteral("Nr.1 >SHD;417;382< Antwort:>THD;<)!")));
        h.Memory->Read();
        // Once the sent line has been applied, a fresh read finds a single row: the clearing
        // event.
        QVERIFY(WaitUntil([&] { return h.Memory->Rows().size() == 1; }, 8000));
        QCOMPARE(h.Memory->Rows().first().Columns.at(TErrMemRow::Event),
                 QStringLiteral("Manuelles Löschen (143)"));
    }
};

QTEST_GUILESS_MAIN(TestServiceSession)
#include "test_servicesession.moc"
