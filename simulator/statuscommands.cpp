// Status replies of the simulated instrument ("TID", "TIN", "TIS", "TIB", "TIE", "TIO") and its live ion
// values ("TMV"), with values that drift while the state says Varying.
#include "qt552simulator.h"
#include "simcommands.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace {

// Full scale of the instrument's eight measuring ranges, coarsest first.
constexpr qint64 RangeFullScale[8] = {40000000, 10000000, 2500000, 500000, 100000, 25000, 5000, 1000};

// Handlers run on the simulator's thread only, so this needs no lock.
struct TDrift {
    explicit TDrift(quint32 seed) : Random(seed) {}
    std::mt19937 Random;
    double Neg = 0; // relative deviation of the ion values, a bounded random walk
    double Pos = 0;

    double Step(double& walk) {
        std::uniform_real_distribution<double> step(-0.03, 0.03);
        walk = std::clamp(walk + step(Random), -0.2, 0.2);
        return walk;
    }
};

QByteArray Fixed(double value, int decimals) {
    return QByteArray::number(value, 'f', decimals);
}

// Slow periodic drift around a base value; none while the state is frozen.
double Wave(const TSimState& s, double uptime, double amplitude, double periodS) {
    return s.Varying ? amplitude * std::sin(2 * std::numbers::pi * uptime / periodS) : 0.0;
}

QByteArray RunningTime(qint64 seconds) {
    const auto two = [](qint64 v) { return QByteArray::number(v).rightJustified(2, '0'); };
    return two(seconds / 3600) + ':' + two(seconds % 3600 / 60) + ':' + two(seconds % 60);
}

QByteArray Join(const QByteArrayList& fields) {
    return fields.join(';') + ';';
}

} // namespace

int IonRangeIndex(qint64 ions) {
    for (int r = 7; r >= 0; --r)
        if (ions <= RangeFullScale[r])
            return r;
    return 0;
}

void RegisterStatusCommands(TQt552Simulator& sim, quint32 seed) {
    const auto drift = std::make_shared<TDrift>(seed);
    TQt552Simulator* const instrument = &sim;

    sim.SetHandler("GID", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        const TSimState s = instrument->State();
        // Device type, firmware version, hardware revision, bootloader version, number of languages.
        return Join({"TID", "QT552V3", s.Version, "2", "1.04", QByteArray::number(s.LanguageCount)});
    });

    sim.SetHandler("GIN", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        return Join({"TIN", instrument->State().SerialNo});
    });

    sim.SetHandler("GIS", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        const TSimState s = instrument->State();
        const qint64 running = s.RunningSeconds + (s.Varying ? qint64(instrument->Uptime()) : 0);
        return Join({"TIS", RunningTime(running), QByteArray::number(s.OperatingState),
                     QByteArray::number(s.AlarmCode)});
    });

    sim.SetHandler("GIB", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        const TSimState s = instrument->State();
        const double volts = s.BatteryVoltage + Wave(s, instrument->Uptime(), 0.01, 45);
        // Field 3 is the charger flag and field 6 is reserved; the program reads neither. Fields 7 and 8 are
        // the backup battery's voltage and the date of its last check.
        return Join({"TIB", Fixed(volts, 2), "0", QByteArray::number(s.BatteryCode),
                     QByteArray::number(s.BatteryPercent), "0", Fixed(s.BackupVoltage, 2),
                     s.BackupCheckDate});
    });

    sim.SetHandler("GIE", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        const TSimState s = instrument->State();
        const double t = instrument->Uptime();
        QByteArray temp, tempUnit, humidity, humidityUnit, pressure;
        if (s.ClimateMode >= 0 && s.ClimateMode < 2) {
            temp = Fixed(s.Temperature + Wave(s, t, 0.3, 90), 1);
            tempUnit = s.TemperatureUnit;
        }
        if (s.ClimateMode == 0) {
            humidity = Fixed(std::clamp(s.Humidity + Wave(s, t, 1.2, 130), 0.0, 100.0), 1);
            humidityUnit = s.HumidityUnit;
        }
        if (s.PressureFlag > 0)
            pressure = Fixed(s.Pressure + Wave(s, t, 0.5, 300), 1);
        return Join({"TIE", QByteArray::number(s.ClimateMode), temp, tempUnit, humidity, humidityUnit,
                     QByteArray::number(s.PressureFlag), pressure});
    });

    sim.SetHandler("GIO", [instrument](const TSimRequest&) -> std::optional<QByteArray> {
        const TSimNetwork n = instrument->State().Network;
        return Join({"TIO", n.Connected ? "1" : "0", n.Dhcp ? "1" : "0", n.Ip, QByteArray::number(n.Prefix),
                     n.Gateway});
    });

    sim.SetHandler("GMV", [instrument, drift](const TSimRequest&) -> std::optional<QByteArray> {
        const TSimState s = instrument->State();
        const auto value = [&](int base, double& walk) {
            return s.Varying ? qint64(std::llround(base * (1.0 + drift->Step(walk)))) : qint64(base);
        };
        const qint64 neg = value(s.NegIons, drift->Neg);
        const qint64 pos = value(s.PosIons, drift->Pos);
        // Fields 2 and 5 are the channels' status words, 0 while the channel measures normally.
        return Join({"TMV", "0", QByteArray::number(neg), QByteArray::number(IonRangeIndex(neg)), "0",
                     QByteArray::number(pos), QByteArray::number(IonRangeIndex(pos))});
    });
}
