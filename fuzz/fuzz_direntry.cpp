// Arbitrary replies, link losses, deadlines and user answers through the measurement data core: the
// directory entries ("TDF"), deletions ("TDU", "TDA") and file walks ("TDR") with their running-number
// recovery. No crash, the list holds what was reported, and the export is handed records in strictly
// ascending running numbers, each once.
#include "datatransfer.h"
#include "modulehost.h"
#include "settingscatalogue.h"
#include "settingsmanager.h"
#include "statusdecoder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

class THost : public TModuleHost {
public:
    THost() { BuildSettingsCatalogue(FSettings); }
    int Answer = TQuestion::Retry;
    void SendCommand(int, const QString&, int) override {}
    bool IsOnline() const override { return true; }
    bool ServiceMode() const override { return false; }
    bool TrafficSuspended() const override { return false; }
    const TStatusDecoder& Status() const override { return FStatus; }
    TSettingsManager& Settings() override { return FSettings; }
    QString VersionText() const override { return QStringLiteral("0.1.0"); }
    void ShowMessageLine(const QString&, const QColor&) override {}
    void ShowInfo(const QString&) override {}
    void ShowAlarmMessage(const QString&, bool) override {}
    int Ask(const TQuestion& q) override { return q.Buttons & Answer ? Answer : TQuestion::No; }

private:
    TSettingsManager FSettings;
    TStatusDecoder FStatus;
};

class TClient : public TDataTransferClient {
public:
    QList<TDirEntry> Rows;
    void ShowStatus(const QString&, bool) override {}
    std::optional<QString> ChooseSaveFile(const TSaveRequest& r) override {
        if (r.ProposedName.contains(QLatin1Char('/')) || r.ProposedName.startsWith(QLatin1Char('.')))
            abort();
        return std::nullopt;
    }
    void DirectoryCleared() override { Rows.clear(); }
    void DirectoryEntryAdded(const TDirEntry& entry) override {
        (void)SizeText(entry.Size, QLocale::c());
        Rows.append(entry);
    }
    void DirectoryWalkEnded(bool) override {}
    void StateChanged() override {}
    void ProgressChanged(qint64, qint64) override {}
};

// Checks the order of what it is handed: the first column is the running number (field 2).
class TOrderCheck : public TRecordExport {
public:
    qint64 Last = 0;
    bool Active = false;
    void ExportRecord(const QString& line, bool) override {
        // A reply that ends right after its number, without the final separator, leaves that field out and
        // gives an empty line.
        if (line.isEmpty())
            return;
        bool ok = false;
        const qint64 n = line.section(QLatin1Char(';'), 0, 0).toLongLong(&ok);
        if (!ok || n <= Last)
            abort();
        Last = n;
    }
    void ExportFinished(const TFileWalkResult& r) override {
        Active = false;
        if (r.Records < 0)
            abort();
    }
    void ExportAborted() override { Active = false; }
    QString AbortText() const override { return QString(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kCodes[] = {"TDF;", "TDR;", "TDU;", "TDA;", "", "TDR;", "TDF;", "TDR;"};
    // Building the settings catalogue costs more than a whole input; the core only reads them.
    static THost host;
    host.Answer = TQuestion::Retry;
    TClient client;
    TDataTransfer::TClock::time_point now{};
    TDataTransfer transfer(host, client, [&now] { return now; });
    transfer.SetOnOffLine(true);
    TOrderCheck check;
    // One byte chooses the step, the rest of the line is its text.
    for (const QByteArray& line :
         QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n')) {
        if (line.isEmpty())
            continue;
        const uint8_t op = uint8_t(line.at(0));
        const QString rest = QString::fromLatin1(line.mid(1));
        switch (op >> 5) {
        case 0:
        case 1:
        case 2:
        case 3:
            transfer.RXData(op & 0x10 ? 14 : 10, 0, QString::fromLatin1(kCodes[op & 7]) + rest);
            break;
        case 4:
            transfer.LoadDirectory();
            break;
        case 5:
            if (!transfer.FileWalkRunning()) {
                TDirEntry file{rest, QString::number(op & 0x1f), {}, {}};
                file.Name = file.Name.isEmpty() ? QStringLiteral("F") : file.Name;
                TDirEntry checked;
                if (transfer.PrepareExport({file}, checked)) {
                    check.Last = 0;
                    check.Active = true;
                    transfer.StartFileWalk(checked, check);
                }
            }
            break;
        case 6:
            now += std::chrono::milliseconds((op & 0x1f) * 500);
            host.Answer = op & 1 ? TQuestion::Retry : TQuestion::Abort;
            if (op & 2)
                transfer.Abort();
            transfer.TimerEvent(50);
            break;
        default:
            transfer.SetOnOffLine(op & 1);
            transfer.TimerEvent(50);
            break;
        }
        if (client.Rows.size() != transfer.Entries().size())
            abort();
    }
    return 0;
}
