/*
 * Builds the main window: the top bar with the status box and two progress bars, the port and
 * address boxes and action buttons, the tab pages, the menu and file dialogs, then the command
 * link with its serial and TCP transports. All pages share one PageContext filled here.
 * Construction order matters: the context's widgets are set before the pages are created, the link
 * exists before any responses are registered, and FormCreate runs last, ending in a connect
 * attempt. Hooks the caller leaves empty get defaults in buildLink. The short methods at the end
 * each set or read a single widget.
 */
#include "ui/form1.h"

#include "device/info_view.h"
#include "history/history_decoding.h"
#include "history/history_store.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "link/command_link.h"
#include "net/tcp_endpoints.h"
#include "net/tcp_transport.h"
#include "serial/port_list.h"
#include "serial/tcomm.h"
#include "serial/tcomm_transport.h"
#include "ui/about_box.h"
#include "ui/combo_entry.h"
#include "ui/firmware_page.h"
#include "ui/gprs_page.h"
#include "ui/history_download.h"
#include "ui/history_export_actions.h"
#include "ui/history_pages.h"
#include "ui/info_page.h"
#include "ui/kept_downloads.h"
#include "ui/login_forms.h"
#include "ui/message_box.h"
#include "ui/receiver_page.h"
#include "ui/recording_bar.h"
#include "ui/settings_page.h"
#include "ui/sms_page.h"
#include "ui/tcp_terminal.h"
#include "ui/timeout_form.h"
#include "ui/transmitter_page.h"
#include "ui/widget_factory.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Kept out of the window skin, as the progress bars always were.
constexpr int UnskinnedTag = 99;

// The widest line a download leaves in the status line: a channel's statistics, each value as
// wide as a reading prints.
QString widestStatisticsLine() {
    // Uses the last channel, with every statistic at -32768, the lowest 16-bit value, as the
    // widest a reading prints.
    HistoryStatistics stats;
    const int channel = MaxChannels - 1;
    stats.statMin[channel] = stats.statMax[channel] = stats.statAvg[channel] = -32768;
    stats.statCount[channel] = 1;
    return historyMemoLine(stats, DeviceStatus{}, channel);
}

} // namespace

TForm1::TForm1(Hooks hooks, QWidget* parent) : QMainWindow(parent), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("TForm1"));
    resize(971, 686);
    // No least size is set here: the layouts keep every caption, edit and the three lines of the
    // status box whole, and the window cannot get smaller than they need (a little under the
    // opening size with the Noto CJK fonts, held by the top bar and the short-message page).

    Panel1 = named(new QWidget(this), "Panel1");
    setCentralWidget(Panel1);
    buildTopBar();

    // These widgets exist because buildTopBar has already run; the pages created below read them
    // through the context.
    m_context.addressBox = ComboBox4;
    m_context.statusLine = Memo1;
    m_context.exchangeProgress = ProgressBar1;
    m_context.workProgress = ProgressBar2;
    m_context.pageControl = PageControl1;
    m_context.status = &m_status;

    recordingBar = new RecordingBar(m_context, Button13, Button14, SpeedButton1, this);
    infoPage = new InfoPage(m_context);
    historyTablePage = new HistoryTablePage(m_context);
    historyCurvePage = new HistoryCurvePage(m_context);
    // The window owns the history store; the download, the export actions and the kept downloads
    // all work on this one object by reference.
    m_history = std::make_unique<HistoryStore>();
    historyDownload =
        new HistoryDownload(m_context, Button16, historyTablePage, historyCurvePage, *m_history, this);
    // The context learns whether a download runs by asking historyDownload.
    m_context.downloadRunning = [this] { return historyDownload->running(); };
    settingsPage = new SettingsPage(m_context);
    smsPage = new SmsPage(m_context);
    gprsPage = new GprsPage(m_context);
    transmitterPage = new TransmitterPage(m_context);
    receiverPage = new ReceiverPage(m_context);
    firmwarePage = new FirmwarePage(m_context);
    // Tabs are added in the same order pages() lists them.
    PageControl1->addTab(infoPage, QStringLiteral("信息栏"));
    PageControl1->addTab(historyTablePage, QStringLiteral("历史数据"));
    PageControl1->addTab(historyCurvePage, QStringLiteral("历史曲线"));
    PageControl1->addTab(settingsPage, QStringLiteral("参数设置"));
    PageControl1->addTab(smsPage, QStringLiteral("短信操作"));
    PageControl1->addTab(gprsPage, QStringLiteral("GPRS网络"));
    PageControl1->addTab(transmitterPage, QStringLiteral("变送器"));
    PageControl1->addTab(receiverPage, QStringLiteral("接收机"));
    PageControl1->addTab(firmwarePage, QStringLiteral("固件升级"));

    buildMenu();

    OpenDialog1 =
        named(new QFileDialog(this, QString(), QString(), QStringLiteral("固件文件 (*.txt);;所有文件 (*)")),
              "OpenDialog1");
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    // After a successful upgrade, the firmware page presses the settings page's Button12 to write
    // the former settings back.
    firmwarePage->bindWindow(OpenDialog1, [this] { settingsPage->Button12Click(); });
    SaveDialog1 = named(new QFileDialog(this), "SaveDialog1");
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    // Kept alive only by its Qt parent; the window holds no pointer to it.
    new HistoryExportActions(m_context, csv1, pdf1, summary1, SaveDialog1, this, *historyDownload,
                             *m_history);
    // The link must exist before registerResponses, which registers handlers on context().link.
    buildLink();
    recordingBar->registerResponses();
    historyDownload->registerResponses();
    keptDownloads = new KeptDownloads(m_context, *historyDownload, *m_history, File1, this);
    for (Page* p : pages())
        p->registerResponses();

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // Runs after every widget, the link and the hooks exist: it uses the hooks and ends by
    // connecting.
    FormCreate();

    // The login dialog, its holder and the time-out dialog come after the window, as
    // separate windows; nothing in the start-up above may rely on them.
    m_form2 = std::make_unique<TForm2>();
    // The holder gets the settings page's login controls and a callback that connects.
    m_form3 = std::make_unique<TForm3>(
        settingsPage->loginControls(), [this] { Button2Click(); }, m_form2.get());
    m_form2->setHolder(m_form3.get());
    // The time-out dialog forwards its value through the hook, which buildLink fills when the
    // caller gave none.
    m_form4 = std::make_unique<TForm4>([this](int ms) {
        if (m_hooks.setResponseTimeout)
            m_hooks.setResponseTimeout(ms);
    });
}

TForm1::~TForm1() = default;

void TForm1::buildTopBar() {
    GroupBox1 = makeGroup(Panel1, "GroupBox1", QString());
    ProgressBar1 = named(new QProgressBar(GroupBox1), "ProgressBar1");
    Memo1 = makeMemo(GroupBox1, "Memo1");
    ProgressBar2 = named(new QProgressBar(GroupBox1), "ProgressBar2");
    for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
        bar->setTextVisible(false);
        bar->setMaximumHeight(10);
    }
    ProgressBar1->setValue(0);
    {
        // Three lines at once (a download's statistics come a line per channel), none of them
        // wrapped: wrapped statistics are hard to read.
        const QFontMetrics status(statusFont());
        // Frame and document margin, each counted on both sides.
        const int around = 2 * Memo1->frameWidth() + 2 * int(Memo1->document()->documentMargin());
        // A line takes its spacing and a pixel that rounding may add.
        Memo1->setFixedHeight(3 * (status.lineSpacing() + 1) + around);
        // Wide enough for the widest statistics line, the margins, a vertical scroll bar and two
        // spare pixels.
        Memo1->setMinimumWidth(status.horizontalAdvance(widestStatisticsLine()) + around +
                               Memo1->verticalScrollBar()->sizeHint().width() + 2);
    }
    {
        auto* v = new QVBoxLayout(GroupBox1);
        v->setContentsMargins(4, 4, 4, 4);
        v->setSpacing(2);
        v->addWidget(ProgressBar1);
        v->addWidget(Memo1);
        v->addWidget(ProgressBar2);
    }

    CheckBox4 = makeCheck(Panel1, "CheckBox4", QStringLiteral("固定串口   "));
    ComboBox3 = makeCombo(Panel1, "ComboBox3");
    ComboBox4 = makeCombo(Panel1, "ComboBox4");
    keepLastValidSelection(ComboBox4);
    for (QComboBox* box : {ComboBox3, ComboBox4})
        box->setMinimumWidth(110);
    Button2 = makeButton(Panel1, "Button2", QStringLiteral("  连接设备  "));
    Button16 = makeButton(Panel1, "Button16", QStringLiteral("下载数据"));
    Button13 = makeButton(Panel1, "Button13", QStringLiteral("重启记录"));
    Button14 = makeButton(Panel1, "Button14", QStringLiteral("停止记录"));
    SpeedButton1 = named(new QToolButton(Panel1), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("同步时钟"));
    // Flat, as the bar's speed button always was, but framed under the pointer and when tabbed to:
    // a flat caption alone reads as a label, not as something to press.
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setFocusPolicy(Qt::StrongFocus);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 2px 6px; }"
                       "QToolButton:hover, QToolButton:focus { border-color: palette(dark); }"
                       "QToolButton:hover { background: palette(button); }"
                       "QToolButton:pressed { background: palette(mid); }"));

    PageControl1 = named(new QTabWidget(Panel1), "PageControl1");

    auto* bar = new QHBoxLayout;
    bar->addWidget(GroupBox1, 1);
    bar->addWidget(CheckBox4);
    auto* ports = new QVBoxLayout;
    ports->addWidget(ComboBox3);
    ports->addWidget(ComboBox4);
    bar->addLayout(ports);
    // All five buttons share a least height so the bar lines up.
    for (QWidget* w : std::initializer_list<QWidget*>{Button2, Button16, Button13, Button14, SpeedButton1}) {
        w->setMinimumHeight(36);
        bar->addWidget(w);
    }
    auto* frame = new QVBoxLayout(Panel1);
    frame->setContentsMargins(4, 4, 4, 4);
    frame->addLayout(bar);
    // The tab widget takes all the height left below the top bar.
    frame->addWidget(PageControl1, 1);

    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::buildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // File1 and csv1 start without text; aMenuInit gives them their captions.
    File1 = named(MainMenu1->addMenu(QString()), "File1");
    N2 = named(File1->addAction(QStringLiteral("登录")), "N2");
    csv1 = named(File1->addAction(QString()), "csv1");
    pdf1 = named(File1->addAction(QStringLiteral("保存历史数据(pdf文件)")), "pdf1");
    summary1 = named(File1->addAction(QStringLiteral("保存统计报告(pdf文件)")), "summary1");
    help1 = named(MainMenu1->addMenu(QStringLiteral("帮助")), "help1");
    // Language1 opens the time-out dialog (Language1Click).
    Language1 = named(help1->addAction(QStringLiteral("超时时间")), "Language1");
    N1 = named(help1->addAction(QStringLiteral("帮助")), "N1");
    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(Language1, &QAction::triggered, this, &TForm1::Language1Click);
    connect(N1, &QAction::triggered, this, &TForm1::N1Click);
}

// Every per-page pass walks this list (the init calls and registerResponses); a page missing here
// is never initialised or registered.
QList<Page*> TForm1::pages() const {
    return {infoPage, historyTablePage, historyCurvePage, settingsPage, smsPage,
            gprsPage, transmitterPage,  receiverPage,     firmwarePage};
}

void TForm1::FormCreate() {
    aInitSystem();
}

void TForm1::aInitSystem() {
    setWindowTitle(QStringLiteral(" 管理主机   安装测试工具  KorvelVodor  5.7  "));
    // Calls the hook, not the link, and needs buildLink to have run: with no caller hook it sets
    // the link's time-out to 4096 ms.
    m_hooks.setResponseTimeout(4096);
    // The frame, the pages, the table, the tree and the curve sit in layouts and follow the
    // window's size.
    ProgressBar1->setProperty("tag", UnskinnedTag);
    ProgressBar2->setProperty("tag", UnskinnedTag);
    ProgressBar2->setValue(ProgressBar2->maximum());
    aMenuInit();
    historyCurvePage->Plot1->aInitIplot(8, m_status);
    infoPage->aTreeInit();
    aComboboxInit();
    aMemoInit();
    aEditInit();
    aLabelInit();
    aDateTimePickerInit();
    aCheckboxInit();
    historyTablePage->StringGrid2->aStringGridInit();

    gprsPage->terminal->setOwnAddress(localIPv4Address());
    gprsPage->terminal->RadioButton1->setChecked(true);
    gprsPage->RadioButton3->setChecked(true);
    // The server socket starts closed; resetLink then stops the link's timer and closes the
    // monitor by default.
    ServerSocket1->close();
    m_hooks.resetLink();
    TForm3::loginFalse(settingsPage->loginControls());
    // No features are known until a connect answer fills the status.
    m_status.featureFlags = 0;
    m_status.featureFlags2 = 0;
    PageControl1->setCurrentWidget(historyCurvePage);

    // The program tries to connect at start-up.
    Button2Click();
}

void TForm1::aMenuInit() {
    File1->setTitle(QStringLiteral("选项"));
    csv1->setText(QStringLiteral("保存历史数据(csv文件)"));
}

void TForm1::aComboboxInit() {
    // ComboBox3 never takes focus.
    ComboBox3->setFocusPolicy(Qt::NoFocus);
    fillCombo(ComboBox4, addressItems(), 1);
    for (Page* p : pages())
        p->aComboboxInit();
}

void TForm1::aMemoInit() {
    giveVerticalScrollBar(Memo1);
    Memo1->setPlainText(QStringLiteral("请连接设备"));
    Memo1->setFont(statusFont());
    setTextColor(Memo1, Qt::blue);
    for (Page* p : pages())
        p->aMemoInit();
}

void TForm1::aEditInit() {
    for (Page* p : pages())
        p->aEditInit();
}

void TForm1::aLabelInit() {
    for (Page* p : pages())
        p->aLabelInit();
}

void TForm1::aDateTimePickerInit() {
    for (Page* p : pages())
        p->aDateTimePickerInit();
}

void TForm1::aCheckboxInit() {
    for (Page* p : pages())
        p->aCheckboxInit();
}

void TForm1::aLogStateDisplay(qint64 roundTripMs) {
    infoPage->showStatus(m_status);
    // A reported address outside the box is clamped: with 32 items, address 40 selects item 31,
    // and a negative one selects item 0.
    ComboBox4->setCurrentIndex(qBound(0, m_status.address, ComboBox4->count() - 1));
    setStatusText(connectedStatusText(m_status.address, roundTripMs));
    settingsPage->showDeviceStatus(m_status);
    transmitterPage->showDeviceStatus(m_status);
    // The firmware page's note follows the connected device's firmware.
    firmwarePage->Label50->setText(infoViewTexts(m_status).firmwareNote);
}

void TForm1::Button2Click() {
    // A connect in the middle of a download would end it without a word; and it goes to the
    // address the box shows, typed or chosen.
    if (m_context.refusedWhileDownloading() || !m_context.resolveAddress())
        return;
    // On a fixed port the connect goes to the port the box shows, typed or chosen.
    if (CheckBox4->isChecked() && ComboBox3->count() > 0) {
        try {
            // Turns typed port text into that item or refuses with the list's first and last port;
            // when the box has no items there is nothing to check.
            resolveComboEntry(ComboBox3, EntryField::SerialPort);
        } catch (const EntryRefused& e) {
            showMessage(this, e.message());
            return;
        }
    }
    // Only reached after every check passed.
    m_hooks.connectRequested();
}

void TForm1::buildLink() {
    Comm1 = named(new TComm(this), "Comm1");
    TCommTransport::applyFormValues(*Comm1);
    ServerSocket1 = named(new TcpServerEndpoint(this), "ServerSocket1");
    ClientSocket1 = named(new TcpClientEndpoint(this), "ClientSocket1");
    // The serial transport is given to the link by reference, the two TCP transports by pointer.
    m_serialTransport = std::make_unique<TCommTransport>(*Comm1);
    TcpTerminal* terminal = gprsPage->terminal;
    // The read limit is read from the terminal on each call, so changes there take effect at once.
    m_serverTransport = std::make_unique<TcpServerTransport>(
        *ServerSocket1, [terminal] { return terminal->serverReadLimit(); });
    m_clientTransport = std::make_unique<TcpClientTransport>(
        *ClientSocket1, [terminal] { return terminal->clientReadLimit(); });
    link = new CommandLink(*this, *m_serialTransport, m_serverTransport.get(), m_clientTransport.get(), this);
    link->setObjectName(QStringLiteral("CommandLink"));
    m_context.link = link;
    m_context.historyGrid = historyTablePage->StringGrid2;
    m_context.serverSocket = ServerSocket1;
    m_context.clientSocket = ClientSocket1;
    terminal->bind();
    // The switches are handed to the link as they change; it never reads a widget.
    const auto pushSettings = [this] { link->setSettings(linkSettings()); };
    for (QCheckBox* box : {gprsPage->CheckBox3, gprsPage->CheckBox5, CheckBox4, smsPage->CheckBox7,
                           gprsPage->terminal->CheckBox2, gprsPage->terminal->CheckBox6})
        connect(box, &QCheckBox::toggled, link, pushSettings);
    // Pushed once at start so the link begins with the current switch states.
    pushSettings();
    // The transmitter page's copy of the SMS title box reads and writes through the SMS page.
    connect(transmitterPage->Button27, &QPushButton::clicked, smsPage, &SmsPage::aSmsTitleRead);
    connect(transmitterPage->Button68, &QPushButton::clicked, smsPage,
            [this] { smsPage->aSmsTitleSet(transmitterPage->Edit40->text()); });
    connect(smsPage, &SmsPage::smsTitleShown, transmitterPage->Edit40, &QLineEdit::setText);
    link->portLister = m_hooks.portLister ? m_hooks.portLister : PortLister(systemSerialPorts);
    link->dispatcher().linkedIni = [this] { smsPage->aLinkedIni(); };
    // The link's dispatcher hands connect answers here; the returned int goes back to it.
    link->dispatcher().analyzeAndDisplay = [this](QByteArrayView frame) { return onConnectResponse(frame); };

    // Each default applies only when the caller supplied no hook of its own.
    if (!m_hooks.connectRequested)
        m_hooks.connectRequested = [this] { link->Button2Click(); };
    if (!m_hooks.setResponseTimeout)
        m_hooks.setResponseTimeout = [this](int ms) { link->setResponseTimeoutMs(ms); };
    if (!m_hooks.resetLink)
        m_hooks.resetLink = [this] {
            link->Timer1().stop();
            link->closeMonitor();
        };
}

int TForm1::onConnectResponse(QByteArrayView frame) {
    // Decoded on top of the previous status; m_status takes the result only after the receiver
    // request below.
    const LogStateResult decoded = aLogStateAnalyze(frame, m_status);
    // The raw connect frame is kept with the downloads.
    keptDownloads->setConnectFrame(frame);
    // A wireless receiver is asked for its parameters at once, before the view is filled.
    if (decoded.isReceiver)
        receiverPage->Button62Click();
    m_status = decoded.status;
    aLogStateDisplay(link->roundTripMs());
    // The dispatcher gets the status's startTimeUnset as the result.
    return m_status.startTimeUnset;
}

void TForm1::N2Click() {
    if (m_form3)
        m_form3->showForm2();
}

void TForm1::Language1Click() {
    if (!m_form4)
        return;
    // Shown non-modal and brought to the front if it is already open.
    m_form4->show();
    m_form4->raise();
    m_form4->activateWindow();
}

void TForm1::N1Click() {
    // Created once, parented to the window, and reused on each later click.
    if (!m_about)
        m_about = new AboutBox(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

LinkSettings TForm1::linkSettings() const {
    LinkSettings s;
    // The same six check boxes whose toggles push these settings to the link.
    s.tcp = gprsPage->CheckBox3->isChecked();
    s.serverMode = gprsPage->CheckBox5->isChecked();
    s.fixedPort = CheckBox4->isChecked();
    s.hexMonitor = smsPage->CheckBox7->isChecked();
    s.serverHex = gprsPage->terminal->CheckBox2->isChecked();
    s.clientHex = gprsPage->terminal->CheckBox6->isChecked();
    return s;
}

int TForm1::addressIndex() const {
    return ComboBox4->currentIndex();
}

QStringList TForm1::portItems() const {
    QStringList items;
    for (int i = 0; i < ComboBox3->count(); ++i)
        items << ComboBox3->itemText(i);
    return items;
}

void TForm1::setPortItems(const QStringList& items) {
    ComboBox3->clear();
    ComboBox3->addItems(items);
    // A new list starts with no port selected.
    ComboBox3->setCurrentIndex(-1);
}

int TForm1::selectedPortIndex() const {
    return ComboBox3->currentIndex();
}

void TForm1::selectPort(int index) {
    // An index outside the list clears the selection instead.
    ComboBox3->setCurrentIndex(index >= 0 && index < ComboBox3->count() ? index : -1);
}

void TForm1::setStatusText(const QString& text) {
    // Replaces the whole status text rather than appending.
    Memo1->setPlainText(text);
}

void TForm1::appendMonitorText(const QString& text) {
    QPlainTextEdit* memo = smsPage->Memo2;
    // Moving to the end first appends even when the operator has placed the cursor elsewhere;
    // moving again keeps the new text in view.
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(text);
    memo->moveCursor(QTextCursor::End);
}

void TForm1::showMonitor() {
    smsPage->Memo2->setVisible(true);
}

void TForm1::setConnectCaption(const QString& caption) {
    Button2->setText(caption);
}

void TForm1::setProgressRange(int minimum, int maximum) {
    ProgressBar1->setRange(minimum, maximum);
}

void TForm1::setProgress(int position) {
    ProgressBar1->setValue(position);
}

void TForm1::setProgressToMaximum() {
    ProgressBar1->setValue(ProgressBar1->maximum());
}

void TForm1::collapseTree() {
    infoPage->TreeView1->collapseAll();
}

void TForm1::showInfoTab() {
    PageControl1->setCurrentWidget(infoPage);
}

void TForm1::reportPortProblem(const QString& text) {
    // Port problems go to the status bar, not to Memo1.
    statusBar()->showMessage(text);
}
