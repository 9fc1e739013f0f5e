// The status decoder against the instrument's status replies, without any window.
#include "language.h"
#include "statusdecoder.h"

#include <QTest>

namespace {
// Stands for a view field left unset. This keeps an unset field apart from one set to empty text.
const QString Unset = QStringLiteral("<unset>");

QString Shown(const std::optional<QString>& field) {
    return field.value_or(Unset);
}

// Every reply is decoded as answered with ReplyOk and 0 for the second argument; online defaults
// to true.
TStatusView Decode(TStatusDecoder& decoder, const QString& text, bool online = true) {
    return decoder.DecodeStatusReply(TStatusDecoder::ReplyOk, 0, text, online);
}

// Builds a TIS reply with a fixed clock field, the operating state and the alarm code. For
// example, StateReply(8, 0) gives "TIS;12:34:56;8;0".
QString StateReply(int state, int alarm) {
    return QStringLiteral("TIS;12:34:56;%1;%2").arg(state).arg(alarm);
}
} // namespace

class TestStatusDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void identity_data();
    void identity();
    void identityWhileOnlineChangesNothing();
    void onlyVerifiedRepliesDecoded_data();
    void onlyVerifiedRepliesDecoded();
    void serialNumber_data();
    void serialNumber();
    void climate_data();
    void climate();
    void battery_data();
    void battery();
    void operatingStates_data();
    void operatingStates();
    void identicalStatesDrawnOnce();
    void alarmRaisedOnceAndAcknowledged();
    void alarmCodeKeptWhenFieldUnreadable_data();
    void alarmCodeKeptWhenFieldUnreadable();
    void network_data();
    void network();
    void reset();
    void alarmStillActiveAfterReconnectShownAgain();
    void alarmTexts_data();
    void alarmTexts();
    void retranslatedInEnglish();
};

void TestStatusDecoder::initTestCase() {
    TLanguage::Instance().Setup(QCoreApplication::applicationDirPath());
}

// Returns to German after each test, because retranslatedInEnglish switches to English and the
// other expectations are German.
void TestStatusDecoder::cleanup() {
    TLanguage::Instance().SwitchTo(QStringLiteral("de_DE"));
}

// The version is shown as major.minor.patch, with 0 for an unreadable major or minor and -1 for an
// unreadable patch. Going online needs a readable major and minor: "3.1" becomes "3.1.-1" and goes
// online, while "3.x.14" becomes "0.0.14" and does not. The language count comes from the sixth
// field and is 0 without it.
void TestStatusDecoder::identity_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("languages");
    QTest::newRow("full version") << "TID;QT552V3;3.1.14;0;0;4"
                                  << "3.1.14" << true << 4;
    QTest::newRow("no patch") << "TID;QT552V3;3.1"
                              << "3.1.-1" << true << 0;
    QTest::newRow("text patch") << "TID;QT552V3;3.1.b"
                                << "3.1.-1" << true << 0;
    QTest::newRow("no numeric minor") << "TID;QT552V3;3.x.14;0;0;4"
                                      << "0.0.14" << false << 4;
    QTest::newRow("major only") << "TID;QT552V3;3"
                                << "0.0.-1" << false << 0;
    QTest::newRow("no version field") << "TID;QT552V3"
                                      << "0.0.-1" << false << 0;
    // A reply whose letters only start with TID does not go online, yet its version text still
    // yields patch 14.
    QTest::newRow("longer reply letters") << "TIDX;QT552V3;3.1.14"
                                          << "0.0.14" << false << 0;
}

void TestStatusDecoder::identity() {
    QFETCH(QString, reply);
    QFETCH(QString, version);
    QFETCH(bool, online);
    QFETCH(int, languages);
    TStatusDecoder decoder;
    // Decoded offline, since an identity reply while online changes nothing (see the next test).
    const TStatusView view = Decode(decoder, reply, false);
    QCOMPARE(Shown(view.SW), version);
    QCOMPARE(view.GoOnline, online);
    // The device status panel is marked shown exactly when the reply brings the device online.
    QCOMPARE(view.DevStatusShown.value_or(false), online);
    const TFirmwareVersion firmware = decoder.Firmware();
    // The firmware kept by the decoder must match the shown version text.
    QCOMPARE(QStringLiteral("%1.%2.%3").arg(firmware.Major).arg(firmware.Minor).arg(firmware.Patch), version);
    QCOMPARE(decoder.LanguageCount(), languages);
}

// Once online, a second identity reply shows no version and keeps the first reply's firmware and
// language count.
void TestStatusDecoder::identityWhileOnlineChangesNothing() {
    TStatusDecoder decoder;
    QVERIFY(Decode(decoder, QStringLiteral("TID;QT552V3;3.1.14;0;0;4"), false).GoOnline);
    const TStatusView view = Decode(decoder, QStringLiteral("TID;QT552V3;4.2.0;0;0;7"), true);
    QVERIFY(!view.GoOnline);
    QVERIFY(!view.SW);
    QCOMPARE(decoder.Firmware().Major, 3);
    QCOMPARE(decoder.Firmware().Patch, 14);
    QCOMPARE(decoder.LanguageCount(), 4);
}

void TestStatusDecoder::onlyVerifiedRepliesDecoded_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reply");
    // Each row pairs a reply status with a reply text. None of them may fill the view or change
    // the stored state and alarm code.
    QTest::newRow("failed order") << 14 << StateReply(2, 1);
    QTest::newRow("pending order") << 1 << "TID;QT552V3;3.1.14";
    QTest::newRow("other reply") << 10 << "TMV;1;2;3";
    QTest::newRow("empty reply") << 10 << "";
}

void TestStatusDecoder::onlyVerifiedRepliesDecoded() {
    QFETCH(int, status);
    QFETCH(QString, reply);
    TStatusDecoder decoder;
    const TStatusView view = decoder.DecodeStatusReply(status, 0, reply, false);
    QVERIFY(!view.GoOnline && !view.SW && !view.Gesamt && !view.DevStatus && view.AlarmMessage.isEmpty());
    QCOMPARE(decoder.OperatingState(), 0);
    QCOMPARE(decoder.AlarmCode(), 0);
}

void TestStatusDecoder::serialNumber_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("kept");
    QTest::newRow("present") << "TIN;QT-0815"
                             << "QT-0815"
                             << "QT-0815";
    // Without a serial number the field stays unset, no caption refresh is requested, and the kept
    // number is empty.
    QTest::newRow("missing") << "TIN" << Unset << "";
}

void TestStatusDecoder::serialNumber() {
    QFETCH(QString, reply);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    TStatusDecoder decoder;
    const TStatusView view = Decode(decoder, reply);
    QCOMPARE(Shown(view.SerNr), shown);
    // A caption refresh is requested exactly when a serial number is shown.
    QCOMPARE(view.RefreshCaption, shown != Unset);
    QCOMPARE(decoder.SerialNumber(), kept);
}

// The German locale shows decimal commas. Mode 0 shows temperature and humidity, and mode 1 drops
// humidity and its unit. Any other mode, including a negative, unreadable or missing one, shows
// neither. Pressure appears only when the seventh field is 1. Hidden fields are set to empty text
// rather than left unset.
void TestStatusDecoder::climate_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("shown"); // temperature, unit, humidity, unit, pressure
    QTest::newRow("mode 0") << "TIE;0;23.5;°C;45.2;%;1;1013.2"
                            << QStringList{"23,5", "°C", "45,2", "%", "1013,2"};
    QTest::newRow("mode 1 empties humidity")
        << "TIE;1;23.5;°C;45.2;%;1;1013.2" << QStringList{"23,5", "°C", "", "", "1013,2"};
    QTest::newRow("pressure flag 0") << "TIE;0;23.5;°F;45.2;%;0;1013.2"
                                     << QStringList{"23,5", "°F", "45,2", "%", ""};
    QTest::newRow("pressure flag not numeric")
        << "TIE;0;23.5;°C;45.2;%;x;1013.2" << QStringList{"23,5", "°C", "45,2", "%", ""};
    QTest::newRow("mode 2") << "TIE;2;23.5;°C;45.2;%;1;1013.2" << QStringList{"", "", "", "", "1013,2"};
    QTest::newRow("mode negative") << "TIE;-1;23.5;°C;45.2;%;1;990" << QStringList{"", "", "", "", "990"};
    QTest::newRow("mode not numeric") << "TIE;a;23.5;°C;45.2;%;1;990" << QStringList{"", "", "", "", "990"};
    QTest::newRow("mode missing") << "TIE" << QStringList{"", "", "", "", ""};
    QTest::newRow("values missing") << "TIE;0;-3.0" << QStringList{"-3,0", "", "", "", ""};
    QTest::newRow("pressure missing") << "TIE;0;1;°C;2;%;1" << QStringList{"1", "°C", "2", "%", ""};
}

void TestStatusDecoder::climate() {
    QFETCH(QString, reply);
    QFETCH(QStringList, shown);
    TStatusDecoder decoder;
    const TStatusView view = Decode(decoder, reply);
    QCOMPARE((QStringList{Shown(view.Temp), Shown(view.TempUnit), Shown(view.Feuchte),
                          Shown(view.FeuchteUnit), Shown(view.Druck)}),
             shown);
}

// The colour follows the code: 0 red, 1 and 2 orange, 3 green, 4 and 5 bright green, and 6 leaves
// the colour as it is. Service mode adds the code to the label, for example "Akku: 4". An
// unreadable code leaves the label and colour unset. A missing or unreadable percent gives 0. A
// voltage of "3.61" is shown as "3,61 V".
void TestStatusDecoder::battery_data() {
    QTest::addColumn<bool>("serviceMode");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("colour"); // invalid: left as it is
    QTest::addColumn<int>("percent");
    const QColor red(255, 0, 0), orange(248, 159, 71), green(0, 128, 0), bright(0, 255, 0);
    QTest::newRow("code 0") << false << "TIB;3.61;x;0;5"
                            << "3,61 V"
                            << "Akku:" << red << 5;
    QTest::newRow("code 1") << false << "TIB;3.7;x;1;20"
                            << "3,7 V"
                            << "Akku:" << orange << 20;
    QTest::newRow("code 2") << false << "TIB;3.8;x;2;40"
                            << "3,8 V"
                            << "Akku:" << orange << 40;
    QTest::newRow("code 3") << false << "TIB;3.9;x;3;60"
                            << "3,9 V"
                            << "Akku:" << green << 60;
    QTest::newRow("code 4") << false << "TIB;4.0;x;4;80"
                            << "4,0 V"
                            << "Akku:" << bright << 80;
    QTest::newRow("code 5") << false << "TIB;4.1;x;5;100"
                            << "4,1 V"
                            << "Akku:" << bright << 100;
    QTest::newRow("code 6 keeps colour") << false << "TIB;4.1;x;6;100"
                                         << "4,1 V"
                                         << "Akku:" << QColor() << 100;
    QTest::newRow("service mode") << true << "TIB;4.0;x;4;80"
                                  << "4,0 V"
                                  << "Akku: 4" << bright << 80;
    QTest::newRow("code not numeric") << true << "TIB;4.0;x;y;80"
                                      << "4,0 V" << Unset << QColor() << 80;
    QTest::newRow("percent missing") << false << "TIB;4.0;x;3"
                                     << "4,0 V"
                                     << "Akku:" << green << 0;
    QTest::newRow("percent not numeric") << false << "TIB;4.0;x;3;?"
                                         << "4,0 V"
                                         << "Akku:" << green << 0;
    QTest::newRow("voltage missing") << false << "TIB"
                                     << "" << Unset << QColor() << 0;
}

void TestStatusDecoder::battery() {
    QFETCH(bool, serviceMode);
    QFETCH(QString, reply);
    QFETCH(QString, voltage);
    QFETCH(QString, label);
    QFETCH(QColor, colour);
    QFETCH(int, percent);
    // The constructor argument switches on service mode, which changes the battery label.
    TStatusDecoder decoder(serviceMode);
    const TStatusView view = Decode(decoder, reply);
    QCOMPARE(Shown(view.Akku), voltage);
    QCOMPARE(Shown(view.AkkuLabel), label);
    QCOMPARE(view.BattColor.value_or(QColor()), colour);
    // The percent is always set, even when its field is missing.
    QCOMPARE(view.BattPercent, std::optional<int>(percent));
}

void TestStatusDecoder::operatingStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text"); // Unset: left as it is
    QTest::addColumn<QColor>("back");  // invalid: the panel's normal colour
    QTest::addColumn<QColor>("font");  // invalid: left as it is
    QTest::addColumn<bool>("runLed");
    const QColor white(255, 255, 255), purple(128, 0, 128), olive(128, 128, 0), green(0, 128, 0),
        yellow(255, 255, 0), blue(0, 0, 255), red(255, 0, 0);
    // State 0 sets an empty text with no colours, and an unknown state such as 3 leaves the text
    // unset. Only state 8 lights the run LED.
    QTest::newRow("0") << 0 << "" << QColor() << QColor() << false;
    QTest::newRow("1") << 1 << "Initialisierung" << white << purple << false;
    QTest::newRow("2") << 2 << "Bereitschaft" << olive << white << false;
    QTest::newRow("4") << 4 << "Messen" << white << green << false;
    QTest::newRow("8") << 8 << "Nullabgleich" << yellow << blue << true;
    QTest::newRow("128") << 128 << "Ausschaltvorgang" << white << red << false;
    QTest::newRow("256") << 256 << "Firmwareaktualisierung" << white << red << false;
    QTest::newRow("3 unknown") << 3 << Unset << QColor() << QColor() << false;
}

void TestStatusDecoder::operatingStates() {
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QColor, back);
    QFETCH(QColor, font);
    QFETCH(bool, runLed);
    TStatusDecoder decoder;
    const TStatusView view = Decode(decoder, StateReply(state, 0));
    // The clock field of every TIS reply goes to Gesamt.
    QCOMPARE(Shown(view.Gesamt), QStringLiteral("12:34:56"));
    QCOMPARE(decoder.OperatingState(), state);
    QCOMPARE(view.DevStatusShown, std::optional<bool>(true));
    QCOMPARE(Shown(view.DevStatus), text);
    // A background colour is given whenever a state text is set.
    QCOMPARE(view.DevStatusBack.has_value(), text != Unset);
    QCOMPARE(view.DevStatusBack.value_or(QColor()), back);
    QCOMPARE(view.DevStatusFont.value_or(QColor()), font);
    QCOMPARE(view.RunLed.value_or(false), runLed);
}

// The same state a second time redraws none of the state fields, though the panel is still marked
// shown. ShowDeviceState compares against the last state drawn, so 8 gives nothing while 2 gives
// its text.
void TestStatusDecoder::identicalStatesDrawnOnce() {
    TStatusDecoder decoder;
    QVERIFY(Decode(decoder, StateReply(8, 0)).DevStatus);
    const TStatusView again = Decode(decoder, StateReply(8, 0));
    QVERIFY(!again.DevStatus && !again.DevStatusBack && !again.RunLed);
    QCOMPARE(again.DevStatusShown, std::optional<bool>(true));
    QVERIFY(!decoder.ShowDeviceState(8).DevStatus);
    QCOMPARE(Shown(decoder.ShowDeviceState(2).DevStatus), QStringLiteral("Bereitschaft"));
}

// The first nonzero code raises a message, the LED and the error panel. A change to another
// nonzero code (1 to 2) raises nothing new but is stored. A return to 0 gives the acknowledgement
// and turns the LED off, and a second 0 says nothing. Code 3 raises again, and the next change, to
// 99, again gives no alarm message.
void TestStatusDecoder::alarmRaisedOnceAndAcknowledged() {
    TStatusDecoder decoder;
    const TStatusView raised = Decode(decoder, StateReply(4, 1));
    QCOMPARE(raised.AlarmMessage, QStringLiteral("Akku ist entladen"));
    QCOMPARE(raised.AlarmLed, std::optional<bool>(true));
    QCOMPARE(raised.ErrorShown, std::optional<bool>(true));
    QCOMPARE(Shown(raised.ErrorText), QStringLiteral("Akku ist entladen"));
    QVERIFY(decoder.AlarmShown());

    const TStatusView changed = Decode(decoder, StateReply(4, 2));
    QVERIFY(changed.AlarmMessage.isEmpty() && !changed.ErrorText && !changed.AlarmLed && !changed.ErrorShown);
    QCOMPARE(decoder.AlarmCode(), 2);

    const TStatusView cleared = Decode(decoder, StateReply(4, 0));
    QCOMPARE(cleared.InfoMessage, QStringLiteral("Alarm quittiert"));
    QCOMPARE(cleared.AlarmLed, std::optional<bool>(false));
    QVERIFY(!cleared.ErrorShown && !cleared.ErrorText && cleared.AlarmMessage.isEmpty());
    QVERIFY(!decoder.AlarmShown());

    const TStatusView quiet = Decode(decoder, StateReply(4, 0));
    QVERIFY(quiet.InfoMessage.isEmpty() && !quiet.AlarmLed);

    const TStatusView again = Decode(decoder, StateReply(4, 3));
    QCOMPARE(again.AlarmMessage, QStringLiteral("Motorstörung"));
    QCOMPARE(Decode(decoder, StateReply(4, 99)).AlarmMessage, QString());
}

void TestStatusDecoder::alarmCodeKeptWhenFieldUnreadable_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("missing") << "TIS;00:00:01;4";
    QTest::newRow("not numeric") << "TIS;00:00:01;4;?";
}

// A missing or unreadable alarm field keeps the previous code 2. It produces no message and leaves
// the alarm shown.
void TestStatusDecoder::alarmCodeKeptWhenFieldUnreadable() {
    QFETCH(QString, reply);
    TStatusDecoder decoder;
    Decode(decoder, StateReply(4, 2));
    const TStatusView view = Decode(decoder, reply);
    QCOMPARE(decoder.AlarmCode(), 2);
    QVERIFY(view.InfoMessage.isEmpty() && view.AlarmMessage.isEmpty());
    QVERIFY(decoder.AlarmShown());
}

void TestStatusDecoder::network_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hint");
    QTest::newRow("connected, DHCP")
        << "TIO;1;1; 192.168.1.5 ;24; 192.168.1.1 "
        << "192.168.1.5"
        << "Verbunden\nDHCP aktiv\nIP-Adresse: 192.168.1.5\nSubnetzpräfixlänge: 24\nGateway: 192.168.1.1";
    QTest::newRow("disconnected, static") << "TIO;0;0;10.0.0.2;8;10.0.0.1"
                                          << "10.0.0.2"
                                          << "Nicht verbunden\nStatisch konfiguriert\nIP-Adresse: "
                                             "10.0.0.2\nSubnetzpräfixlänge: 8\nGateway: 10.0.0.1";
    QTest::newRow("fields missing")
        << "TIO;2"
        << "???"
        << "Verbunden\nStatisch konfiguriert\nIP-Adresse: ???\nSubnetzpräfixlänge: "
           "0\nGateway: ???";
    QTest::newRow("fields unreadable") << "TIO;x;y;10.0.0.2;z"
                                       << "10.0.0.2"
                                       << "Nicht verbunden\nStatisch konfiguriert\nIP-Adresse: "
                                          "10.0.0.2\nSubnetzpräfixlänge: 0\nGateway: ???";
}

void TestStatusDecoder::network() {
    QFETCH(QString, reply);
    QFETCH(QString, address);
    QFETCH(QString, hint);
    TStatusDecoder decoder;
    const TStatusView view = Decode(decoder, reply);
    QCOMPARE(Shown(view.IPAddr), address);
    QCOMPARE(Shown(view.IPAddrHint), hint);
}

void TestStatusDecoder::reset() {
    TStatusDecoder decoder;
    Decode(decoder, StateReply(2, 1));
    const TStatusView view = decoder.ResetStatusPanel();
    QVERIFY(view.RefreshCaption);
    const QString unknown = QStringLiteral("???");
    QCOMPARE((QStringList{Shown(view.DevStatus), Shown(view.SerNr), Shown(view.SW), Shown(view.Temp),
                          Shown(view.Feuchte), Shown(view.Druck)}),
             QStringList(6, unknown));
    QCOMPARE(Shown(view.Gesamt), QString());
    QCOMPARE(Shown(view.Akku), QString());
    QCOMPARE(view.BattPercent, std::optional<int>(0));
    QCOMPARE(view.AlarmLed, std::optional<bool>(false));
    QCOMPARE(view.ErrorShown, std::optional<bool>(false));
    QCOMPARE(decoder.OperatingState(), 0);
    QCOMPARE(decoder.AlarmCode(), 0);
    // The state drawn before the reset is drawn again.
    QCOMPARE(Shown(Decode(decoder, StateReply(2, 0)).DevStatus), QStringLiteral("Bereitschaft"));
}

// After a reset, an alarm that is still active is raised again with its LED and message. After a
// second reset, code 0 gives no acknowledgement, because no alarm is held any more.
void TestStatusDecoder::alarmStillActiveAfterReconnectShownAgain() {
    TStatusDecoder decoder;
    QVERIFY(!Decode(decoder, StateReply(4, 2)).AlarmMessage.isEmpty());
    decoder.ResetStatusPanel();
    const TStatusView view = Decode(decoder, StateReply(4, 2));
    QCOMPARE(view.AlarmLed, std::optional<bool>(true));
    QCOMPARE(view.AlarmMessage, QStringLiteral("Luftstrom blockiert"));
    decoder.ResetStatusPanel();
    QVERIFY(Decode(decoder, StateReply(4, 0)).InfoMessage.isEmpty());
}

void TestStatusDecoder::alarmTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<unsigned>("faults");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("none") << 0 << 0u << QStringList();
    QTest::newRow("code 2") << 2 << 0u << QStringList{"Luftstrom blockiert"};
    QTest::newRow("unknown code") << 7 << 0u << QStringList{"Unbekannter Alarm 7"};
    // Fault bits 1, 4 and 1024 each add a text, in bit order. A code's text comes before the fault
    // texts, and an unknown code is named by its number.
    QTest::newRow("fault bits") << 0 << (1u | 4u | 1024u)
                                << QStringList{"Barometrischer Sensor gestört",
                                               "Justagedaten Peripherie fehlerhaft", "Akku entladen"};
    QTest::newRow("code and fault") << 1 << 512u
                                    << QStringList{"Akku ist entladen", "Keine SD-Karte erkannt"};
}

void TestStatusDecoder::alarmTexts() {
    QFETCH(int, code);
    QFETCH(unsigned, faults);
    QFETCH(QStringList, texts);
    QCOMPARE(TStatusDecoder::AlarmTexts(code, faults), texts);
}

// Before any reply, Retranslated has no state to redraw. After the language switch it rebuilds the
// texts from the stored values: the state, the service mode label with its code, decimal points,
// the error text and the network hint. The next acknowledgement also comes in English.
void TestStatusDecoder::retranslatedInEnglish() {
    TStatusDecoder decoder(true);
    QVERIFY(!decoder.Retranslated().DevStatus);
    Decode(decoder, StateReply(2, 1));
    Decode(decoder, QStringLiteral("TIB;3.9;x;3;60"));
    Decode(decoder, QStringLiteral("TIE;0;23.5;°C;45.2;%;1;1013.2"));
    Decode(decoder, QStringLiteral("TIO;1;0;10.0.0.2;8;10.0.0.1"));
    TLanguage::Instance().SwitchTo(QStringLiteral("en_US"));
    const TStatusView view = decoder.Retranslated();
    QCOMPARE(Shown(view.DevStatus), QStringLiteral("Ready"));
    QCOMPARE(Shown(view.AkkuLabel), QStringLiteral("Battery: 3"));
    QCOMPARE(Shown(view.Akku), QStringLiteral("3.9 V"));
    QCOMPARE(Shown(view.Temp), QStringLiteral("23.5"));
    QCOMPARE(Shown(view.Druck), QStringLiteral("1013.2"));
    QCOMPARE(Shown(view.ErrorText), QStringLiteral("Battery is discharged"));
    QCOMPARE(Shown(view.IPAddrHint), QStringLiteral("Connected\nStatically configured\nIP address: 10.0.0.2\n"
                                                    "Subnet prefix length: 8\nGateway: 10.0.0.1"));
    QCOMPARE(Decode(decoder, StateReply(2, 0)).InfoMessage, QStringLiteral("Alarm acknowledged"));
}

QTEST_GUILESS_MAIN(TestStatusDecoder)
#include "test_statusdecoder.moc"
