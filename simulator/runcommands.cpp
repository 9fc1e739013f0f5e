// The simulated instrument's measuring runs: "SAS" starts a sequence, "SAH" stops it, "GMP" reports it,
// "SAM" changes the operating mode and "SAO" switches the instrument off.
#include "qt552simulator.h"
#include "simcommands.h"

#include <chrono>
#include <memory>

namespace {

constexpr int StateStandby = 2;
constexpr int StateMeasuring = 4;
constexpr int StateZeroing = 8;
// What the instrument wants in "SAO" before it switches itself off.
const QByteArrayList SwitchOffCode{"417", "382"};
constexpr int SwitchOffRefused = 2;

// Handlers and the observer run on the simulator's thread only, so this needs no lock.
class TSequence {
public:
    using TClock = std::chrono::steady_clock;

    TSequence(TQt552Simulator& sim, const TSimRunTiming& timing) : FSim(sim), FTiming(timing) {}

    // Moves the run (or a manual zero adjustment) on to where it is now and sets the operating state.
    void Advance() {
        const auto now = TClock::now();
        if (FManualZeroing && now >= FPhaseEnd) {
            FManualZeroing = false;
            FSim.SetOperatingState(StateMeasuring);
        }
        while (FActive && now >= FPhaseEnd) {
            switch (FPhase) {
            case TPhase::Zero:
                Enter(TPhase::Measure, FPhaseEnd);
                break;
            case TPhase::Measure:
                Enter(TPhase::Pause, FPhaseEnd);
                break;
            case TPhase::Pause:
                if (FTiming.Cycles > 0 && FCycle >= FTiming.Cycles) {
                    FActive = false;
                    FSim.SetOperatingState(StateStandby);
                    break;
                }
                ++FCycle;
                Enter(FirstPhase(), FPhaseEnd);
                break;
            }
        }
    }

    void Start() {
        FManualZeroing = false;
        FActive = true;
        FCycle = 1;
        Enter(FirstPhase(), TClock::now());
    }

    void Stop() {
        FActive = false;
        FManualZeroing = false;
        FSim.SetOperatingState(StateStandby);
    }

    void SetMode(int mode) {
        FManualZeroing = mode == StateZeroing;
        if (FManualZeroing)
            FPhaseEnd = TClock::now() + Seconds(FTiming.ZeroS);
        FSim.SetOperatingState(mode);
    }

    QByteArray Report() const {
        const auto number = [](int v) { return QByteArray::number(v); };
        if (!FActive)
            return "TMP;0;0;" + number(FTiming.Cycles) + ';';
        return "TMP;1;" + number(FCycle) + ';' + number(FTiming.Cycles) + ';';
    }

private:
    enum class TPhase { Zero, Measure, Pause };

    static TClock::duration Seconds(double s) {
        return std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(s));
    }
    TPhase FirstPhase() const { return FTiming.ZeroS > 0 ? TPhase::Zero : TPhase::Measure; }

    void Enter(TPhase phase, TClock::time_point start) {
        FPhase = phase;
        double length = FTiming.PauseS;
        int state = StateStandby;
        if (phase == TPhase::Zero) {
            length = FTiming.ZeroS;
            state = StateZeroing;
        } else if (phase == TPhase::Measure) {
            length = FTiming.MeasureS;
            state = StateMeasuring;
        }
        // A phase of no length still ends after the next one, never in a loop of empty phases.
        FPhaseEnd = start + Seconds(std::max(length, 0.001));
        FSim.SetOperatingState(state);
    }

    TQt552Simulator& FSim;
    const TSimRunTiming FTiming;
    bool FActive = false;
    bool FManualZeroing = false;
    int FCycle = 0;
    TPhase FPhase = TPhase::Zero;
    TClock::time_point FPhaseEnd{};
};

} // namespace

void RegisterRunCommands(TQt552Simulator& sim, const TSimRunTiming& timing) {
    const auto sequence = std::make_shared<TSequence>(sim, timing);
    TQt552Simulator* const instrument = &sim;

    sim.AddCommandObserver([sequence](const TSimRequest&) { sequence->Advance(); });

    sim.SetHandler("SAS", [sequence](const TSimRequest& r) -> std::optional<QByteArray> {
        bool ok = false;
        const int preset = r.Fields.value(1).trimmed().toInt(&ok);
        if (ok && preset >= 1 && preset <= 10)
            sequence->Start();
        return QByteArray("TAS;");
    });

    sim.SetHandler("SAH", [sequence](const TSimRequest&) -> std::optional<QByteArray> {
        sequence->Stop();
        return QByteArray("TAH;");
    });

    sim.SetHandler(
        "GMP", [sequence](const TSimRequest&) -> std::optional<QByteArray> { return sequence->Report(); });

    sim.SetHandler("SAM", [sequence](const TSimRequest& r) -> std::optional<QByteArray> {
        bool ok = false;
        const int mode = r.Fields.value(1).trimmed().toInt(&ok);
        if (ok && (mode == StateStandby || mode == StateMeasuring || mode == StateZeroing))
            sequence->SetMode(mode);
        return QByteArray("TAM;");
    });

    sim.SetHandler("SAO", [instrument](const TSimRequest& r) -> std::optional<QByteArray> {
        if (r.Fields.mid(1) != SwitchOffCode)
            return "TAO;" + QByteArray::number(SwitchOffRefused) + ';';
        // Gone from the bus a moment after the answer, as a real one would be.
        instrument->UnplugAfter(0.2);
        return QByteArray("TAO;0;");
    });
}
