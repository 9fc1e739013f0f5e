/*
 * Turns the simulator's command line into a TSimCommandLine. Each option is declared with a
 * default taken from a default-constructed TSimOptions, so the help text shows the defaults and
 * options that are not given keep them. Numeric values go through helpers that check ranges and
 * throw TOptionError. ParseSimCommandLine catches that error in one place and reports it as an
 * Error result with the message. Byte-string options pass through Unescape so control bytes can be
 * written as escapes. The returned TSimParse tells the caller whether to run, print the help text
 * or report the error held in text.
 */
#include "simcommandline.h"

#include "codepage.h"
#include "discovery.h"

#include <QCommandLineParser>

#include <cctype>
#include <climits>

namespace {

// Carries a ready-made message from the value helpers up to the single catch in
// ParseSimCommandLine.
struct TOptionError {
    QString Text;
};

// Reads the option's value, which is its declared default when the option was not given, so
// defaults are range-checked too. A non-number or a value outside min..max throws with the option
// name and the text as given.
int IntValue(const QCommandLineParser& parser, const QString& name, int min, int max) {
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < min || value > max)
        throw TOptionError{QStringLiteral("--%1: expected a whole number from %2 to %3, got \"%4\"")
                               .arg(name)
                               .arg(min)
                               .arg(max)
                               .arg(parser.value(name))};
    return value;
}

double DoubleValue(const QCommandLineParser& parser, const QString& name, double min, double max) {
    bool ok = false;
    const double value = parser.value(name).toDouble(&ok);
    if (!ok || value < min || value > max)
        throw TOptionError{QStringLiteral("--%1: expected a number from %2 to %3, got \"%4\"")
                               .arg(name)
                               .arg(min)
                               .arg(max)
                               .arg(parser.value(name))};
    return value;
}

// "N" or "N,FIRST".
TSimEvery EveryValue(const QCommandLineParser& parser, const QString& name) {
    // Every is parsed only when there are at most two parts; otherwise ok stays false. First keeps
    // TSimEvery's default unless a second part is given. "5" gives Every 5, "5,2" gives Every 5
    // and First 2, and "5,2,1" or an empty value throws.
    const QStringList parts = parser.value(name).split(QLatin1Char(','));
    bool ok = parts.size() <= 2;
    TSimEvery every;
    every.Every = ok ? parts.at(0).toInt(&ok) : 0;
    if (ok && parts.size() == 2)
        every.First = parts.at(1).toInt(&ok);
    if (!ok || every.Every < 0 || every.First < 0)
        throw TOptionError{QStringLiteral("--%1: expected N or N,FIRST (whole numbers), got \"%2\"")
                               .arg(name, parser.value(name))};
    return every;
}

// Only "0" and "1" are accepted; anything else throws through IntValue.
bool FlagValue(const QCommandLineParser& parser, const QString& name) {
    return IntValue(parser, name, 0, 1) != 0;
}

// C-style escapes (\r \n \t \\ \xNN) so control bytes can be given on a command line.
QByteArray Unescape(const QString& text) {
    // Escapes are resolved on the bytes after ToAnsi, so each \xNN yields exactly one byte.
    const QByteArray in = ToAnsi(text);
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash as the last character has nothing to escape and is copied as it is.
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out.append(in[i]);
            continue;
        }
        const char c = in[++i];
        if (c == 'r')
            out.append('\r');
        else if (c == 'n')
            out.append('\n');
        else if (c == 't')
            out.append('\t');
        else if (c == 'x') {
            // Exactly two hex digits must follow. isxdigit is checked first so that toInt's own
            // leniency can't let other characters through. "\x1b" gives one byte, while "\x1" or
            // "\xg0" throws.
            bool ok = i + 2 < in.size() && std::isxdigit(uchar(in[i + 1])) && std::isxdigit(uchar(in[i + 2]));
            const int value = ok ? in.mid(i + 1, 2).toInt(&ok, 16) : 0;
            if (!ok)
                throw TOptionError{QStringLiteral("\\x needs two hexadecimal digits in \"%1\"").arg(text)};
            out.append(char(value));
            // Moves to the second digit; the loop's ++i then steps past it.
            i += 2;
        } else {
            // Any other escaped character stands for itself without the backslash, so a doubled
            // backslash gives one backslash.
            out.append(c);
        }
    }
    return out;
}

} // namespace

// text receives the help or error text. When a value check fails, result may already be partly
// filled, and only a Run result means it is complete.
TSimParse ParseSimCommandLine(const QStringList& arguments, TSimCommandLine& result, QString& text) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated QT552V3 on a pseudo-terminal. Prints the port "
                                                    "path (again after every replug, \"unplugged\" "
                                                    "at every unplug) and runs until interrupted."));
    const QCommandLineOption help = parser.addHelpOption();
    // The default options give both the defaults shown in the help text and, through parser.value,
    // each value not given on the command line.
    const TSimOptions defaults;
    const TSimState& st = defaults.State;
    // Generic, so one lambda formats each numeric default whatever its type.
    const auto num = [](auto v) { return QString::number(v); };
    // Options without a value name are plain switches read with isSet. Options without a default,
    // such as the N[,FIRST] schedules, are read only when given.
    const QList<QCommandLineOption> options = {
        {"device-dir", "Register in this device directory (default: $VENTROLAB_DEVICE_DIR).", "dir"},
        {"device-file", "Name of the device file (default: qt552sim-<serial>.device).", "name"},
        {"vid", "USB vendor id, decimal.", "n", num(defaults.Vid)},
        {"pid", "USB product id, decimal.", "n", num(defaults.Pid)},
        {"product", "Product text in the device file.", "text", FromAnsi(defaults.Product)},
        {"serial", "Serial number.", "text", FromAnsi(st.SerialNo)},
        {"firmware", "Firmware version text.", "text", FromAnsi(st.Version)},
        {"languages", "Number of instrument languages.", "n", num(st.LanguageCount)},
        {"state", "Operating state (1, 2, 4, 8, 128, 256).", "n", num(st.OperatingState)},
        {"alarm", "Alarm code (0 none, 1-3).", "n", num(st.AlarmCode)},
        {"running", "Total running time at start, seconds.", "s", num(st.RunningSeconds)},
        {"battery-voltage", "Battery voltage.", "volts", num(st.BatteryVoltage)},
        {"battery-code", "Battery charge code 0-5.", "n", num(st.BatteryCode)},
        {"battery-percent", "Battery charge, percent.", "n", num(st.BatteryPercent)},
        {"backup-voltage", "Voltage of the clock's backup battery.", "volts", num(st.BackupVoltage)},
        {"climate-mode", "0 temperature and humidity, 1 temperature only, 2 none.", "n", num(st.ClimateMode)},
        {"temperature", "Temperature.", "value", num(st.Temperature)},
        {"humidity", "Relative humidity.", "value", num(st.Humidity)},
        {"pressure-flag", "1 with air pressure, 0 without.", "n", num(st.PressureFlag)},
        {"pressure", "Air pressure, mbar.", "value", num(st.Pressure)},
        {"net-connected", "Network connected, 0 or 1.", "0|1", "1"},
        {"dhcp", "DHCP active, 0 or 1.", "0|1", "1"},
        {"ip", "IP address.", "text", FromAnsi(st.Network.Ip)},
        {"prefix", "Subnet prefix length.", "n", num(st.Network.Prefix)},
        {"gateway", "Gateway address.", "text", FromAnsi(st.Network.Gateway)},
        {"neg-ions", "Negative ions per cm3.", "n", num(st.NegIons)},
        {"pos-ions", "Positive ions per cm3.", "n", num(st.PosIons)},
        {"error-entries", "Entries in the error memory at start.", "n", num(st.ErrorEntries)},
        {"data-files", "Measurement files in the instrument.", "n", num(st.DataFiles)},
        {"data-records", "Records in each measurement file, the header record included (up to 100000).", "n",
         num(st.DataRecords)},
        {"fixed", "Reply exactly the values given: no drift, running time frozen."},
        {"seed", "Seed of the value drift.", "n", num(defaults.Seed)},
        {"no-reply-every", "Stay silent on every Nth accepted command (from the FIRSTth).", "N[,FIRST]"},
        {"bad-checksum-every", "Wrong checksum on every Nth reply.", "N[,FIRST]"},
        {"damage-record-every",
         "Damage every Nth record reply on the line after the file walk has moved on (the retry brings the "
         "next record).",
         "N[,FIRST]"},
        {"debug-line-every", "A debug line before every Nth reply.", "N[,FIRST]"},
        {"debug-text", "The debug line, sent as given plus CR LF.", "text",
         FromAnsi(defaults.Faults.DebugText)},
        {"noise-every", "Noise bytes before every Nth reply.", "N[,FIRST]"},
        {"noise", R"(The noise bytes, with \xNN \r \n escapes (default: \x00\x11\x13\x1b).)", "bytes"},
        {"noise-gap", "Silence after the noise, ms.", "ms", "0"},
        {"delay", "Delay before every reply, ms.", "ms", "0"},
        {"baud", "Pace both directions to this baud rate (10 bits per byte); 0 unpaced.", "n", "0"},
        {"unplug-after", "Unplug after this many seconds.", "s"},
        {"replug-after", "Plug in again this many seconds after an unplug.", "s"},
        {"unplug-repeat", "Repeat the unplug/replug cycle."},
        {"locked", "The port exists but cannot be opened."},
        {"bootloader", "Start as the bootloader (as after \"SAR;\")."},
        {"boot-switch", "Time to leave USB and come back as bootloader or instrument, ms.", "ms",
         num(defaults.BootSwitchMs)},
        {"boot-nak-block", "The bootloader answers this block number with 0x15.", "n"},
        {"boot-silent-from", "The bootloader answers nothing from this block number on.", "n"},
        {"boot-bad-checksum", "The bootloader's checksum byte is one too high."},
        {"boot-absent", "\"SAR;\" is answered but no bootloader appears."},
        {"exit-after", "Stop after this many seconds.", "s"},
        {"parent-pid", "Stop when this process, the one that started the simulator, ends.", "pid"},
        {"verbose", "Log the traffic to standard error."},
    };
    parser.addOptions(options);
    // Unknown options or a missing value stop here, before help is considered.
    if (!parser.parse(arguments)) {
        text = parser.errorText();
        return TSimParse::Error;
    }
    // Help is answered before any value is checked, so --help works even alongside bad values.
    if (parser.isSet(help)) {
        text = parser.helpText();
        return TSimParse::Help;
    }
    // The simulator takes no positional arguments; the first one is reported.
    if (!parser.positionalArguments().isEmpty()) {
        text = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return TSimParse::Error;
    }
    try {
        const auto has = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
        // An explicit --device-dir wins even when it is empty; otherwise the environment variable
        // is used.
        result.Options.DeviceDir =
            has("device-dir") ? parser.value("device-dir") : qEnvironmentVariable(DeviceDirVariable);
        result.Options.DeviceFileName = parser.value("device-file");
        result.Options.Vid = IntValue(parser, "vid", 0, 0xFFFF);
        result.Options.Pid = IntValue(parser, "pid", 0, 0xFFFF);
        result.Options.Product = ToAnsi(parser.value("product"));
        // Limited to INT_MAX because the value goes through IntValue, then converted to the
        // unsigned seed.
        result.Options.Seed = quint32(IntValue(parser, "seed", 0, INT_MAX));
        TSimState& s = result.Options.State;
        s.SerialNo = ToAnsi(parser.value("serial"));
        s.Version = ToAnsi(parser.value("firmware"));
        s.LanguageCount = IntValue(parser, "languages", 0, 99);
        s.OperatingState = IntValue(parser, "state", 0, 0xFFFF);
        s.AlarmCode = IntValue(parser, "alarm", 0, 99);
        s.RunningSeconds = IntValue(parser, "running", 0, INT_MAX);
        s.BatteryVoltage = DoubleValue(parser, "battery-voltage", 0, 99);
        s.BatteryCode = IntValue(parser, "battery-code", 0, 99);
        s.BatteryPercent = IntValue(parser, "battery-percent", 0, 100);
        s.BackupVoltage = DoubleValue(parser, "backup-voltage", 0, 9);
        s.ClimateMode = IntValue(parser, "climate-mode", 0, 9);
        s.Temperature = DoubleValue(parser, "temperature", -99, 199);
        s.Humidity = DoubleValue(parser, "humidity", 0, 100);
        s.PressureFlag = IntValue(parser, "pressure-flag", 0, 1);
        s.Pressure = DoubleValue(parser, "pressure", 0, 9999);
        // Only "0" or "1"; the declared default is "1".
        s.Network.Connected = FlagValue(parser, "net-connected");
        s.Network.Dhcp = FlagValue(parser, "dhcp");
        s.Network.Ip = ToAnsi(parser.value("ip"));
        s.Network.Prefix = IntValue(parser, "prefix", 0, 128);
        s.Network.Gateway = ToAnsi(parser.value("gateway"));
        s.NegIons = IntValue(parser, "neg-ions", 0, INT_MAX);
        s.PosIons = IntValue(parser, "pos-ions", 0, INT_MAX);
        s.ErrorEntries = IntValue(parser, "error-entries", 0, 65534);
        s.DataFiles = IntValue(parser, "data-files", 0, 9999);
        s.DataRecords = IntValue(parser, "data-records", 0, 100000);
        // --fixed switches the drift and the running clock off by clearing Varying.
        s.Varying = !has("fixed");
        TSimFaults& f = result.Options.Faults;
        // The injected-error schedules change only when their option is given; otherwise
        // TSimFaults keeps its own values.
        if (has("no-reply-every"))
            f.NoReply = EveryValue(parser, "no-reply-every");
        if (has("bad-checksum-every"))
            f.BadChecksum = EveryValue(parser, "bad-checksum-every");
        if (has("damage-record-every"))
            f.DamagedRecord = EveryValue(parser, "damage-record-every");
        if (has("debug-line-every"))
            f.DebugLine = EveryValue(parser, "debug-line-every");
        // The debug text always goes through Unescape, its declared default included.
        f.DebugText = Unescape(parser.value("debug-text"));
        if (has("noise-every"))
            f.Noise = EveryValue(parser, "noise-every");
        // The noise bytes are replaced only when --noise is given, so otherwise the TSimFaults
        // default stays.
        if (has("noise"))
            f.NoiseBytes = Unescape(parser.value("noise"));
        f.NoiseGapMs = IntValue(parser, "noise-gap", 0, 60000);
        f.ReplyDelayMs = IntValue(parser, "delay", 0, 600000);
        f.BaudRate = IntValue(parser, "baud", 0, 100000000);
        // The lower bound of 0.001 excludes zero for the unplug, replug and exit timers.
        if (has("unplug-after"))
            f.UnplugAfterS = DoubleValue(parser, "unplug-after", 0.001, 1e6);
        if (has("replug-after"))
            f.ReplugAfterS = DoubleValue(parser, "replug-after", 0.001, 1e6);
        f.UnplugRepeat = has("unplug-repeat");
        f.PortLocked = has("locked");
        result.Options.StartInBootloader = has("bootloader");
        result.Options.BootSwitchMs = IntValue(parser, "boot-switch", 0, 60000);
        TSimBootFaults& b = result.Options.BootFaults;
        if (has("boot-nak-block"))
            b.NakBlock = IntValue(parser, "boot-nak-block", 0, 0xFFFE);
        if (has("boot-silent-from"))
            b.SilentFromBlock = IntValue(parser, "boot-silent-from", 0, 0xFFFE);
        b.BadChecksum = has("boot-bad-checksum");
        b.Absent = has("boot-absent");
        if (has("exit-after"))
            result.ExitAfterS = DoubleValue(parser, "exit-after", 0.001, 1e9);
        if (has("parent-pid"))
            result.ParentPid = IntValue(parser, "parent-pid", 1, INT_MAX);
        result.Verbose = has("verbose");
    } catch (const TOptionError& e) {
        text = e.Text;
        return TSimParse::Error;
    }
    return TSimParse::Run;
}
