// LibreOffice Calc through UNO: the office process, the pipe to it, and the export's automation calls mapped
// onto Calc's sheet and chart API.
#include "unospreadsheet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/chart/ChartAxisAssign.hpp>
#include <com/sun/star/chart/ChartDataRowSource.hpp>
#include <com/sun/star/chart/ChartLegendPosition.hpp>
#include <com/sun/star/chart/ChartSymbolType.hpp>
#include <com/sun/star/chart/X3DDisplay.hpp>
#include <com/sun/star/chart/XAxisXSupplier.hpp>
#include <com/sun/star/chart/XAxisYSupplier.hpp>
#include <com/sun/star/chart/XChartDocument.hpp>
#include <com/sun/star/chart/XDiagram.hpp>
#include <com/sun/star/chart/XSecondAxisTitleSupplier.hpp>
#include <com/sun/star/chart2/ScaleData.hpp>
#include <com/sun/star/chart2/XAxis.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/chart2/XChartTypeContainer.hpp>
#include <com/sun/star/chart2/XCoordinateSystemContainer.hpp>
#include <com/sun/star/chart2/XDataSeriesContainer.hpp>
#include <com/sun/star/chart2/XDiagram.hpp>
#include <com/sun/star/chart2/data/XDataSource.hpp>
#include <com/sun/star/chart2/data/XLabeledDataSequence.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XActionLockable.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/document/XEmbeddedObjectSupplier.hpp>
#include <com/sun/star/drawing/FillStyle.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/XScriptProvider.hpp>
#include <com/sun/star/script/provider/XScriptProviderSupplier.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XTableChart.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <unistd.h>
#include <utility>

using namespace com::sun::star;
using uno::Any;
using uno::Reference;
using uno::Sequence;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace {

// Where the office's program files are; the build found them with the SDK.
const char* const ProgramDir = VENTROLAB_UNO_PROGRAM_DIR;

// Builds the OUString straight from QString's UTF-16 buffer, since both hold UTF-16 code units;
// the length comes from size(), so embedded null characters are kept rather than ending the
// string.
rtl::OUString ToOU(const QString& s) {
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), s.size());
}

// The reverse of ToOU: copies the OUString's UTF-16 units into a QString without any re-encoding.
QString FromOU(const rtl::OUString& s) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength());
}

rtl::OUString FileUrl(const QString& fileName) {
    return ToOU(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

// The name goes through createFromAscii, so property names passed here must be plain ASCII
// literals.
beans::PropertyValue Prop(const char* name, const Any& value) {
    beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// Packs the listed properties, in order, into the Sequence that loadComponentFromURL and
// storeAsURL take as their media descriptor.
Sequence<beans::PropertyValue> Props(std::initializer_list<beans::PropertyValue> props) {
    Sequence<beans::PropertyValue> seq(static_cast<sal_Int32>(props.size()));
    std::copy(props.begin(), props.end(), seq.getArray());
    return seq;
}

// UNO_QUERY_THROW makes an object without XPropertySet raise a UNO exception, which each public
// method turns into TSpreadsheetError through Fail.
template <class T> void SetProp(const Reference<uno::XInterface>& object, const char* name, const T& value) {
    Reference<beans::XPropertySet>(object, UNO_QUERY_THROW)
        ->setPropertyValue(rtl::OUString::createFromAscii(name), uno::Any(value));
}

// The value starts value-initialized and >>= leaves it untouched when the Any holds another type,
// so a property of an unexpected type reads as false, 0 or an empty string instead of throwing.
template <class T> T GetProp(const Reference<uno::XInterface>& object, const char* name) {
    T value{};
    Reference<beans::XPropertySet>(object, UNO_QUERY_THROW)
        ->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= value;
    return value;
}

// A plain decimal number with ".": what a user typing the text would get as a number. Anything else stays
// text, so nothing from the instrument can become a formula.
bool AsNumber(const QString& text, double& value) {
    // Walks the text once: optional "-", at least one ASCII digit, then optionally "." and at
    // least one more. E.g. "-12.5" passes the digits to index 3, the fraction to 5, which equals
    // the length; "+1", ".5", "3.", "1e3", "1,5" and "" are all rejected and stay text.
    const int n = text.size();
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const int digitsFrom = i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    if (i == digitsFrom)
        return false;
    if (i < n && text[i] == QLatin1Char('.')) {
        const int fractionFrom = ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
        if (i == fractionFrom)
            return false;
    }
    // Anything left after the digits, such as the "abc" of "12abc", keeps the whole text as text.
    if (i != n)
        return false;
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// An empty text empties the cell (Calc 7.4 aborts on a void element in setDataArray).
Any CellValue(const QString& text) {
    // Used by SetRange for each element of the data array: a number becomes a double Any, anything
    // else a string Any, so the array never holds a void element.
    double number = 0;
    if (AsNumber(text, number))
        return Any(number);
    return Any(ToOU(text));
}

// The store filter for a file name's extension; empty when the extension names no spreadsheet format.
rtl::OUString FilterFor(const QString& fileName) {
    // The suffix is taken after the last dot and lowercased, so "Run.XLSX" and "a.b.ods" are both
    // recognized; SaveAs falls back to another filter on the empty result.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("xls"))
        return "MS Excel 97";
    if (ext == QLatin1String("xlsx"))
        return "Calc MS Excel 2007 XML";
    if (ext == QLatin1String("xlsm"))
        return "Calc MS Excel 2007 VBA XML";
    if (ext == QLatin1String("ods"))
        return "calc8";
    return rtl::OUString();
}

// The office this process started, shared by every application object: a run's workbook stays open in it
// for the user after the run, as the next export starts.
struct TOffice {
    // The office's component context, reached over the pipe bridge; cleared when the office is
    // ended or left to the user.
    Reference<uno::XComponentContext> Remote;
    Reference<frame::XDesktop2> Desktop;
    // The process id that startDetached reported: for a headless office this is the watcher shell,
    // not the office itself.
    qint64 Pid = 0;
    // Decides both how the office is started and whether SetVisible, ActivateWorkbook and
    // ShutdownOffice may show or keep it.
    bool Headless = true;
    // A private user profile; QTemporaryDir removes it when the TOffice is destroyed unless
    // ShutdownOffice turns auto-removal off.
    std::unique_ptr<QTemporaryDir> Profile;

    // Signal 0 only checks that the process exists; the Pid > 0 guard matters because kill with 0
    // would address this program's own process group.
    bool ProcessAlive() const { return Pid > 0 && ::kill(static_cast<pid_t>(Pid), 0) == 0; }
};

// $1 the program's process id, $2 the office profile, then the office's command line. Runs as the leader of
// its own process group (a detached start), which holds the office's processes too.
const char* const OfficeWatcher = R"(p=$1; d=$2; shift 2
"$@" &
o=$!
while kill -0 "$p" 2>/dev/null && kill -0 "$o" 2>/dev/null; do sleep 1; done
kill -0 "$p" 2>/dev/null && exit 0
trap '' TERM
kill -TERM 0
sleep 3
rm -rf "$d"
kill -KILL 0)";

// The single office shared by every TUnoSpreadsheet; replaced by StartOffice when it no longer
// answers and dropped by ShutdownOffice.
std::unique_ptr<TOffice> TheOffice;
// The local UNO runtime, created once by Local and needed only to build the URL resolver that
// reaches the office.
Reference<uno::XComponentContext> LocalContext;

// The bootstrap variables must be set before defaultBootstrap_InitialComponentContext reads them;
// they point the local runtime at the office's own type and service registries, and UNO_TYPES is a
// space-separated list of two registry files.
Reference<uno::XComponentContext> Local() {
    if (!LocalContext.is()) {
        const QString dir = QString::fromUtf8(ProgramDir);
        const QString url = QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
        rtl::Bootstrap::set("URE_INTERNAL_LIB_DIR", ToOU(url));
        rtl::Bootstrap::set("UNO_TYPES", ToOU(url + QStringLiteral("/types.rdb ") + url +
                                              QStringLiteral("/types/offapi.rdb")));
        rtl::Bootstrap::set("UNO_SERVICES", ToOU(url + QStringLiteral("/services.rdb")));
        LocalContext = cppu::defaultBootstrap_InitialComponentContext();
    }
    return LocalContext;
}

// Checks the process first so a vanished process is not asked over the bridge; then a cheap remote
// call proves the bridge still works, and any UNO exception counts as not answering.
bool Responds(const TOffice& office) {
    if (!office.ProcessAlive())
        return false;
    try {
        office.Desktop->getCurrentFrame();
        return true;
    } catch (const uno::Exception&) {
        return false;
    }
}

// Asks the office to terminate, drops both references so nothing else goes over a dying bridge,
// waits up to 10 s in 50 ms steps, and only then kills the whole process group.
void EndOffice(TOffice& office) {
    try {
        if (office.Desktop.is())
            office.Desktop->terminate();
    } catch (const uno::Exception&) {
        // the bridge goes down with the office
    }
    office.Desktop.clear();
    office.Remote.clear();
    const QDeadlineTimer deadline(10000);
    while (office.ProcessAlive() && !deadline.hasExpired())
        QThread::msleep(50);
    // The office runs in a session of its own (started detached): its group holds the launcher and the
    // office.
    if (office.ProcessAlive()) {
        // getpgid fails with -1 once the process is gone; the guard above 1 also keeps kill from
        // addressing every process (-1) or this program's own group.
        const pid_t group = ::getpgid(static_cast<pid_t>(office.Pid));
        if (group > 1)
            ::kill(-group, SIGKILL);
    }
    // Zero makes ProcessAlive false from now on, so a later Responds or OfficePid reports no
    // office.
    office.Pid = 0;
}

// Starts an office with a private profile and waits until its pipe answers.
TOffice* StartOffice(TOfficeFailure& failure, QString& detail) {
    // An office that is alive and answering is reused, so consecutive exports share one office and
    // its open workbooks.
    if (TheOffice && Responds(*TheOffice))
        return TheOffice.get();
    // A stale office is ended before it is dropped; the reset below destroys its TOffice and
    // removes its profile directory.
    if (TheOffice)
        EndOffice(*TheOffice);
    TheOffice.reset();

#ifdef SIGPIPE
    // A write into the pipe of an office that has died would end this program; the failed call's exception
    // is what must report it.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Both the start program and a second file of the program directory must be there; otherwise
    // the failure is NotInstalled with the expected program path as detail.
    const QString soffice = QString::fromUtf8(ProgramDir) + QStringLiteral("/soffice");
    if (!QFileInfo(soffice).isExecutable() ||
        !QFileInfo(QString::fromUtf8(ProgramDir) + QStringLiteral("/libsclo.so")).exists()) {
        failure = TOfficeFailure::NotInstalled;
        detail = soffice;
        return nullptr;
    }
    auto office = std::make_unique<TOffice>();
    // Decided once per start from this program's display environment; it fixes how the office is
    // launched below.
    office->Headless = TUnoSpreadsheet::Headless();
    // QTemporaryDir replaces the XXXXXX with random characters, giving each office a fresh profile
    // that no other office instance uses.
    office->Profile =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ventrolab-office-XXXXXX"));
    if (!office->Profile->isValid()) {
        failure = TOfficeFailure::NotStarted;
        detail = office->Profile->errorString();
        return nullptr;
    }
    // The pipe name joins this program's pid with 8 zero-padded hex digits of a random number,
    // e.g. pid 4321 and 0x3a7 give "ventrolab_4321_000003a7", so each start listens on a name of
    // its own.
    const QString pipe = QStringLiteral("ventrolab_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // --accept makes the office listen on that pipe with the urp protocol and offer its component
    // context, which the resolver below asks for by the same name.
    QStringList args{QStringLiteral("--invisible"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nodefault"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("-env:UserInstallation=") +
                         QUrl::fromLocalFile(office->Profile->path()).toString(QUrl::FullyEncoded),
                     QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe)};
    QProcess process;
    if (office->Headless) {
        // Nobody else would ever end a headless office: a watcher ends it (and removes its profile) when this
        // program is gone, crashed or killed, and leaves with the office otherwise.
        args.prepend(QStringLiteral("--headless"));
        // With sh -c the argument after the script becomes $0, then $1 is this program's pid, $2
        // the profile, and after shift 2 "$@" is the office command line; --headless was prepended
        // first so it follows the office program.
        args = QStringList{QStringLiteral("-c"),
                           QString::fromLatin1(OfficeWatcher),
                           QStringLiteral("ventrolab-office"),
                           QString::number(QCoreApplication::applicationPid()),
                           office->Profile->path(),
                           soffice} +
               args;
        process.setProgram(QStringLiteral("/bin/sh"));
    } else {
        // A visible office is started directly and has no watcher; ShutdownOffice decides whether
        // it is ended or left to the user.
        process.setProgram(soffice);
    }
    process.setArguments(args);
    // The office's input and output go to the null device, so nothing it prints reaches this
    // program's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // startDetached fills Pid; the process is not a child QProcess keeps track of, so its lifetime
    // is handled only through Pid and the watcher.
    if (!process.startDetached(&office->Pid)) {
        failure = TOfficeFailure::NotStarted;
        detail = process.errorString();
        return nullptr;
    }
    try {
        // The resolver lives in the local runtime and connects it to the office through the pipe.
        Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(Local());
        const rtl::OUString url =
            ToOU(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe));
        // A first start with a fresh profile takes a few seconds, longer on a loaded machine.
        const QDeadlineTimer deadline(90000);
        // Polls every 100 ms until the pipe answers; NoConnectException is rethrown once the
        // process has died or the 90 s deadline passed, and the outer catch then reports
        // NotStarted.
        while (!office->Remote.is()) {
            try {
                office->Remote.set(resolver->resolve(url), UNO_QUERY_THROW);
            } catch (const connection::NoConnectException&) {
                if (!office->ProcessAlive() || deadline.hasExpired())
                    throw;
                QThread::msleep(100);
            }
        }
        // Created in the remote context, so this is the office's desktop, through which workbooks
        // are loaded.
        office->Desktop = frame::Desktop::create(office->Remote);
    } catch (const uno::Exception& e) {
        failure = TOfficeFailure::NotStarted;
        detail = FromOU(e.Message);
        // Kills what was started; the TOffice then goes out of scope here and its profile
        // directory with it.
        EndOffice(*office);
        return nullptr;
    }
    // Registers ShutdownOffice to run when the QCoreApplication is destroyed; without an
    // application object nothing is registered.
    if (TheOffice == nullptr && QCoreApplication::instance())
        qAddPostRoutine(&TUnoSpreadsheet::ShutdownOffice);
    TheOffice = std::move(office);
    return TheOffice.get();
}

// Carries the UNO message into TSpreadsheetError; being noreturn, it lets value-returning methods
// end their catch blocks with it.
[[noreturn]] void Fail(const uno::Exception& e) {
    throw TSpreadsheetError(FromOU(e.Message));
}

} // namespace

// Per-application state: the shared office, the one open workbook, the selected data sheet and the
// chart being built or read.
struct TUnoSpreadsheet::TImpl {
    // Borrowed from TheOffice, which owns it; never deleted here.
    TOffice* Office = nullptr;
    // Kept so that a workbook loaded after SetCaption also gets the title, applied in Load.
    QString Caption;
    // True while SetEnableEvents(false) holds both the controller lock and the action lock; Unlock
    // releases both and CloseBook calls it before closing.
    bool EventsOff = false;
    Reference<frame::XModel> Book;
    // The data sheet chosen by SelectFirstSheet; SetCell, Cell, SetRange and SetSourceData read
    // and write it.
    Reference<sheet::XSpreadsheet> Sheet;
    // The chart: its sheet, the table chart object once it has data, and its two APIs.
    Reference<sheet::XSpreadsheet> ChartSheet;
    // The name the table chart has or will get: the new sheet's name after AddChart, the found
    // chart's own name after ActivateFirstChart.
    rtl::OUString ChartName;
    // Empty after AddChart until SetSourceData creates the table chart from its ranges.
    Reference<table::XTableChart> Chart;
    Reference<chart::XChartDocument> ChartDoc;
    // Remembers SetChartTypeLine until the chart has a document, when AttachChart applies it.
    bool LineWanted = false;
    // The format the template was read in; a new workbook has none and is saved as Excel's default would be.
    rtl::OUString TemplateFilter;

    // Turns a missing workbook into TSpreadsheetError instead of a null dereference; callers that
    // need another interface wrap the returned reference again with a UNO query.
    frame::XModel& Model() {
        if (!Book.is())
            throw TSpreadsheetError(QStringLiteral("no workbook is open"));
        return *Book;
    }
    sheet::XSpreadsheet& TheSheet() {
        if (!Sheet.is())
            throw TSpreadsheetError(QStringLiteral("no sheet is selected"));
        return *Sheet;
    }
    // Every chart formatting method goes through this, so they fail with "the chart has no data"
    // until SetSourceData or ActivateFirstChart has attached a chart document.
    chart::XChartDocument& TheChart() {
        if (!ChartDoc.is())
            throw TSpreadsheetError(QStringLiteral("the chart has no data"));
        return *ChartDoc;
    }
    Reference<chart::XDiagram> Diagram() { return TheChart().getDiagram(); }
    // Gives an empty reference when the model has no controller, so SetVisible and
    // ActivateWorkbook then do nothing.
    Reference<frame::XFrame> Frame() {
        Reference<frame::XController> controller = Model().getCurrentController();
        return controller.is() ? controller->getFrame() : Reference<frame::XFrame>();
    }

    // The previous workbook is closed first, so an application holds one workbook at a time;
    // Hidden keeps the window out of sight until SetVisible, and AsTemplate opens an untitled
    // copy.
    void Load(const rtl::OUString& url, bool asTemplate) {
        CloseBook();
        const Sequence<beans::PropertyValue> args =
            Props({Prop("Hidden", Any(true)), Prop("AsTemplate", Any(asTemplate)),
                   // An automation client runs the workbook's macros, as the user asked for the template.
                   Prop("MacroExecutionMode", Any(document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN))});
        // "_blank" loads into a new frame of the shared office.
        Reference<lang::XComponent> component = Office->Desktop->loadComponentFromURL(url, "_blank", 0, args);
        Reference<frame::XModel> model(component, UNO_QUERY);
        // A file that loads as another kind of document, or loads as nothing, is closed again so
        // it does not linger hidden in the shared office, and the call fails.
        if (!Reference<sheet::XSpreadsheetDocument>(model, UNO_QUERY).is()) {
            if (component.is())
                Reference<util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
            throw TSpreadsheetError(QStringLiteral("not a spreadsheet"));
        }
        Book = model;
        // Cleared before a possible new value, so a plain new workbook after a template does not
        // inherit the template's format.
        TemplateFilter.clear();
        // The loaded model's arguments carry the import filter the office chose, e.g. the
        // macro-enabled XML filter for a .xlsm template, which SaveAs reuses for a file name with
        // no known extension.
        if (asTemplate)
            for (const beans::PropertyValue& arg : model->getArgs())
                if (arg.Name == "FilterName")
                    arg.Value >>= TemplateFilter;
        if (!Caption.isEmpty())
            Reference<frame::XTitle>(Book, UNO_QUERY_THROW)->setTitle(ToOU(Caption));
    }

    // Releases the locks first, then clears Book before closing, so that even when close throws
    // the application no longer holds the workbook; the chart state and LineWanted are reset for
    // the next workbook.
    void CloseBook() {
        if (Book.is()) {
            if (EventsOff)
                Unlock();
            Reference<util::XCloseable> closeable(Book, UNO_QUERY);
            Book.clear();
            if (closeable.is())
                closeable->close(true);
        }
        Sheet.clear();
        ChartSheet.clear();
        Chart.clear();
        ChartDoc.clear();
        LineWanted = false;
    }

    // Each lock is released only when it is actually held, and SetEnableEvents takes each one
    // once, so a single removal matches it; Book must be set here.
    void Unlock() {
        EventsOff = false;
        Reference<document::XActionLockable> lockable(Book, UNO_QUERY);
        if (lockable.is() && lockable->isActionLocked())
            lockable->removeActionLock();
        if (Book->hasControllersLocked())
            Book->unlockControllers();
    }

    // The table chart's own document, and the line type asked for before the chart had data.
    void AttachChart() {
        // The table chart's embedded object is its chart document, which the old chart API
        // formats.
        Reference<document::XEmbeddedObjectSupplier> supplier(Chart, UNO_QUERY_THROW);
        ChartDoc.set(supplier->getEmbeddedObject(), UNO_QUERY_THROW);
        if (LineWanted)
            MakeLine();
    }

    // Replaces the diagram with a new line diagram made by the chart document's own factory, then
    // turns symbols off and lines on.
    void MakeLine() {
        Reference<lang::XMultiServiceFactory> factory(ChartDoc, UNO_QUERY_THROW);
        Reference<chart::XDiagram> diagram(factory->createInstance("com.sun.star.chart.LineDiagram"),
                                           UNO_QUERY_THROW);
        ChartDoc->setDiagram(diagram);
        SetProp(diagram, "SymbolType", chart::ChartSymbolType::NONE);
        SetProp(diagram, "Lines", true);
    }

    // Uses the newer chart2 API because scale data (category position, orientation) is only there;
    // dimension 0 is the category axis, and index 0 selects the primary axis of the first
    // coordinate system.
    Reference<chart2::XAxis> Axis2(sal_Int32 dimension) {
        Reference<chart2::XChartDocument> doc(ChartDoc, UNO_QUERY_THROW);
        Reference<chart2::XCoordinateSystemContainer> systems(doc->getFirstDiagram(), UNO_QUERY_THROW);
        const Sequence<Reference<chart2::XCoordinateSystem>> all = systems->getCoordinateSystems();
        if (!all.hasElements())
            throw TSpreadsheetError(QStringLiteral("the chart has no coordinate system"));
        return all[0]->getAxisByDimension(dimension, 0);
    }
};

// The failure kind is reported through the pointer even on success (None); with no office, the
// constructor throws with the detail StartOffice gave.
TUnoSpreadsheet::TUnoSpreadsheet(TOfficeFailure* failure) : F(std::make_unique<TImpl>()) {
    TOfficeFailure why = TOfficeFailure::None;
    QString detail;
    F->Office = StartOffice(why, detail);
    if (failure)
        *failure = why;
    if (!F->Office)
        throw TSpreadsheetError(detail);
}

// Only releases references: a workbook still open stays open in the office; Quit or CloseWorkbook
// close it.
TUnoSpreadsheet::~TUnoSpreadsheet() = default;

// The platform name is taken before any ":" options, so "offscreen:fontengine=freetype" counts as
// offscreen; with neither X11 nor Wayland display variables set, the office is headless too.
bool TUnoSpreadsheet::Headless() {
    // A program that shows its own windows nowhere does not show the office's either.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Zero when there is no office or it has died; for a headless office this is the watcher shell's
// pid.
qint64 TUnoSpreadsheet::OfficePid() {
    return TheOffice && TheOffice->ProcessAlive() ? TheOffice->Pid : 0;
}

// A visible office with documents still open is left running for the user, with its profile kept
// on disk, and only the references are dropped; a headless office, a visible one with nothing
// open, or one whose enumeration fails is ended.
void TUnoSpreadsheet::ShutdownOffice() {
    if (!TheOffice)
        return;
    bool userDocuments = false;
    if (!TheOffice->Headless) {
        try {
            Reference<container::XEnumeration> open =
                TheOffice->Desktop->getComponents()->createEnumeration();
            userDocuments = open->hasMoreElements();
        } catch (const uno::Exception&) {
        }
    }
    if (userDocuments) {
        // Left to the user, as the workbook of a finished run stays open; its profile goes with the temp
        // folder.
        TheOffice->Profile->setAutoRemove(false);
        TheOffice->Desktop.clear();
        TheOffice->Remote.clear();
    } else {
        EndOffice(*TheOffice);
    }
    TheOffice.reset();
}

// The caption is stored even when no workbook is open, and applied to the current workbook when
// there is one.
void TUnoSpreadsheet::SetCaption(const QString& caption) {
    F->Caption = caption;
    try {
        if (F->Book.is())
            Reference<frame::XTitle>(F->Book, UNO_QUERY_THROW)->setTitle(ToOU(caption));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// A headless office has nobody to show a window to, and the headless-only office package aborts when its
// windows are shown or focused; both calls do nothing there.
void TUnoSpreadsheet::SetVisible(bool visible) {
    if (F->Office->Headless)
        return;
    try {
        Reference<frame::XFrame> frame = F->Frame();
        if (!frame.is())
            return;
        // When showing, the chart sheet is made active first, so the user sees the chart rather
        // than the data.
        if (visible && F->ChartSheet.is()) {
            Reference<sheet::XSpreadsheetView> view(F->Model().getCurrentController(), UNO_QUERY);
            if (view.is())
                view->setActiveSheet(F->ChartSheet);
        }
        frame->getContainerWindow()->setVisible(visible);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Repeated calls with the same value change nothing, so locks are never taken twice; disabling
// locks the controllers (no view updates) and adds an action lock on the document.
void TUnoSpreadsheet::SetEnableEvents(bool enable) {
    try {
        if (!enable && !F->EventsOff) {
            F->Model().lockControllers();
            Reference<document::XActionLockable>(F->Book, UNO_QUERY_THROW)->addActionLock();
            F->EventsOff = true;
        } else if (enable && F->EventsOff) {
            F->Unlock();
        }
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// The flag is inverted: manual calculation means automatic calculation off.
void TUnoSpreadsheet::SetCalculationManual(bool manual) {
    try {
        Reference<sheet::XCalculatable>(&F->Model(), UNO_QUERY_THROW)->enableAutomaticCalculation(!manual);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Searches each Basic library of the workbook, loading it first so its modules' source can be
// read, and runs the first module whose source declares the macro; nothing found ends in "macro %1
// not found".
void TUnoSpreadsheet::Run(const QString& macro) {
    try {
        // The macro is looked for in every Basic library of the workbook (VBA modules of an Excel workbook
        // are imported as Basic modules), as Excel looks for it in the open workbooks.
        Reference<script::XLibraryContainer> libraries(
            GetProp<Reference<script::XLibraryContainer>>(&F->Model(), "BasicLibraries"));
        Reference<container::XNameAccess> names(libraries, UNO_QUERY_THROW);
        // Matches a declaration at the start of any line, case-insensitively, e.g. "  Private Sub
        // Format_Chart()" for macro "Format_Chart"; \b keeps "Sub Format_Chart2" from matching.
        const QRegularExpression declared(
            QStringLiteral("^\\s*(public\\s+|private\\s+)?(sub|function)\\s+%1\\b")
                .arg(QRegularExpression::escape(macro)),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
        for (const rtl::OUString& library : names->getElementNames()) {
            libraries->loadLibrary(library);
            Reference<container::XNameAccess> modules(names->getByName(library), UNO_QUERY);
            if (!modules.is())
                continue;
            for (const rtl::OUString& module : modules->getElementNames()) {
                rtl::OUString source;
                modules->getByName(module) >>= source;
                if (!declared.match(FromOU(source)).hasMatch())
                    continue;
                Reference<script::provider::XScriptProvider> provider =
                    Reference<script::provider::XScriptProviderSupplier>(F->Book, UNO_QUERY_THROW)
                        ->getScriptProvider();
                // The script URI names library, module and macro, and location=document looks for
                // it in this workbook rather than in the office's own libraries.
                const QString uri =
                    QStringLiteral("vnd.sun.star.script:%1.%2.%3?language=Basic&location=document")
                        .arg(FromOU(library), FromOU(module), macro);
                Sequence<sal_Int16> outIndex;
                Sequence<Any> outArgs;
                // The macro is called with no arguments; its out parameters are not used.
                provider->getScript(ToOU(uri))->invoke(Sequence<Any>(), outIndex, outArgs);
                return;
            }
        }
    } catch (const uno::Exception& e) {
        Fail(e);
    }
    throw TSpreadsheetError(QStringLiteral("macro %1 not found").arg(macro));
}

// Only the workbook is closed; the office stays for the next export and other application objects.
void TUnoSpreadsheet::Quit() {
    try {
        F->CloseBook();
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::OpenWorkbook(const QString& fileName) {
    try {
        // Opened as a template: the run's workbook is a new one, and the template file is never written.
        F->Load(FileUrl(fileName), true);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::AddWorkbook() {
    try {
        // A new, empty spreadsheet; TemplateFilter stays empty, so SaveAs uses the xlsx filter for
        // names without a known extension.
        F->Load("private:factory/scalc", false);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::CloseWorkbook() {
    try {
        F->CloseBook();
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Skipped for a headless office for the reason given at SetVisible.
void TUnoSpreadsheet::ActivateWorkbook() {
    if (F->Office->Headless)
        return;
    try {
        Reference<frame::XFrame> frame = F->Frame();
        if (frame.is())
            frame->activate();
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetAuthor(const QString& author) {
    try {
        Reference<document::XDocumentPropertiesSupplier>(&F->Model(), UNO_QUERY_THROW)
            ->getDocumentProperties()
            ->setAuthor(ToOU(author));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Fail never returns, so the function needs no return after the catch.
QString TUnoSpreadsheet::Author() {
    try {
        return FromOU(Reference<document::XDocumentPropertiesSupplier>(&F->Model(), UNO_QUERY_THROW)
                          ->getDocumentProperties()
                          ->getAuthor());
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// getByIndex(0) throws on a workbook without sheets, which Fail reports; the sheet is made active
// only when the controller is a spreadsheet view.
void TUnoSpreadsheet::SelectFirstSheet() {
    try {
        Reference<container::XIndexAccess> sheets(
            Reference<sheet::XSpreadsheetDocument>(&F->Model(), UNO_QUERY_THROW)->getSheets(),
            UNO_QUERY_THROW);
        F->Sheet.set(sheets->getByIndex(0), UNO_QUERY_THROW);
        Reference<sheet::XSpreadsheetView> view(F->Model().getCurrentController(), UNO_QUERY);
        if (view.is())
            view->setActiveSheet(F->Sheet);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Saved is the inverse of the document's modified flag, and SetSaved sets that flag the other way
// round.
bool TUnoSpreadsheet::Saved() {
    try {
        return !Reference<util::XModifiable>(&F->Model(), UNO_QUERY_THROW)->isModified();
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetSaved(bool saved) {
    try {
        Reference<util::XModifiable>(&F->Model(), UNO_QUERY_THROW)->setModified(!saved);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Filter choice: the file name's extension first, then the template's import filter, then the xlsx
// filter; e.g. "out.dat" after an .ods template is written with calc8. Overwrite replaces an
// existing file, and storeAsURL makes the file the workbook's new location.
void TUnoSpreadsheet::SaveAs(const QString& fileName) {
    try {
        rtl::OUString filter = FilterFor(fileName);
        if (filter.isEmpty())
            filter =
                F->TemplateFilter.isEmpty() ? rtl::OUString("Calc MS Excel 2007 XML") : F->TemplateFilter;
        const Sequence<beans::PropertyValue> args =
            Props({Prop("FilterName", Any(filter)), Prop("Overwrite", Any(true))});
        Reference<frame::XStorable>(&F->Model(), UNO_QUERY_THROW)->storeAsURL(FileUrl(fileName), args);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Rows and columns count from 1 here; the UNO call takes 0-based column first, so (row 2, column
// 3) is the cell at C2.
void TUnoSpreadsheet::SetCell(int row, int column, const QString& value) {
    try {
        Reference<table::XCell> cell = F->TheSheet().getCellByPosition(column - 1, row - 1);
        double number = 0;
        // Empty text clears the cell, a plain decimal becomes a number, and anything else is
        // stored as text through XText, so "=A1" stays text rather than becoming a formula.
        if (value.isEmpty())
            cell->setFormula(rtl::OUString());
        else if (AsNumber(value, number))
            cell->setValue(number);
        else
            Reference<text::XText>(cell, UNO_QUERY_THROW)->setString(ToOU(value));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

QString TUnoSpreadsheet::Cell(int row, int column) {
    try {
        Reference<table::XCell> cell = F->TheSheet().getCellByPosition(column - 1, row - 1);
        // Numbers come back with up to 15 significant digits, so 0.1 reads "0.1" rather than a
        // longer binary expansion; every other content type is read as the cell's text.
        if (cell->getType() == table::CellContentType_VALUE)
            return QString::number(cell->getValue(), 'g', 15);
        return FromOU(Reference<text::XText>(cell, UNO_QUERY_THROW)->getString());
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

bool TUnoSpreadsheet::CellIsNumber(int row, int column) {
    try {
        // Only a constant number counts; a formula cell has its own content type even when its
        // result is numeric.
        return F->TheSheet().getCellByPosition(column - 1, row - 1)->getType() ==
               table::CellContentType_VALUE;
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetRange(int row, int column, int rows, int columns, const QStringList& values) {
    // The values are row-major and must fill the block exactly, e.g. 2 rows by 3 columns needs 6
    // values, values[r * 3 + c] going to row r, column c.
    if (rows < 1 || columns < 1 || values.size() != rows * columns)
        throw TSpreadsheetError(QStringLiteral("range values do not fit the range"));
    try {
        Sequence<Sequence<Any>> data(rows);
        Sequence<Any>* line = data.getArray();
        for (int r = 0; r < rows; ++r) {
            line[r].realloc(columns);
            Any* cell = line[r].getArray();
            for (int c = 0; c < columns; ++c)
                cell[c] = CellValue(values.at(r * columns + c));
        }
        // The 0-based end is start plus count minus one: row 2, column 2 with 2 rows and 3 columns
        // covers B2:D3.
        Reference<table::XCellRange> range =
            F->TheSheet().getCellRangeByPosition(column - 1, row - 1, column + columns - 2, row + rows - 2);
        // One setDataArray call writes the whole block.
        Reference<sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Returns false, leaving the chart state as it was, when no sheet but the data sheet has a chart;
// with no data sheet selected, every sheet is searched.
bool TUnoSpreadsheet::ActivateFirstChart() {
    try {
        // Calc has no chart sheets; the workbook's first chart on a sheet other than the data sheet stands
        // in.
        Reference<container::XIndexAccess> sheets(
            Reference<sheet::XSpreadsheetDocument>(&F->Model(), UNO_QUERY_THROW)->getSheets(),
            UNO_QUERY_THROW);
        for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
            Reference<sheet::XSpreadsheet> sheet(sheets->getByIndex(i), UNO_QUERY_THROW);
            if (sheet == F->Sheet)
                continue;
            Reference<container::XIndexAccess> charts(
                Reference<table::XTableChartsSupplier>(sheet, UNO_QUERY_THROW)->getCharts(), UNO_QUERY_THROW);
            if (charts->getCount() == 0)
                continue;
            F->ChartSheet = sheet;
            F->Chart.set(charts->getByIndex(0), UNO_QUERY_THROW);
            // The chart's own name is kept so SetSourceData finds and updates this chart instead
            // of adding one.
            F->ChartName = Reference<container::XNamed>(F->Chart, UNO_QUERY_THROW)->getName();
            F->AttachChart();
            return true;
        }
        return false;
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::AddChart(const QString& sheetName) {
    try {
        // A sheet of its own, as a chart sheet would be; behind the others, so that the template's macros
        // still find the data on the first sheet (Excel's worksheet numbers leave chart sheets out).
        Reference<sheet::XSpreadsheets> sheets =
            Reference<sheet::XSpreadsheetDocument>(&F->Model(), UNO_QUERY_THROW)->getSheets();
        // A taken name gets a number from 2 on: with "Chart" and "Chart2" present, the new sheet
        // is "Chart3".
        const QString& base = sheetName;
        QString name = base;
        for (int n = 2; sheets->hasByName(ToOU(name)); ++n)
            name = base + QString::number(n);
        // Inserted at index count, i.e. behind every existing sheet.
        sheets->insertNewByName(ToOU(name),
                                Reference<container::XIndexAccess>(sheets, UNO_QUERY_THROW)->getCount());
        F->ChartSheet.set(sheets->getByName(ToOU(name)), UNO_QUERY_THROW);
        // The chart is cleared so SetSourceData creates a new table chart named like the sheet.
        F->Chart.clear();
        F->ChartDoc.clear();
        F->ChartName = ToOU(name);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// The wish is stored either way; without a chart document yet, AttachChart applies it once
// SetSourceData or ActivateFirstChart attaches one.
void TUnoSpreadsheet::SetChartTypeLine() {
    try {
        F->LineWanted = true;
        if (F->ChartDoc.is())
            F->MakeLine();
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Each block is a range name on the data sheet, such as "A1:A20"; AddChart or ActivateFirstChart
// must have chosen a chart sheet first.
void TUnoSpreadsheet::SetSourceData(const QStringList& blocks) {
    if (!F->ChartSheet.is())
        throw TSpreadsheetError(QStringLiteral("no chart is active"));
    try {
        Sequence<table::CellRangeAddress> ranges(blocks.size());
        for (int i = 0; i < blocks.size(); ++i)
            ranges.getArray()[i] = Reference<sheet::XCellRangeAddressable>(
                                       F->TheSheet().getCellRangeByName(ToOU(blocks.at(i))), UNO_QUERY_THROW)
                                       ->getRangeAddress();
        // As Excel decides it: a first column whose first value is text holds the categories.
        bool categories = false;
        // A block of a single row has no second row to test and gives no categories; e.g. A1:A20
        // with text "Mon" in A2 makes the first column the categories, a number there does not.
        if (!blocks.isEmpty()) {
            const table::CellRangeAddress& first = ranges[0];
            if (first.EndRow > first.StartRow)
                categories = F->Sheet->getCellByPosition(first.StartColumn, first.StartRow + 1)->getType() ==
                             table::CellContentType_TEXT;
        }
        Reference<table::XTableCharts> charts =
            Reference<table::XTableChartsSupplier>(F->ChartSheet, UNO_QUERY_THROW)->getCharts();
        if (F->Chart.is()) {
            // The first row of the ranges always gives the series names; the first column gives
            // categories only when the test above said so.
            F->Chart->setHasColumnHeaders(true);
            F->Chart->setHasRowHeaders(categories);
            F->Chart->setRanges(ranges);
        } else {
            // Big enough to read on screen; the user can drag it larger.
            const awt::Rectangle area{500, 500, 27000, 16000};
            charts->addNewByName(F->ChartName, area, ranges, true, categories);
            F->Chart.set(charts->getByName(F->ChartName), UNO_QUERY_THROW);
        }
        // Called for a new and an updated chart alike, so the chart document is fetched again and
        // a pending line type applied.
        F->AttachChart();
        // Each column of the ranges becomes a series.
        SetProp(F->Diagram(), "DataRowSource", chart::ChartDataRowSource_COLUMNS);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetChartTitle(const QString& title) {
    try {
        // The title object exists only once HasMainTitle is set, so it is set before getTitle.
        SetProp(&F->TheChart(), "HasMainTitle", true);
        SetProp(F->TheChart().getTitle(), "String", ToOU(title));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetAxisTitle(TAxis axis, TAxisGroup group, const QString& title) {
    try {
        Reference<chart::XDiagram> diagram = F->Diagram();
        Reference<uno::XInterface> shape;
        // Primary category uses the X title, primary value the Y title; a secondary value title
        // first turns the secondary Y axis on; a secondary category axis is refused.
        if (axis == CategoryAxis && group == Primary) {
            SetProp(diagram, "HasXAxisTitle", true);
            shape = Reference<chart::XAxisXSupplier>(diagram, UNO_QUERY_THROW)->getXAxisTitle();
        } else if (axis == ValueAxis && group == Primary) {
            SetProp(diagram, "HasYAxisTitle", true);
            shape = Reference<chart::XAxisYSupplier>(diagram, UNO_QUERY_THROW)->getYAxisTitle();
        } else if (axis == ValueAxis) {
            SetProp(diagram, "HasSecondaryYAxis", true);
            SetProp(diagram, "HasSecondaryYAxisTitle", true);
            shape =
                Reference<chart::XSecondAxisTitleSupplier>(diagram, UNO_QUERY_THROW)->getSecondYAxisTitle();
        } else {
            throw TSpreadsheetError(QStringLiteral("no secondary category axis"));
        }
        SetProp(shape, "String", ToOU(title));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetSeriesAxisGroup(int series, TAxisGroup group) {
    try {
        // Series are numbered from 1 here and from 0 in getDataRowProperties.
        Reference<beans::XPropertySet> row = F->Diagram()->getDataRowProperties(series - 1);
        row->setPropertyValue("Axis", Any(group == Secondary ? chart::ChartAxisAssign::SECONDARY_Y
                                                             : chart::ChartAxisAssign::PRIMARY_Y));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetGridlines(TAxis axis, bool major, bool minor) {
    try {
        Reference<chart::XDiagram> diagram = F->Diagram();
        // Major gridlines map to the Grid property and minor ones to HelpGrid, on the X axis for
        // categories and the Y axis otherwise.
        SetProp(diagram, axis == CategoryAxis ? "HasXAxisGrid" : "HasYAxisGrid", major);
        SetProp(diagram, axis == CategoryAxis ? "HasXAxisHelpGrid" : "HasYAxisHelpGrid", minor);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetCategoryAxis(int tickSpacing, bool betweenCategories, bool reversed) {
    // Calc labels a category axis as densely as the labels fit and has no spacing of its own to set.
    Q_UNUSED(tickSpacing);
    try {
        Reference<chart2::XAxis> axis = F->Axis2(0);
        chart2::ScaleData scale = axis->getScaleData();
        // True places categories between tick marks rather than on them.
        scale.ShiftedCategoryPosition = betweenCategories;
        scale.Orientation = reversed ? chart2::AxisOrientation_REVERSE : chart2::AxisOrientation_MATHEMATICAL;
        axis->setScaleData(scale);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetPlotAreaWhite() {
    try {
        Reference<beans::XPropertySet> wall =
            Reference<chart::X3DDisplay>(F->Diagram(), UNO_QUERY_THROW)->getWall();
        // The diagram's wall is the plot area background; the fill is set to solid so the colour,
        // RGB 0xFFFFFF, shows.
        wall->setPropertyValue("FillStyle", Any(drawing::FillStyle_SOLID));
        wall->setPropertyValue("FillColor", Any(sal_Int32(0xFFFFFF)));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

void TUnoSpreadsheet::SetLegendTop() {
    try {
        // The legend is switched on before its position is set, since Alignment is a property of
        // the legend object.
        SetProp(&F->TheChart(), "HasLegend", true);
        SetProp(F->TheChart().getLegend(), "Alignment", chart::ChartLegendPosition_TOP);
    } catch (const uno::Exception& e) {
        Fail(e);
    }
}

// Reads the chart back into plain values; titles stay empty when their flag is off, the secondary
// title needs both the axis and its title, and LegendTop needs the legend shown.
TChartReadBack TUnoSpreadsheet::ReadChart() {
    TChartReadBack back;
    try {
        Reference<chart::XDiagram> diagram = F->Diagram();
        back.SheetName = FromOU(Reference<container::XNamed>(F->ChartSheet, UNO_QUERY_THROW)->getName());
        back.Diagram = FromOU(diagram->getDiagramType());
        if (GetProp<bool>(&F->TheChart(), "HasMainTitle"))
            back.Title = FromOU(GetProp<rtl::OUString>(F->TheChart().getTitle(), "String"));
        if (GetProp<bool>(diagram, "HasXAxisTitle"))
            back.CategoryTitle = FromOU(GetProp<rtl::OUString>(
                Reference<chart::XAxisXSupplier>(diagram, UNO_QUERY_THROW)->getXAxisTitle(), "String"));
        if (GetProp<bool>(diagram, "HasYAxisTitle"))
            back.ValueTitle = FromOU(GetProp<rtl::OUString>(
                Reference<chart::XAxisYSupplier>(diagram, UNO_QUERY_THROW)->getYAxisTitle(), "String"));
        if (GetProp<bool>(diagram, "HasSecondaryYAxis") && GetProp<bool>(diagram, "HasSecondaryYAxisTitle"))
            back.SecondaryTitle = FromOU(GetProp<rtl::OUString>(
                Reference<chart::XSecondAxisTitleSupplier>(diagram, UNO_QUERY_THROW)->getSecondYAxisTitle(),
                "String"));
        back.LegendTop = GetProp<bool>(&F->TheChart(), "HasLegend") &&
                         GetProp<chart::ChartLegendPosition>(F->TheChart().getLegend(), "Alignment") ==
                             chart::ChartLegendPosition_TOP;
        back.CategoryMajorGrid = GetProp<bool>(diagram, "HasXAxisGrid");
        back.CategoryMinorGrid = GetProp<bool>(diagram, "HasXAxisHelpGrid");
        back.ValueMajorGrid = GetProp<bool>(diagram, "HasYAxisGrid");
        back.ValueMinorGrid = GetProp<bool>(diagram, "HasYAxisHelpGrid");
        const chart2::ScaleData scale = F->Axis2(0)->getScaleData();
        back.BetweenCategories = scale.ShiftedCategoryPosition;
        back.Reversed = scale.Orientation == chart2::AxisOrientation_REVERSE;
        // The colour is read whatever the wall's fill style is.
        back.WallColour = GetProp<sal_Int32>(
            Reference<chart::X3DDisplay>(diagram, UNO_QUERY_THROW)->getWall(), "FillColor");
        if (scale.Categories.is() && scale.Categories->getValues().is())
            back.Categories = FromOU(scale.Categories->getValues()->getSourceRangeRepresentation());

        Reference<chart2::XChartDocument> doc(F->ChartDoc, UNO_QUERY_THROW);
        Reference<chart2::XCoordinateSystemContainer> systems(doc->getFirstDiagram(), UNO_QUERY_THROW);
        // Counts series in the order they are walked, across every coordinate system and chart
        // type, and uses that count as the data row index for the axis assignment.
        int index = 0;
        for (const auto& system : systems->getCoordinateSystems()) {
            for (const auto& type :
                 Reference<chart2::XChartTypeContainer>(system, UNO_QUERY_THROW)->getChartTypes()) {
                for (const auto& series :
                     Reference<chart2::XDataSeriesContainer>(type, UNO_QUERY_THROW)->getDataSeries()) {
                    TChartReadBack::TSeries s;
                    for (const auto& seq :
                         Reference<chart2::data::XDataSource>(series, UNO_QUERY_THROW)->getDataSequences()) {
                        // Each sequence of a series overwrites Values and Name, so the last
                        // sequence that has them decides.
                        if (seq->getValues().is())
                            s.Values = FromOU(seq->getValues()->getSourceRangeRepresentation());
                        if (seq->getLabel().is()) {
                            const Sequence<Any> label = seq->getLabel()->getData();
                            rtl::OUString text;
                            // The label's first element becomes the name; an empty label or a
                            // non-string element leaves it empty.
                            if (label.hasElements())
                                label[0] >>= text;
                            s.Name = FromOU(text);
                        }
                    }
                    s.Secondary = GetProp<sal_Int32>(diagram->getDataRowProperties(index++), "Axis") ==
                                  chart::ChartAxisAssign::SECONDARY_Y;
                    back.Series.append(s);
                }
            }
        }
    } catch (const uno::Exception& e) {
        Fail(e);
    }
    return back;
}

void TUnoSpreadsheet::WriteMacroWorkbook(const QString& fileName, const QString& library,
                                         const QString& module, const QString& source) {
    // A helper application of its own, sharing the one office: a new workbook gets the Basic
    // module, is saved under the given name with the filter from its extension, then closed.
    TUnoSpreadsheet app;
    app.AddWorkbook();
    try {
        Reference<script::XLibraryContainer> libraries(
            GetProp<Reference<script::XLibraryContainer>>(&app.F->Model(), "BasicLibraries"));
        const rtl::OUString name = ToOU(library);
        // An existing library of that name is reused, otherwise it is created; insertByName then
        // adds the module with the given source text.
        Reference<container::XNameContainer> modules(
            Reference<container::XNameAccess>(libraries, UNO_QUERY_THROW)->hasByName(name)
                ? Reference<container::XNameAccess>(libraries, UNO_QUERY_THROW)->getByName(name)
                : Any(libraries->createLibrary(name)),
            UNO_QUERY_THROW);
        modules->insertByName(ToOU(module), Any(ToOU(source)));
    } catch (const uno::Exception& e) {
        Fail(e);
    }
    app.SaveAs(fileName);
    app.CloseWorkbook();
}

// Lets no exception cross the C boundary: null is returned instead, with the failure kind the
// constructor set and a detail text; a UNO exception reaching here is reported as NotStarted.
extern "C" TSpreadsheetApp* VentrolabCreateSpreadsheetApp(TOfficeFailure* failure, QString* detail) {
    try {
        return new TUnoSpreadsheet(failure);
    } catch (const TSpreadsheetError& e) {
        if (detail)
            *detail = QString::fromStdString(e.what());
    } catch (const uno::Exception& e) {
        if (failure)
            *failure = TOfficeFailure::NotStarted;
        if (detail)
            *detail = FromOU(e.Message);
    }
    return nullptr;
}
