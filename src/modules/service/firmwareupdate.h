// TFirmwareUpdate: the firmware update as a step machine, from the HEX file through the instrument's switch
// into its bootloader and the block transfer to the hand-over back to the connection supervisor.
#pragma once

#include "firmwarehost.h"
#include "hexfile.h"
#include "session.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class TModuleHost;

// A client of the session: a window forwards its notifications, a headless front end registers it directly.
class TFirmwareUpdate : public QObject, public TSessionClient {
    Q_OBJECT
public:
    static constexpr int kClientID = 4;
    static constexpr int kTag = 1;
    static constexpr int kAnswerBytes = 62;
    static constexpr const char* kBootloaderSerial = "00000000001A";

    static QColor ErrorColour() { return {255, 0, 0}; }
    static QColor ProgressColour() { return {0, 128, 0}; }
    static QColor StartColour() { return {0, 0, 255}; }

    TFirmwareUpdate(TModuleHost& host, TFirmwareHost& firmware, QObject* parent = nullptr);
    ~TFirmwareUpdate() override;

    // The file field: read from "Paths/Firmware" when the window is shown; a chosen file is stored there.
    QString FileName() const { return FFileName; }
    void LoadFileName();
    void ChooseFile(const QString& path);
    // Where the file chooser opens: the current file's folder with its name preset when the field holds at
    // least 3 characters and that folder exists, otherwise startFolder with no name.
    struct TChooserStart {
        QString Folder;
        QString FileName;
    };
    static TChooserStart ChooserStart(const QString& field, const QString& startFolder);
    // The working folder at program start (captured the first time this is asked, from the window's start).
    static QString StartFolder();

    void Start();
    // Ends the block loop; the end sequence follows and the run sequence without the checksum comparison.
    void Cancel() { FCancel = true; }
    // One step; the program's tick calls it, the update's own 1 ms timer from step 55 to step 1000.
    void TimerEvent(int interval) override;
    // The program went online or offline.
    void SetOnOffLine(bool online) override;
    // The reply to "SAR;".
    void RXData(int status, int tag, const QString& data) override;

    int Step() const { return FStep; }
    bool Idle() const { return FStep == 0; }
    // Start and Close are disabled from a file found good until the update has ended.
    bool ControlsLocked() const { return FLocked; }
    // Hourglass cursor and progress bar, from the bootloader's port being open until the end.
    bool Transferring() const { return FTransferring; }
    bool CancelShown() const { return FCancelShown; }
    int Progress() const { return FProgress; }
    const TFirmwareImage& Image() const { return FImage; }

    // Figures of the last transfer: bytes each way in the raw phase and its seconds since step 55.
    qint64 BytesSent() const { return FBytesSent; }
    qint64 BytesReceived() const { return FBytesReceived; }
    double Seconds() const { return FSeconds; }

    // What the window shows: one coloured message line; the controls, cursor and progress bar changed.
    std::function<void(const QString& text, const QColor& colour)> OnMessage;
    std::function<void()> OnChanged;

private:
    void RunStep();
    void StepCheckFile();
    void StepBlock();
    void StepChecksum();
    void Finish();
    bool Passed(TFirmwareHost::TClock::time_point deadline) const { return FFirmware.Now() > deadline; }
    void SetDeadline(TFirmwareHost::TClock::time_point& deadline, int ms);
    void TimeOut();
    void Send(const QByteArray& bytes);
    bool Take(QByteArray& bytes);
    // The raw phase's awaited answer: false until it has come, and once its deadline has passed (the update
    // then ends with the time-out message).
    bool Awaited(QByteArray& bytes);
    void Message(const QString& text, const QColor& colour);
    void Changed();
    void BytesArrived();
    int BootVid() const;
    int BootPid() const;

    TModuleHost& FHost;
    TFirmwareHost& FFirmware;
    QTimer Timer1;
    QString FFileName;
    TFirmwareImage FImage;

    int FStep = 0;
    bool FInStep = false;
    TFirmwareHost::TClock::time_point FCommandDeadline{};
    TFirmwareHost::TClock::time_point FDeadline{};
    TFirmwareHost::TClock::time_point FStartTime{};
    int FNextBlock = -1;
    unsigned char FChecksum = 0;
    bool FCancel = false;
    bool FTarReceived = false;
    int FTarValue = -1;

    bool FLocked = false;
    bool FTransferring = false;
    bool FCancelShown = false;
    int FProgress = 0;
    qint64 FBytesSent = 0;
    qint64 FBytesReceived = 0;
    double FSeconds = 0;
};
