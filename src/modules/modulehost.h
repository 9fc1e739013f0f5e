// What a module's widget-free core needs from the program around it: the one way to the instrument, the
// program-wide state, the settings, the message sink and questions to the user. The desktop program's session
// and main window, the command-line front end and tests each provide one.
#pragma once

#include <QColor>
#include <QString>

class TSettingsManager;
class TStatusDecoder;

// A question the core needs answered before it can go on (Abort/Retry, Yes/No/Cancel ...). The window shows
// a modal box, the command-line front end answers from its options, a test answers from a table.
struct TQuestion {
    enum TButton { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8, Abort = 0x10, Retry = 0x20, Ignore = 0x40 };
    enum TIcon { NoIcon, Information, Warning, Critical, Question };
    QString Title;
    QString Text;
    int Buttons = Ok;      // an or of TButton
    int DefaultButton = 0; // 0: the toolkit's choice
    TIcon Icon = Question;

    // The usual confirmation: Yes and No.
    static TQuestion YesNo(const QString& title, const QString& text, TIcon icon = Question,
                           int defaultButton = 0) {
        return {title, text, Yes | No, defaultButton, icon};
    }
};

class TModuleHost {
public:
    virtual ~TModuleHost() = default;

    // Frames command and queues it for the instrument; the reply comes back through the sender's RXData.
    virtual void SendCommand(int sender, const QString& command, int tag) = 0;

    virtual bool IsOnline() const = 0;
    virtual bool ServiceMode() const = 0;
    virtual bool TrafficSuspended() const = 0;
    // Serial number, firmware version, language count and operating state of the instrument.
    virtual const TStatusDecoder& Status() const = 0;
    virtual TSettingsManager& Settings() = 0;
    virtual QString VersionText() const = 0;

    // The message sink (status bar and system messages in the desktop program, stderr in the CLI).
    virtual void ShowMessageLine(const QString& text, const QColor& colour) = 0;
    virtual void ShowInfo(const QString& text) = 0;
    virtual void ShowAlarmMessage(const QString& text, bool alarm) = 0;

    // Asks the user; returns the TQuestion::TButton chosen (Cancel, or No where there is no Cancel, when
    // nobody can answer). May run a nested event loop: a caller re-checks its state afterwards.
    virtual int Ask(const TQuestion& question) = 0;
};
