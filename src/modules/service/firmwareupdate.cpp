// The firmware update's steps: 10 file check, 20/30 the instrument's switch into its bootloader, 40-50 the
// bootloader's port, 55-100 the raw byte protocol, 1000 the hand-over back to the supervisor.
#include "firmwareupdate.h"

#include "framing.h"
#include "modulehost.h"
#include "order.h"
#include "settingsmanager.h"
#include "textformat.h"
#include "translate.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {
QByteArray Bytes(std::initializer_list<unsigned char> bytes) {
    QByteArray out;
    for (unsigned char b : bytes)
        out.append(char(b));
    return out;
}

QString TwoHexDigits(unsigned char value) {
    return QStringLiteral("%1").arg(unsigned(value), 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

TFirmwareUpdate::TFirmwareUpdate(TModuleHost& host, TFirmwareHost& firmware, QObject* parent)
    : QObject(parent), FHost(host), FFirmware(firmware) {
    StartFolder();
    Timer1.setInterval(1);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, [this] { TimerEvent(0); });
    FFirmware.SetReceiveNotifier([this] { BytesArrived(); });
}

TFirmwareUpdate::~TFirmwareUpdate() {
    FFirmware.SetReceiveNotifier({});
}

QString TFirmwareUpdate::StartFolder() {
    // The program never changes its working folder, so the first look is the one at program start.
    static const QString folder = QDir::currentPath();
    return folder;
}

TFirmwareUpdate::TChooserStart TFirmwareUpdate::ChooserStart(const QString& field,
                                                             const QString& startFolder) {
    if (field.size() >= 3) {
        const QFileInfo info(field);
        if (info.dir().exists())
            return {info.absolutePath(), info.fileName()};
    }
    return {startFolder, QString()};
}

void TFirmwareUpdate::LoadFileName() {
    FFileName = FHost.Settings().GetStr(QStringLiteral("Paths/Firmware"));
}

void TFirmwareUpdate::ChooseFile(const QString& path) {
    FFileName = path;
    FHost.Settings().SetStr(QStringLiteral("Paths/Firmware"), path);
}

int TFirmwareUpdate::BootVid() const {
    return FHost.Settings().GetInt(QStringLiteral("Connection/Bootloader/USB_VID"));
}
int TFirmwareUpdate::BootPid() const {
    return FHost.Settings().GetInt(QStringLiteral("Connection/Bootloader/USB_PID"));
}

void TFirmwareUpdate::SetOnOffLine(bool) {
    // An order that fails while the link is stopped takes the program offline, which resets the
    // device-state display: the update's state stays shown until the update has ended.
    if (FLocked)
        FFirmware.ShowUpdateState();
}

void TFirmwareUpdate::Start() {
    if (FStep == 0)
        FStep = 10;
}

void TFirmwareUpdate::Message(const QString& text, const QColor& colour) {
    if (OnMessage)
        OnMessage(text, colour);
}

void TFirmwareUpdate::Changed() {
    if (OnChanged)
        OnChanged();
}

void TFirmwareUpdate::SetDeadline(TFirmwareHost::TClock::time_point& deadline, int ms) {
    deadline = FFirmware.Now() + std::chrono::milliseconds(ms);
}

void TFirmwareUpdate::TimeOut() {
    Message(_("Zeitüberschreitung beim Empfang - Abbruch"), ErrorColour());
    FStep = 1000;
}

void TFirmwareUpdate::Send(const QByteArray& bytes) {
    FFirmware.WriteBytes(bytes);
    FBytesSent += bytes.size();
}

bool TFirmwareUpdate::Awaited(QByteArray& bytes) {
    if (Passed(FDeadline)) {
        TimeOut();
        return false;
    }
    return Take(bytes);
}

bool TFirmwareUpdate::Take(QByteArray& bytes) {
    if (!FFirmware.TakeBytes(bytes))
        return false;
    FBytesReceived += bytes.size();
    return true;
}

// The answer a step waits for is taken at once rather than on the next tick: over a whole image the ticks
// would add up to more than the line time.
void TFirmwareUpdate::BytesArrived() {
    if (FStep == 60 || FStep == 80 || FStep == 100)
        TimerEvent(0);
}

void TFirmwareUpdate::TimerEvent(int) {
    if (FInStep)
        return;
    FInStep = true;
    RunStep();
    // These two only send; the bytes follow the answer before them without a tick in between.
    while (FStep == 70 || FStep == 90)
        RunStep();
    FInStep = false;
}

void TFirmwareUpdate::RunStep() {
    switch (FStep) {
    case 10:
        StepCheckFile();
        break;
    case 20:
        if (Passed(FCommandDeadline)) {
            // The instrument did not answer: its orders and polling are stopped as on the other two paths.
            FFirmware.Disconnect();
            FStep = 40;
        } else if (FTarReceived && FTarValue == 0) {
            FFirmware.Disconnect();
            SetDeadline(FCommandDeadline, 200);
            FStep = 30;
        }
        break;
    case 30:
        if (Passed(FCommandDeadline))
            FStep = 40;
        break;
    case 40:
        FFirmware.ClosePort();
        SetDeadline(FDeadline, 15000);
        FStep = 45;
        break;
    case 45:
        if (FFirmware.IsUsbDevicePresent(BootVid(), BootPid(), QLatin1String(kBootloaderSerial))) {
            SetDeadline(FDeadline, 5000);
            FStep = 50;
        } else if (Passed(FDeadline)) {
            TimeOut();
        }
        break;
    case 50: {
        const QString port = FFirmware.UsbPortName(BootVid(), BootPid(), QLatin1String(kBootloaderSerial));
        if (!port.isEmpty()) {
            FFirmware.ShowPort(port);
            FFirmware.OpenPort(port);
            SetDeadline(FDeadline, 1000);
            FStep = 55;
        } else if (Passed(FDeadline)) {
            TimeOut();
        }
        break;
    }
    case 55:
        if (!Passed(FDeadline))
            break;
        Message(_("Initialisiere QT552V3 für Aktualisierung"), ProgressColour());
        FTransferring = true;
        FProgress = 0;
        FBytesSent = FBytesReceived = 0;
        FStartTime = FFirmware.Now();
        FFirmware.PurgeInput();
        Send(Bytes({0x55, 0xAA, 0x0B}));
        FFirmware.ExpectBytes(kAnswerBytes);
        SetDeadline(FDeadline, 5000);
        Timer1.start();
        FStep = 60;
        Changed();
        break;
    case 60: {
        QByteArray answer;
        if (!Awaited(answer))
            break;
        FFirmware.ShowOnlineIndicator();
        Send(Bytes({0x58, 0x02}));
        Message(FormatText(_("Aktualisierung gestartet, Dateigröße: %d"), {QString::number(FImage.Size)}),
                ProgressColour());
        FStep = 70;
        break;
    }
    case 70:
        FCancelShown = true;
        FCancel = false;
        Send(Bytes({0x00, 0x00}) + QByteArray(TFirmwareImage::kBlockSize, char(0xFF)));
        FFirmware.ExpectBytes(1);
        // An image of one block has no blocks from 1 on: its block 0 follows the blank one at once.
        FNextBlock = FImage.LastBlock() == 0 ? 0 : 1;
        FChecksum = 1;
        SetDeadline(FDeadline, 2000);
        FStep = 80;
        Changed();
        break;
    case 80:
        StepBlock();
        break;
    case 90:
        Send(Bytes({0xFF, 0xFF, 0x03}));
        FFirmware.ExpectBytes(1);
        SetDeadline(FDeadline, 2000);
        FStep = 100;
        break;
    case 100:
        StepChecksum();
        break;
    case 1000:
        Finish();
        break;
    default:
        break;
    }
}

void TFirmwareUpdate::StepCheckFile() {
    if (FFileName.isEmpty()) {
        Message(_("Es ist keine Aktualisierungsdatei ausgewählt"), ErrorColour());
        FStep = 0;
        return;
    }
    if (!QFileInfo::exists(FFileName)) {
        Message(_("Firmwaredatei nicht vorhanden"), ErrorColour());
        FStep = 0;
        return;
    }
    Message(_("Prüfe Firmwaredatei"), ProgressColour());
    const THexResult result = ReadHexFile(FFileName, FImage);
    if (!result.ok()) {
        if (const QString detail = HexErrorText(result); !detail.isEmpty())
            Message(detail, ErrorColour());
        Message(_("Firmwaredatei fehlerhaft"), ErrorColour());
        FStep = 0;
        return;
    }
    FLocked = true;
    Message(_("Firmwareaktualisierung gestartet"), StartColour());
    FFirmware.ShowUpdateState();
    // No byte-phase deadline runs yet: a failed "SAR" reply ends the update through step 100's time-out.
    FDeadline = FFirmware.Now();
    if (FHost.IsOnline()) {
        Message(_("Kommunikation zu QT552V3 beendet"), StartColour());
        FTarReceived = false;
        FTarValue = -1;
        FHost.SendCommand(kClientID, QStringLiteral("SAR"), kTag);
        SetDeadline(FCommandDeadline, 1000);
        FStep = 20;
    } else {
        FFirmware.Disconnect();
        FStep = 40;
    }
    Changed();
}

void TFirmwareUpdate::StepBlock() {
    if (FCancel) {
        FStep = 90;
        return;
    }
    QByteArray ack;
    if (!Awaited(ack))
        return;
    if (ack.size() != 1 || ack.at(0) != 0) {
        Message(_("Unbekannter Fehler aufgetreten"), ErrorColour());
        FStep = 1000;
        return;
    }
    if (FNextBlock == -1) {
        FStep = 90;
        return;
    }
    const int n = FNextBlock;
    const int last = FImage.LastBlock();
    QByteArray block;
    block.reserve(2 + TFirmwareImage::kBlockSize);
    block.append(char(n & 0xFF));
    block.append(char(n >> 8));
    block += FImage.Block(n);
    for (char c : block)
        FChecksum = static_cast<unsigned char>(FChecksum + static_cast<unsigned char>(c));
    Send(block);
    const int progress = last > 0 ? int(std::lround(n * 100.0 / last)) : 0;
    FFirmware.ExpectBytes(1);
    SetDeadline(FDeadline, 2000);
    // Block 0 goes last and ends the loop; an image of one block has it as its last block too.
    FNextBlock = n == 0 ? -1 : n == last ? 0 : n + 1;
    // Thousands of blocks, a hundred steps of the bar: the window hears of the steps only.
    if (progress != FProgress) {
        FProgress = progress;
        Changed();
    }
}

void TFirmwareUpdate::StepChecksum() {
    QByteArray answer;
    if (!Awaited(answer))
        return;
    const auto received = static_cast<unsigned char>(answer.isEmpty() ? 0 : answer.at(0));
    if (FCancel || (answer.size() == 1 && received == FChecksum)) {
        Send(Bytes({0x04, 0x52}));
        FSeconds = std::chrono::duration<double>(FFirmware.Now() - FStartTime).count();
        Message(QString(_("Firmwareaktualisierung nach %.3f Sekunden beendet"))
                    .replace(QLatin1String("%.3f"), QLocale().toString(FSeconds, 'f', 3)),
                ProgressColour());
    } else {
        Message(
            FormatText(_("Prüfsummenfehler: %s != %s"), {TwoHexDigits(received), TwoHexDigits(FChecksum)}),
            ErrorColour());
    }
    FStep = 1000;
}

void TFirmwareUpdate::Finish() {
    FTransferring = false;
    FCancelShown = false;
    FLocked = false;
    Timer1.stop();
    FFirmware.SetOnOffline(false);
    FFirmware.LineMode();
    // The bootloader's port goes before the supervisor takes over: its probes are meant for the instrument
    // and must never reach a bootloader left waiting.
    FFirmware.ClosePort();
    FFirmware.RestartSupervisor();
    FStep = 0;
    Changed();
}

void TFirmwareUpdate::RXData(int status, int tag, const QString& data) {
    Q_UNUSED(tag);
    if (data.left(3) != QLatin1String("TAR"))
        return;
    // A late reply must not reach into the bootloader phase.
    if (FStep != 20)
        return;
    if (status == TOrder::stAnswered) {
        FTarReceived = true;
        QString field;
        int index = 2;
        if (GetField(data, QStringLiteral(";"), field, index)) {
            bool ok = false;
            const int value = field.trimmed().toInt(&ok);
            if (ok)
                FTarValue = value;
        }
        return;
    }
    Message(_("Keine gültige Kommunikation zu QT552V3"), ErrorColour());
    FStep = 100;
}
