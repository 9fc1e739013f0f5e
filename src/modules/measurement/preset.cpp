// The preset record's command texts and summaries.
#include "preset.h"

#include "framing.h"
#include "translate.h"

namespace {
// A missing or non-integer field leaves value as it was, so a short reply updates only the members
// it carries.
void IntField(const QString& reply, int number, int& value) {
    value = ReplyIntField(reply, number).value_or(value);
}

// Only the integer 1 means true; any other integer sets false, and a missing field keeps the old
// value.
void BoolField(const QString& reply, int number, bool& value) {
    if (const std::optional<int> v = ReplyIntField(reply, number))
        value = *v == 1;
}

QString Bit(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

int ApplyPresetReply(const QString& reply, TPreSetList& presets) {
    const int number = ReplyIntField(reply, 2).value_or(0);
    if (number < 1 || number > PresetCount)
        return 0;
    // The list grows but never shrinks: reply 4 on an empty list makes four entries, of which
    // entries 0 to 2 stay default-constructed with number 0.
    if (presets.size() < number)
        presets.resize(number);
    TPreSet& p = presets[number - 1];
    p.ilfdNr = number;
    // The name is stored as ReplyField returns it; the 20-character limit applies only on the way
    // back to the instrument.
    p.strBez = ReplyField(reply, 3).value_or(p.strBez);
    IntField(reply, 4, p.cycleCount);
    IntField(reply, 5, p.measuringDur);
    IntField(reply, 6, p.pauseDur);
    BoolField(reply, 7, p.autoPoweroff);
    IntField(reply, 8, p.logInterval);
    BoolField(reply, 9, p.logPauses);
    BoolField(reply, 10, p.zeroAdjustPerCycle);
    IntField(reply, 11, p.zeroAdjustInterval);
    return number;
}

QString PresetNameForInstrument(const QString& name) {
    QString clean = name;
    // Removing ";" before cutting keeps 20 real characters: a 21-character name with one ";" loses
    // only the separator.
    clean.remove(QLatin1Char(';'));
    return clean.left(PresetNameLength);
}

QString BuildPresetCommand(const TPreSet& p) {
    const QStringList fields = {QStringLiteral("SSQ"),
                                QString::number(p.ilfdNr),
                                PresetNameForInstrument(p.strBez),
                                QString::number(p.cycleCount),
                                QString::number(p.measuringDur),
                                QString::number(p.pauseDur),
                                Bit(p.autoPoweroff),
                                QString::number(p.logInterval),
                                Bit(p.logPauses),
                                Bit(p.zeroAdjustPerCycle),
                                QString::number(p.zeroAdjustInterval)};
    // Eleven fields joined, so the command has ten separators whatever the preset holds.
    return fields.join(QLatin1Char(';'));
}

QString PresetRequest(int number) {
    return QStringLiteral("GSQ;") + QString::number(number);
}

QString CyclesText(const TPreSet& p, TPresetSummary where) {
    // Zero and negative counts both mean unlimited.
    if (p.cycleCount < 1)
        return where == TPresetSummary::ListView ? _("unbegr.") : _("unbegrenzt");
    return QString::number(p.cycleCount);
}

QString OnOffText(bool on) {
    return on ? _("an") : _("aus");
}

QString ZeroAdjustJoiner(TPresetSummary where) {
    return where == TPresetSummary::ListView ? QStringLiteral(" + ") : QStringLiteral("\r\n + ");
}

QString ZeroAdjustText(const TPreSet& p, TPresetSummary where) {
    QString text = p.zeroAdjustPerCycle ? _("pro Zyklus") : _("aus");
    // The interval part is added only for a positive interval, after the per-cycle text or "aus",
    // so a summary can read "aus + alle ..." in the list view.
    if (p.zeroAdjustInterval > 0)
        text += ZeroAdjustJoiner(where) + _("alle ") + FormatDuration(p.zeroAdjustInterval, true);
    return text;
}

QStringList PresetRowTexts(const TPreSet& p) {
    return {p.strBez,
            CyclesText(p, TPresetSummary::ListView),
            FormatDuration(p.measuringDur, true),
            FormatDuration(p.pauseDur, true),
            OnOffText(p.autoPoweroff),
            FormatDuration(p.logInterval, false),
            OnOffText(p.logPauses),
            ZeroAdjustText(p, TPresetSummary::ListView)};
}

QStringList PresetColumnTitles() {
    return {_("Nr."),        _("Bezeichnung"), _("Zyklen"),        _("Messdauer"),          _("Pausendauer"),
            _("Autom. aus"), _("Loginterv."),  _("Pausen loggen"), _("Autom. Nullabgleich")};
}
