// The simulated instrument's device settings: display, sounds, language and formats, clock, logging
// interval, serial baud rate, network, remote-control and file-server access, analog output. Every get
// ("GS?", "GIL") answers its "T" reply; every set ("SS?") stores what is valid and answers the same reply
// with the stored values, so the next get returns what was set.
#include "qt552simulator.h"
#include "simcommands.h"

#include <QDateTime>

#include <array>
#include <memory>

namespace {

// Display languages in index order; the instrument offers as many as its identification reports.
const QByteArrayList LanguageNames = {"English",
                                      "Deutsch",
                                      "Fran\xE7"
                                      "ais",
                                      "Espa\xF1"
                                      "ol",
                                      "Italiano",
                                      "Nederlands",
                                      "Portugu\xEAs",
                                      "Svenska",
                                      "Dansk",
                                      "Suomi"};
// SSC accepts a rate only when its trimmed text equals one of these entries exactly, so "09600" or
// "9600.0" leaves the stored rate unchanged.
const QByteArrayList BaudRates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// One calibration point of the analog output. The defaults map an ion count of 0 to 0 mV and 40000
// to 10000 mV.
struct TAnalogPoint {
    int Ions = 0;       // thousands of ions per cm3
    int Millivolts = 0; // 0..10000
};

// Handlers run on the simulator's thread only, so this needs no lock.
struct TSimSettings {
    // SSB keeps this within 0..10; an out-of-range or unparsable value leaves it as it was.
    int Brightness = 7;
    int TouchVolume = 5;
    int SignalVolume = 8;
    bool AlarmTone = true;
    int DateFormat = 1; // 0 month/day/year, 1 day.month.year
    int TimeFormat = 1; // 0 12 hours, 1 24 hours
    // Index into the instrument's languages; SSL checks it against 0..LanguageCount-1 from the
    // instrument state.
    int Language = 1;
    // SSI accepts 1..43200 inclusive.
    int LogInterval = 60;
    // Kept as the reply text rather than a number, so GSC echoes exactly one of the BaudRates
    // entries.
    QByteArray Baud = "9600";
    QByteArray Hostname = "QT552V3-0417";
    // SSP accepts only 1025..65535.
    int Port = 5025;
    QByteArray CommPassword = "qt552";
    QByteArray FtpPassword = "qt552";
    // Indexes 0 and 1 are the two points that GSA and SSA address.
    std::array<TAnalogPoint, 2> Analog = {{{0, 0}, {40000, 10000}}};
    // Set commands shift this offset instead of storing a fixed time, so the simulated clock keeps
    // running between queries. It may be negative.
    qint64 ClockOffset = 0; // seconds ahead of the PC's clock
};

// Bools passed here become 0 or 1, and the flag replies rely on that.
QByteArray Num(qint64 v) {
    return QByteArray::number(v);
}

// Each field is followed by ';', so {"TSB", "7"} gives "TSB;7;" and an empty last field gives a
// trailing ";;".
QByteArray Join(const QByteArrayList& fields) {
    return fields.join(';') + ';';
}

// Field i as an integer within min..max; nothing otherwise (also when missing).
std::optional<int> IntIn(const TSimRequest& r, int i, int min, int max) {
    if (r.Fields.size() <= i)
        return std::nullopt;
    bool ok = false;
    const int v = r.Fields.at(i).trimmed().toInt(&ok);
    return ok && v >= min && v <= max ? std::optional<int>(v) : std::nullopt;
}

// A missing field reads as an empty array, which the callers then reject or store as empty.
QByteArray Field(const TSimRequest& r, int i) {
    return r.Fields.size() > i ? r.Fields.at(i) : QByteArray();
}

// Dotted decimal IPv4 address.
bool IsAddress(const QByteArray& text) {
    // Exactly four dot-separated parts are required, each one to three digits and 0..255. "1.2.3"
    // fails on the count and a part like "0001" fails on its length.
    const QByteArrayList parts = text.split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || part.isEmpty() || part.size() > 3 || v < 0 || v > 255)
            return false;
    }
    return true;
}

} // namespace

// Every handler captures s by shared pointer, so the one settings object lives as long as any
// handler using it. The reply builders below are shared by the get and the set of each setting, so
// both answer in the same form.
void RegisterSettingsCommands(TQt552Simulator& sim) {
    const auto s = std::make_shared<TSimSettings>();
    TQt552Simulator* const instrument = &sim;
    using R = const TSimRequest&;
    using O = std::optional<QByteArray>;

    // Simulated time is the PC's current time plus ClockOffset, read afresh on each call.
    const auto now = [s] { return QDateTime::currentDateTime().addSecs(s->ClockOffset); };
    const auto date = [now] {
        return Join({"TSD", now().date().toString(QStringLiteral("dd.MM.yyyy")).toLatin1()});
    };
    const auto time = [now] {
        return Join({"TST", now().time().toString(QStringLiteral("HH:mm:ss")).toLatin1()});
    };
    const auto brightness = [s] { return Join({"TSB", Num(s->Brightness)}); };
    const auto volumes = [s] { return Join({"TSV", Num(s->TouchVolume), Num(s->SignalVolume)}); };
    const auto tone = [s] { return Join({"TSS", Num(s->AlarmTone)}); };
    const auto dateFormat = [s] { return Join({"TSY", Num(s->DateFormat)}); };
    const auto logInterval = [s] { return Join({"TSI", Num(s->LogInterval)}); };
    const auto language = [s] { return Join({"TSL", Num(s->Language)}); };
    const auto timeFormat = [s] { return Join({"TSZ", Num(s->TimeFormat)}); };
    const auto baud = [s] { return Join({"TSC", s->Baud}); };
    // Network settings live in the instrument state, not in s, so GSN reports the values seeded at
    // start and those written by SSN.
    const auto network = [instrument] {
        const TSimNetwork n = instrument->State().Network;
        return Join({"TSN", Num(n.Dhcp), n.Ip, Num(n.Prefix), n.Gateway});
    };
    const auto hostname = [s] { return Join({"TSH", s->Hostname}); };
    const auto port = [s] { return Join({"TSP", Num(s->Port)}); };
    // point must be 0 or 1, since at() throws otherwise; both callers supply it through IntIn with
    // 0..1 or the fallback 0.
    const auto analog = [s](int point) {
        const TAnalogPoint& a = s->Analog.at(point);
        return Join({"TSA", Num(point), Num(a.Ions), Num(a.Millivolts)});
    };

    sim.SetHandler("GSB", [brightness](R) -> O { return brightness(); });
    sim.SetHandler("SSB", [s, brightness](R r) -> O {
        s->Brightness = IntIn(r, 1, 0, 10).value_or(s->Brightness);
        return brightness();
    });
    sim.SetHandler("GSD", [date](R) -> O { return date(); });
    sim.SetHandler("SSD", [s, now, date](R r) -> O {
        const QDate d =
            QDate::fromString(QString::fromLatin1(Field(r, 1).trimmed()), QStringLiteral("dd.MM.yyyy"));
        // Only the day count changes the offset, and the time of day is kept. Moving to a date two
        // days after the simulated date adds 2 * 86400 = 172800 seconds.
        if (d.isValid())
            s->ClockOffset += now().date().daysTo(d) * 86400;
        return date();
    });
    sim.SetHandler("GST", [time](R) -> O { return time(); });
    sim.SetHandler("SST", [s, now, time](R r) -> O {
        const QTime t =
            QTime::fromString(QString::fromLatin1(Field(r, 1).trimmed()), QStringLiteral("HH:mm:ss"));
        // secsTo compares two times of day, so the date is kept. Setting 09:30:00 when the
        // simulated time is 10:00:00 subtracts 1800 seconds.
        if (t.isValid())
            s->ClockOffset += now().time().secsTo(t);
        return time();
    });
    sim.SetHandler("GSV", [volumes](R) -> O { return volumes(); });
    // 99 leaves a volume as it is.
    sim.SetHandler("SSV", [s, volumes](R r) -> O {
        s->TouchVolume = IntIn(r, 1, 0, 10).value_or(s->TouchVolume);
        s->SignalVolume = IntIn(r, 2, 0, 10).value_or(s->SignalVolume);
        return volumes();
    });
    sim.SetHandler("GSS", [tone](R) -> O { return tone(); });
    sim.SetHandler("SSS", [s, tone](R r) -> O {
        // Only 0 or 1 changes the tone; anything else keeps it.
        if (const std::optional<int> v = IntIn(r, 1, 0, 1))
            s->AlarmTone = *v == 1;
        return tone();
    });
    sim.SetHandler("GSY", [dateFormat](R) -> O { return dateFormat(); });
    sim.SetHandler("SSY", [s, dateFormat](R r) -> O {
        s->DateFormat = IntIn(r, 1, 0, 1).value_or(s->DateFormat);
        return dateFormat();
    });
    sim.SetHandler("GSI", [logInterval](R) -> O { return logInterval(); });
    sim.SetHandler("SSI", [s, logInterval](R r) -> O {
        s->LogInterval = IntIn(r, 1, 1, 43200).value_or(s->LogInterval);
        return logInterval();
    });
    sim.SetHandler("GSL", [language](R) -> O { return language(); });
    sim.SetHandler("SSL", [s, instrument, language](R r) -> O {
        // The upper bound follows the instrument's language count, so with 10 languages the
        // indexes 0..9 are accepted.
        s->Language = IntIn(r, 1, 0, instrument->State().LanguageCount - 1).value_or(s->Language);
        return language();
    });
    sim.SetHandler("GSZ", [timeFormat](R) -> O { return timeFormat(); });
    sim.SetHandler("SSZ", [s, timeFormat](R r) -> O {
        s->TimeFormat = IntIn(r, 1, 0, 1).value_or(s->TimeFormat);
        return timeFormat();
    });
    sim.SetHandler("GSC", [baud](R) -> O { return baud(); });
    sim.SetHandler("SSC", [s, baud](R r) -> O {
        // The field is trimmed both for the check and for the store, so surrounding spaces never
        // reach the reply.
        if (BaudRates.contains(Field(r, 1).trimmed()))
            s->Baud = Field(r, 1).trimmed();
        return baud();
    });
    sim.SetHandler("GSN", [network](R) -> O { return network(); });
    sim.SetHandler("SSN", [instrument, network](R r) -> O {
        // All four fields must be valid together, with prefix in 0..32. Any bad field leaves the
        // whole network setting unchanged.
        const std::optional<int> dhcp = IntIn(r, 1, 0, 1);
        const std::optional<int> prefix = IntIn(r, 3, 0, 32);
        if (dhcp && prefix && IsAddress(Field(r, 2)) && IsAddress(Field(r, 4)))
            instrument->ModifyState([&](TSimState& state) {
                state.Network.Dhcp = *dhcp == 1;
                state.Network.Ip = Field(r, 2);
                state.Network.Prefix = *prefix;
                state.Network.Gateway = Field(r, 4);
            });
        return network();
    });
    sim.SetHandler("GSH", [hostname](R) -> O { return hostname(); });
    sim.SetHandler("SSH", [s, hostname](R r) -> O {
        // Names up to 63 bytes are stored as given, untrimmed; an empty field is accepted too.
        if (Field(r, 1).size() <= 63)
            s->Hostname = Field(r, 1);
        return hostname();
    });
    sim.SetHandler("GSP", [port](R) -> O { return port(); });
    sim.SetHandler("SSP", [s, port](R r) -> O {
        s->Port = IntIn(r, 1, 1025, 65535).value_or(s->Port);
        return port();
    });
    // Passwords are stored but never read back; an empty one switches the query off.
    sim.SetHandler("SSK", [s](R r) -> O {
        // Stored untrimmed, and a missing field stores an empty password. The reply carries no
        // fields.
        s->CommPassword = Field(r, 1);
        return QByteArray("TSK;");
    });
    sim.SetHandler("SSF", [s](R r) -> O {
        s->FtpPassword = Field(r, 1);
        return QByteArray("TSF;");
    });
    // A missing or out-of-range point index answers point 0.
    sim.SetHandler("GSA", [analog](R r) -> O { return analog(IntIn(r, 1, 0, 1).value_or(0)); });
    sim.SetHandler("SSA", [s, analog](R r) -> O {
        // An invalid index also falls back to point 0, so the values sent with it land on point 0.
        const int point = IntIn(r, 1, 0, 1).value_or(0);
        const std::optional<int> ions = IntIn(r, 2, 0, 40000);
        const std::optional<int> millivolts = IntIn(r, 3, 0, 10000);
        // Both values must be in range; otherwise the point is reported unchanged.
        if (ions && millivolts)
            s->Analog.at(point) = {*ions, *millivolts};
        return analog(point);
    });
    sim.SetHandler("GIL", [instrument](R r) -> O {
        // An index the instrument doesn't offer is echoed as sent, with an empty name.
        const std::optional<int> index = IntIn(r, 1, 0, instrument->State().LanguageCount - 1);
        if (!index)
            return Join({"TIL", Field(r, 1), ""});
        const QByteArray name =
            *index < LanguageNames.size() ? LanguageNames.at(*index) : "Language " + Num(*index + 1);
        return Join({"TIL", Num(*index), name});
    });
}
