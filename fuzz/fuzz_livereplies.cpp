// Fuzzes the live display's and the remote control's reply handling with arbitrary reply lines (one per input
// line): nothing may crash, the history stays within 100 samples, the graph's scale stays inside the range
// table with one point per sample, and the selection list stays in preset order with a valid selection.
#include "livedisplay.h"
#include "modulerecordinghost.h"
#include "remotecontrol.h"

#include <cstdint>
#include <cstdlib>

namespace {
struct TQuietView : TRemoteControlView {
    void ShowStatus(const QString&, bool) override {}
    void PresetsChanged() override {}
    void SequenceChanged() override {}
};

QSize Measure(const QString& text) {
    return {6 * int(text.size()), 10};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    static TRecordingHost host; // building the settings catalogue each run would dominate
    host.Sent.clear();
    host.Messages.clear();
    TLiveDisplay display(host, [] { return qint64(1); });
    TQuietView view;
    TRemoteControl control(host, view, [] { return qint64(1); });
    control.Show();
    TLiveGraph graph;
    graph.Resize(320, 200, Measure);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (int status : {10, 14}) {
            display.TakeReply(status, 0, line);
            control.RXData(status, 1, line);
        }
        if (display.History().size() > TLiveGraph::MaxSamples)
            std::abort();
        const TGraphPicture picture = graph.Compute(display.History(), 0.1, Measure);
        if (picture.Range < 0 || picture.Range >= MessbereichCount ||
            picture.NegSeries.size() != display.History().size() || picture.TimeLabels.isEmpty())
            std::abort();
        display.NegText();
        const QStringList items = control.Items();
        if (items.size() > PresetCount || control.Selected() >= items.size())
            std::abort();
        for (qsizetype i = 1; i < items.size(); ++i)
            if (items.at(i - 1).left(2).trimmed().toInt() >= items.at(i).left(2).trimmed().toInt())
                std::abort();
        control.Select(int(items.size()) - 1);
        control.Summary();
        control.SequenceStateText();
    }
    return 0;
}
