// Renders every page of the main window to PNG files, for looking at the layout without a
// display. `render-pages --help` says how.

#include "link/command_link.h"
#include "sim/simulator.h"
#include "ui/form1.h"
#include "ui/kept_downloads.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextStream>

#include <memory>
#include <optional>

namespace {

// Goes to stderr after an argument error (exit status 2) and to stdout for --help (exit status 0).
const char* const Usage =
    "Usage: render-pages FOLDER [--demo [--download]] [--size WIDTHxHEIGHT | --size minimum]\n"
    "       render-pages --help\n"
    "\n"
    "Saves every page of the main window as FOLDER/<n>_<page>.png (the folder is made if need be)\n"
    "and prints each file with the window's size and the least room the page asks for.\n"
    "\n"
    "Options:\n"
    "  --demo          connect to the built-in simulated data logger first, as `korvel --demo` does\n"
    "  --download      with --demo: then press \"下载数据\" and wait until the history is shown\n"
    "  --size WxH      the window's size, e.g. 1024x700 (default: the size it opens at); a size\n"
    "                  below the window's minimum gives the minimum\n"
    "  --size minimum  the window's minimum size\n"
    "  -h, --help      show this help and exit\n";

// What the command line asks for; nothing when it is refused (the reason is in error).
struct Request {
    // Holds the single positional argument, the output folder.
    QString folder;
    bool demo = false;
    bool download = false;
    // Set by "--size minimum" or "--size min". It is never set together with size.
    bool minimumSize = false;
    std::optional<QSize> size;
    bool help = false;
};

// Fills error and returns nothing on any refusal. Unknown options fail inside parser.parse. --help
// returns at once, before the folder or the other options are checked, so `render-pages --help`
// needs no folder.
std::optional<Request> parseArguments(const QStringList& args, QString& error) {
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption demo(QStringLiteral("demo"), QString());
    const QCommandLineOption download(QStringLiteral("download"), QString());
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("size"));
    parser.addOptions({help, demo, download, size});
    if (!parser.parse(args)) {
        error = parser.errorText();
        return std::nullopt;
    }
    Request r;
    r.help = parser.isSet(help);
    if (r.help)
        return r;
    r.demo = parser.isSet(demo);
    r.download = parser.isSet(download);
    if (r.download && !r.demo) {
        error = QStringLiteral("--download needs --demo");
        return std::nullopt;
    }
    if (parser.isSet(size)) {
        const QString text = parser.value(size);
        // Each side takes one to five digits and must be positive. For example, "1024x700" gives
        // QSize(1024, 700), while "0x700" and "1024x700x2" are refused.
        static const QRegularExpression wxh(QStringLiteral(R"(^(\d{1,5})x(\d{1,5})$)"));
        const QRegularExpressionMatch m = wxh.match(text);
        // The words "minimum" and "min" are checked before the pattern result is used.
        if (text == QLatin1String("minimum") || text == QLatin1String("min"))
            r.minimumSize = true;
        else if (m.hasMatch() && m.captured(1).toInt() > 0 && m.captured(2).toInt() > 0)
            r.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        else {
            error =
                QStringLiteral("--size wants WIDTHxHEIGHT (e.g. 1024x700) or minimum, not \"%1\"").arg(text);
            return std::nullopt;
        }
    }
    const QStringList folders = parser.positionalArguments();
    // Exactly one folder is required. Both none and several are refused with their own message.
    if (folders.size() != 1) {
        error = folders.isEmpty() ? QStringLiteral("no folder given")
                                  : QStringLiteral("one folder only, not: %1").arg(folders.join(u' '));
        return std::nullopt;
    }
    r.folder = folders.first();
    return r;
}

} // namespace

int main(int argc, char* argv[]) {
    // The offscreen platform lets this run without a display, but a platform the caller already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    const std::optional<Request> request = parseArguments(app.arguments(), error);
    if (!request) {
        err << "render-pages: " << error << "\n\n" << Usage;
        return 2;
    }
    if (request->help) {
        out << Usage;
        return 0;
    }
    const QDir folder(request->folder);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        err << "render-pages: cannot create " << folder.path() << "\n";
        return 1;
    }

    // Declared before window, so the simulator is destroyed only after the window.
    std::unique_ptr<Simulator> demo;
    TForm1::Hooks hooks;
    if (request->demo) {
        demo = std::make_unique<Simulator>(SimProfile::byName(QStringLiteral("demo")));
        if (!demo->startPty()) {
            err << "render-pages: cannot create a pseudo-terminal for the demo instrument\n";
            return 1;
        }
        const QString port = demo->ptyName();
        hooks.portLister = [port] { return QStringList{port}; };
    } else {
        // Without --demo the window sees no serial port at all.
        hooks.portLister = [] { return QStringList{}; };
    }
    TForm1 window(hooks);
    // Pictures of the pages are no download of the operator's.
    window.keptDownloads->keepAction()->setChecked(false);
    window.show();
    // "minimum" wins over an explicit size. With neither, the window keeps the size it opened at.
    // Qt clamps a resize below minimumSize up to that minimum.
    if (request->minimumSize)
        window.resize(window.minimumSize());
    else if (request->size)
        window.resize(*request->size);
    QElapsedTimer waited;
    waited.start();
    // Waits for the demo connect for up to 10 s, in slices of at most 50 ms. If it never connects,
    // rendering goes ahead anyway.
    while (demo && window.link->state().connected == 0 && waited.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass so that pending layout and paint events are handled before any grab.
    QApplication::processEvents();
    if (demo && request->download) {
        // Uses the same timer as the connect wait, so this gives up 20 s after start, not 20 s
        // after connecting.
        while (window.link->state().portOpen != 0 && waited.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Per the usage text, this is the "下载数据" button.
        window.Button16->click();
        waited.restart();
        // The download counts as done once the button shows its idle caption again and the port is
        // closed. After 120 s the pages are rendered regardless.
        while (
            (window.Button16->text() != QStringLiteral("下载数据") || window.link->state().portOpen != 0) &&
            waited.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    QTabWidget* pages = window.PageControl1;
    int failures = 0;
    // Each tab is made current and events are processed before grabbing, so the picture shows that
    // page. Files are named from the 1-based index and the page's objectName, e.g.
    // 1_<objectName>.png.
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        const QString path =
            folder.filePath(QStringLiteral("%1_%2.png").arg(i + 1).arg(pages->widget(i)->objectName()));
        if (window.grab().save(path)) {
            const QSize hint = pages->widget(i)->minimumSizeHint();
            out << path << "  (window " << window.width() << "x" << window.height()
                << ", page needs at least " << hint.width() << "x" << hint.height() << ")\n";
        } else {
            err << "render-pages: cannot write " << path << "\n";
            ++failures;
        }
    }
    // A single unwritten file makes the exit status 1, even though the other pages are still
    // saved.
    return failures ? 1 : 0;
}
