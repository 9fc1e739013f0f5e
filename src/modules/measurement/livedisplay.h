// TLiveDisplay, the core of the live measurement display: "GMV" polling while the instrument measures, the
// sample history, the value texts and the poll interval entry.
#pragma once

#include "livegraph.h"
#include "moduleclock.h"
#include "session.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class TModuleHost;

// The font size for a value panel label: from 84 points down (by 4 from 60 up, by 2 from 40 up, then by 1)
// to the first size at which fits(points) holds; the search ends below 10 points with what it reached.
int FitPoints(const std::function<bool(int)>& fits);

// A client of the session: the window forwards its notifications, a headless front end registers it directly.
class TLiveDisplay : public TSessionClient {
public:
    static constexpr int ClientID = 11;
    static constexpr double MinInterval = 0.1;
    using TClock = TModuleClock; // milliseconds; steady when none is given

    // What an interval entry came to: accepted (stored), or refused with the alarm for the status line.
    struct TEntry {
        bool Accepted = false;
        QString Alarm;
    };

    explicit TLiveDisplay(TModuleHost& host, TClock clock = {});

    // The window is shown: the history is emptied, display switch and interval come from the settings, and
    // the next tick polls.
    void Show();
    // The window closes: the display switch is stored.
    void Close();

    bool Enabled() const { return FEnabled; }
    // Switching on clears the graph.
    void SetEnabled(bool on);

    double Interval() const;
    // The interval as the edit shows it: two decimals, the locale's separator.
    QString IntervalText() const;
    // The text typed into the interval edit, confirmed with Enter.
    TEntry EnterInterval(const QString& text);

    // Empties the history and polls at the next tick.
    void ClearGraph();

    // Bit 4 of the operating state's low byte: the instrument measures.
    bool Measuring() const;
    // Queues "GMV" when online, switched on, measuring and due. tickMs is the caller's tick: a poll due
    // within half a tick goes out at this tick, so the polls keep the interval on average instead of
    // slipping a whole tick whenever a tick comes a little early.
    void TimerEvent(int tickMs) override;
    void SetOnOffLine(bool) override {}
    void RXData(int status, int tag, const QString& data) override { TakeReply(status, tag, data); }
    // True when the reply was a verified "TMV" and a sample was added.
    bool TakeReply(int status, int tag, const QString& data);

    const QList<TMesswert>& History() const { return FHistory; }
    // The last values as the screen shows them (thousands separators of the locale), "---" before the first.
    QString NegText() const;
    QString PosText() const;

private:
    qint64 Now() const;

    TModuleHost& FHost;
    TClock FClock;
    QList<TMesswert> FHistory;
    // The sample being built: a field that does not parse keeps the value shown before.
    TMesswert FCurrent;
    std::optional<qint32> FNegShown;
    std::optional<qint32> FPosShown;
    bool FEnabled = false;
    qint64 FNextPoll = 0; // 0: the next tick polls
};
