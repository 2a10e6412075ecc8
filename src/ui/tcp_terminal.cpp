/*
 * Builds a TCP test terminal onto a page it does not own: a listening server box and a client box,
 * each with a send memo, a receive log and hex switches. bind() links the terminal to the server
 * and client endpoints held by the PageContext. It also adds a receive tap on the link that routes
 * received bytes by source to serverRead or clientRead. When the server-mode box is clear, server
 * hex reads that carry a valid GPRS upload sum are emitted and appended to the history grid.
 * m_tcpConnected follows the endpoints' connect signals. m_connectAttempt and m_connectBusy keep a
 * slow client connect or host look-up from acting after a newer press.
 */
#include "ui/tcp_terminal.h"

#include "codec/field_text.h"
#include "core/gbk_text.h"
#include "history/gprs_table.h"
#include "history_view/history_grid.h"
#include "link/link_port.h"
#include "net/tcp_endpoints.h"
#include "ui/message_box.h"
#include "ui/widget_factory.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QStatusBar>

#include <tuple>

namespace {

// This port is used when Edit1 does not parse as a port in 0–65535, and it is then written back
// into Edit1.
constexpr quint16 DefaultPort = 8001;
// The command is put into both send boxes at construction and again in aMemoInit.
const QString SampleCommand = QStringLiteral("01 03 00 01 00 01 D5 CA");

// The cursor moves to the end on both sides of the insert, so the text always follows the last
// line and the view scrolls to it, wherever the operator clicked.
void appendLog(QPlainTextEdit* memo, const QString& text) {
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(text);
    memo->moveCursor(QTextCursor::End);
}

// Hex text typed by the operator, as the hex converter reads it.
HexText typedHex(const QPlainTextEdit* memo) {
    // toLatin1 turns any character outside Latin-1 into '?' before the hex text is stripped.
    return aHexStrip(memo->toPlainText().toLatin1());
}

} // namespace

// The name fills Edit28 and sets the width that Edit28 keeps room for.
QString defaultServerHostName() {
    return QStringLiteral("data.korvel-iot.com");
}

QLineEdit* makeIpEdit(QWidget* parent, const char* name, const QString& text) {
    QLineEdit* e = makeEdit(parent, name, text);
    // The pattern accepts up to four dot-separated parts of 0–255, and the last part may still be
    // missing while typing. For example, "192.168." passes, but "256" fails because no branch
    // matches 25 followed by 6.
    static const QRegularExpression dotted(
        QStringLiteral(R"(^((25[0-5]|2[0-4]\d|1?\d?\d)\.){0,3}(25[0-5]|2[0-4]\d|1?\d?\d)?$)"));
    e->setValidator(new QRegularExpressionValidator(dotted, e));
    // The edit is kept wide enough for the longest dotted address.
    keepRoomFor(e, QStringLiteral("255.255.255.255"));
    return e;
}

// The terminal is a QObject child of the page and places its widgets straight on it. serverMode
// belongs elsewhere and is only read in serverRead.
TcpTerminal::TcpTerminal(const PageContext& context, QWidget* page, const QCheckBox* serverMode)
    : QObject(page), m_context(context), m_page(page), m_serverMode(serverMode) {
    const QString sample = SampleCommand;
    Label51 = makeLabel(page, "Label51");
    Label31 = makeLabel(page, "Label31");

    GroupBox13 = makeGroup(page, "GroupBox13", QStringLiteral("服务器"));
    Label35 = makeLabel(GroupBox13, "Label35");
    IPEdit1 = makeIpEdit(GroupBox13, "IPEdit1", QStringLiteral("0.0.0.0"));
    Label14 = makeLabel(GroupBox13, "Label14");
    Edit1 = makeEdit(GroupBox13, "Edit1", QStringLiteral("8001"));
    Button33 = makeButton(GroupBox13, "Button33", QStringLiteral("打开监听"));
    Button32 = makeButton(GroupBox13, "Button32", QStringLiteral("发送"));
    Button43 = makeButton(GroupBox13, "Button43", QStringLiteral("清空"));
    CheckBox2 = makeCheck(GroupBox13, "CheckBox2", QStringLiteral("hex"));
    Memo3 = makeMemo(GroupBox13, "Memo3");
    Memo3->setPlainText(sample);
    Memo5 = makeMemo(GroupBox13, "Memo5");
    {
        auto* g = new QGridLayout(GroupBox13);
        g->addWidget(Label35, 0, 0);
        g->addWidget(IPEdit1, 0, 1, 1, 2);
        g->addWidget(Label14, 1, 0);
        g->addWidget(Edit1, 1, 1, 1, 2);
        g->addWidget(Button33, 2, 0);
        g->addWidget(Button32, 2, 1);
        g->addWidget(Button43, 2, 2);
        g->addWidget(CheckBox2, 3, 0);
        g->addWidget(Memo3, 4, 0, 1, 3);
        g->addWidget(Memo5, 5, 0, 1, 3);
        g->setRowStretch(5, 1);
    }

    GroupBox19 = makeGroup(page, "GroupBox19", QStringLiteral("客户端"));
    RadioButton1 = makeRadio(GroupBox19, "RadioButton1", QStringLiteral("服务器 IP   "));
    IPEdit2 = makeIpEdit(GroupBox19, "IPEdit2", QStringLiteral("0.0.0.0"));
    RadioButton2 = makeRadio(GroupBox19, "RadioButton2", QStringLiteral("服务器域名  "));
    Edit28 = makeEdit(GroupBox19, "Edit28", defaultServerHostName());
    keepRoomFor(Edit28, defaultServerHostName());
    Label25 = makeLabel(GroupBox19, "Label25");
    IPEdit4 = makeIpEdit(GroupBox19, "IPEdit4", QStringLiteral("0.0.0.0"));
    Label30 = makeLabel(GroupBox19, "Label30");
    Edit15 = makeEdit(GroupBox19, "Edit15", QStringLiteral("8001"));
    Button42 = makeButton(GroupBox19, "Button42", QStringLiteral("连接"));
    Button45 = makeButton(GroupBox19, "Button45", QStringLiteral("断开"));
    Button41 = makeButton(GroupBox19, "Button41", QStringLiteral("发送"));
    Button44 = makeButton(GroupBox19, "Button44", QStringLiteral("清空"));
    CheckBox1 = makeCheck(GroupBox19, "CheckBox1", QStringLiteral("hex"));
    CheckBox6 = makeCheck(GroupBox19, "CheckBox6", QStringLiteral("hex       "));
    Memo8 = makeMemo(GroupBox19, "Memo8");
    Memo8->setPlainText(sample);
    Memo6 = makeMemo(GroupBox19, "Memo6");
    // The IP option is the default, so Button42 connects to IPEdit2 unless the host-name option is
    // chosen.
    RadioButton1->setChecked(true);
    {
        auto* g = new QGridLayout(GroupBox19);
        g->addWidget(RadioButton1, 0, 0);
        g->addWidget(IPEdit2, 0, 1);
        g->addWidget(RadioButton2, 1, 0);
        g->addWidget(Edit28, 1, 1);
        g->addWidget(Label25, 2, 0);
        g->addWidget(IPEdit4, 2, 1);
        g->addWidget(Label30, 3, 0);
        g->addWidget(Edit15, 3, 1);
        // Connect and disconnect above send and clear, each hex switch under its half: four buttons
        // in a row would make the client the widest box of the page, and the page wider than the
        // window.
        const std::tuple<int, QWidget*, QWidget*> pairs[] = {
            {4, Button42, Button45}, {5, Button41, Button44}, {6, CheckBox1, CheckBox6}};
        // Each pair spans both grid columns with equal stretch, so its two halves are always the
        // same width.
        for (const auto& [row, left, right] : pairs) {
            auto* pair = new QHBoxLayout;
            pair->addWidget(left, 1);
            pair->addWidget(right, 1);
            g->addLayout(pair, row, 0, 1, 2);
        }
        g->addWidget(Memo8, 7, 0, 1, 2);
        g->addWidget(Memo6, 8, 0, 1, 2);
        g->setRowStretch(8, 1);
    }

    for (QPlainTextEdit* log : {Memo5, Memo6})
        keepLastLines(log, LogLines);
    // What is sent is a line or two; what is received is the page's reading matter.
    for (QPlainTextEdit* send : {Memo3, Memo8})
        send->setMaximumHeight(send->fontMetrics().lineSpacing() * 5 + 12);
    // Both client switches read "hex"; which direction each sets is said on hover.
    CheckBox1->setToolTip(QStringLiteral("发送：勾选后，发送框内容按十六进制发送"));
    CheckBox6->setToolTip(QStringLiteral("接收：勾选后，接收的数据按十六进制显示"));

    connect(Button33, &QPushButton::clicked, this, &TcpTerminal::Button33Click);
    connect(Button32, &QPushButton::clicked, this, &TcpTerminal::Button32Click);
    connect(Button43, &QPushButton::clicked, this, &TcpTerminal::Button43Click);
    connect(Button42, &QPushButton::clicked, this, &TcpTerminal::Button42Click);
    connect(Button45, &QPushButton::clicked, this, &TcpTerminal::Button45Click);
    connect(Button41, &QPushButton::clicked, this, &TcpTerminal::Button41Click);
    connect(Button44, &QPushButton::clicked, this, &TcpTerminal::Button44Click);
}

// Hex reads on the server have their own limit, while text reads share TextReadBytes with the
// client.
qint64 TcpTerminal::serverReadLimit() const {
    return CheckBox2->isChecked() ? ServerHexReadBytes : TextReadBytes;
}

qint64 TcpTerminal::clientReadLimit() const {
    return CheckBox6->isChecked() ? ClientHexReadBytes : TextReadBytes;
}

void TcpTerminal::aMemoInit() {
    for (QPlainTextEdit* m : {Memo3, Memo5, Memo6, Memo8})
        giveVerticalScrollBar(m);
    Memo5->clear();
    Memo6->clear();
    Memo3->setPlainText(SampleCommand);
    Memo8->setPlainText(SampleCommand);
}

void TcpTerminal::aLabelInit() {
    Label51->setText(QStringLiteral("监听关闭    "));
    setTextColor(Label51, Qt::blue);
    Label31->setText(QStringLiteral("状态：已断开     "));
    setTextColor(Label31, Qt::blue);
    Label35->setText(QStringLiteral("本机 IP   "));
    Label14->setText(QStringLiteral("端口   "));
    Label25->setText(QStringLiteral("解析结果  "));
    Label30->setText(QStringLiteral("端口  "));
}

// All three hex switches start ticked. CheckBox2 ticked also makes the server keep only its first
// connection's bytes, through the rule set in bind.
void TcpTerminal::aCheckboxInit() {
    CheckBox1->setChecked(true);
    CheckBox2->setChecked(true);
    CheckBox6->setChecked(true);
}

// The listen address and the client's server IP both get this address, so the client box starts
// out pointing at the same machine as the server box.
void TcpTerminal::setOwnAddress(const QString& dotted) {
    IPEdit1->setText(dotted);
    IPEdit2->setText(dotted);
}

// Either endpoint may be absent, and its signals are then not connected.
void TcpTerminal::bind() {
    TcpServerEndpoint* server = m_context.serverSocket;
    TcpClientEndpoint* client = m_context.clientSocket;
    if (server) {
        // Hex reads are the first connection's: the instrument the server talks to, or the one
        // uploading. Bytes of other peers would only mix into its frames and its log, so they are
        // thrown away unread. Text reads show whichever connection sent.
        server->setFirstOnly([this] { return CheckBox2->isChecked(); });
        connect(server, &TcpServerEndpoint::clientConnected, this, &TcpTerminal::tcpConnect);
        connect(server, &TcpServerEndpoint::clientDisconnected, this, &TcpTerminal::tcpDisconnect);
    }
    if (client) {
        connect(client, &TcpClientEndpoint::connected, this, &TcpTerminal::tcpConnect);
        connect(client, &TcpClientEndpoint::disconnected, this, &TcpTerminal::tcpDisconnect);
    }
    if (m_context.link)
        m_context.link->addReceiveTap(this, [this](LinkSource source, QByteArrayView bytes) {
            if (source == LinkSource::TcpServer)
                serverRead(bytes);
            else if (source == LinkSource::TcpClient)
                clientRead(bytes);
        });
}

// The message only appears when the page sits in a QMainWindow, and is otherwise dropped.
void TcpTerminal::reportProblem(const QString& text) {
    if (auto* main = qobject_cast<QMainWindow*>(m_page->window()))
        main->statusBar()->showMessage(text);
}

// Both server and client signals land here, so Label31 and m_tcpConnected show whichever endpoint
// changed last.
void TcpTerminal::tcpConnect() {
    m_tcpConnected = true;
    Label31->setText(QStringLiteral("状态：已连接     "));
}

void TcpTerminal::tcpDisconnect() {
    m_tcpConnected = false;
    Label31->setText(QStringLiteral("状态：已断开     "));
}

void TcpTerminal::Button33Click() {
    TcpServerEndpoint* server = m_context.serverSocket;
    if (!server)
        return;
    // A press while listening closes the server, and its state and labels are reset before the
    // server closes.
    if (server->isListening()) {
        m_tcpConnected = false;
        Label51->setText(QStringLiteral("监听关闭    "));
        Label31->setText(QStringLiteral("状态：已断开     "));
        Button33->setText(QStringLiteral("打开监听"));
        server->close();
        return;
    }
    quint16 port = DefaultPort;
    try {
        // A port that does not parse or lies outside 0–65535 falls back to 8001. For example,
        // "70000" is refused, and Edit1 is rewritten to 8001 before listening.
        const qint64 typed = parseDecimal(Edit1->text());
        if (typed < 0 || typed > 0xFFFF)
            throw ConversionError(Edit1->text());
        port = quint16(typed);
    } catch (const ConversionError&) {
        Edit1->setText(QString::number(DefaultPort));
    }
    // A port that is taken (or below 1024 without the right) must not read as listening.
    if (!server->listen(port)) {
        reportProblem(
            QStringLiteral("端口 %1 无法监听：端口已被占用，或 1024 以下的端口需要管理员权限").arg(port));
        return;
    }
    Label51->setText(QStringLiteral("监听开启      "));
    Button33->setText(QStringLiteral("关闭监听"));
}

void TcpTerminal::Button32Click() {
    TcpServerEndpoint* server = m_context.serverSocket;
    // Nothing is sent unless the server listens and a connect signal has come since the last
    // disconnect.
    if (!server || !m_tcpConnected || !server->isListening())
        return;
    // Sent whole, however long: cutting an operator's bytes silently would be worse.
    server->send(CheckBox2->isChecked() ? aHexToBytes(typedHex(Memo3)) : stringToGbk(Memo3->toPlainText()));
}

void TcpTerminal::Button43Click() {
    Memo5->clear();
}

// Hex mode strips the typed text and converts it to bytes, while text mode sends it as GBK.
void TcpTerminal::Button42Click() {
    TcpClientEndpoint* client = m_context.clientSocket;
    // The pause below lets events run; a second press meanwhile would connect twice.
    if (!client || m_connectBusy)
        return;
    // The rollback clears m_connectBusy on every return. It does not cover the host look-up, whose
    // callback runs later, so m_connectAttempt guards that instead.
    const QScopedValueRollback<bool> busy(m_connectBusy, true);
    // Each connect press and each disconnect press bumps the counter, and work begun under an
    // older value gives up.
    const int attempt = ++m_connectAttempt;
    if (client->isOpen()) {
        client->close();
        // An open connection is closed and given a 300 delay. If it is still open afterwards, or
        // another press came in meanwhile, this press stops.
        m_context.link->Delay(300);
        if (client->isOpen() || attempt != m_connectAttempt)
            return;
    }
    if (RadioButton1->isChecked()) {
        openClient(IPEdit2->text());
        return;
    }
    QHostInfo::lookupHost(Edit28->text().trimmed(), this, [this, attempt](const QHostInfo& info) {
        // A stale look-up is dropped. For example, press connect (attempt 3), then disconnect (4)
        // before the answer comes: 3 no longer matches 4, and nothing connects.
        if (attempt != m_connectAttempt)
            return;
        QString address;
        // The first IPv4 address is taken, and IPv6 results are skipped.
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a.toString();
                break;
            }
        IPEdit4->setText(address.isEmpty() ? QStringLiteral("0.0.0.0") : address);
        // "0.0.0.0" would reach this machine on Linux; a failed look-up connects nowhere.
        if (!address.isEmpty())
            openClient(address);
    });
}

void TcpTerminal::openClient(const QString& address) {
    QString portText = Edit15->text();
    // Spaces and dots are removed before parsing, so "8 001" and "8.001" both read as 8001.
    portText.remove(u' ').remove(u'.');
    try {
        const qint64 port = parseDecimal(portText);
        if (port < 0 || port > 0xFFFF)
            throw ConversionError(portText);
        m_context.clientSocket->open(address, quint16(port));
    } catch (const ConversionError& e) {
        // Unlike the server port, a bad client port is not rewritten: the error is shown and no
        // connection is tried.
        showMessage(m_page, e.message());
    }
}

void TcpTerminal::Button45Click() {
    // Bumping the counter makes a pending look-up, or a connect waiting in Delay, give up.
    ++m_connectAttempt;
    TcpClientEndpoint* client = m_context.clientSocket;
    if (client && client->isOpen())
        client->close();
}

void TcpTerminal::Button41Click() {
    TcpClientEndpoint* client = m_context.clientSocket;
    if (!client || !client->isOpen())
        return;
    // Text mode sends the GBK bytes and reports no failure. Only the hex path calls expectNothing
    // on the link and reports a failed send on the status line.
    if (!CheckBox1->isChecked()) {
        client->send(stringToGbk(Memo8->toPlainText()));
        return;
    }
    const QByteArray bytes = aHexToBytes(typedHex(Memo8));
    m_context.link->expectNothing();
    if (!client->send(bytes))
        m_context.setStatusText(QStringLiteral("客户端TCP数据发送错误"));
}

void TcpTerminal::Button44Click() {
    Memo6->clear();
}

void TcpTerminal::serverRead(QByteArrayView bytes) {
    // Each read starts with a time-stamped header line.
    appendLog(Memo5, aNowText() + QStringLiteral("接收:\n"));
    QString log;
    if (!CheckBox2->isChecked()) {
        log = gbkToString(bytes);
    } else {
        log = QString::fromLatin1(aBytesToHex(bytes));
        // In server mode the link takes the frames; otherwise a read with a good sum is an upload.
        if (!m_serverMode->isChecked() && hasGprsUploadSum(bytes)) {
            // The packet is emitted before it is logged into the history.
            emit gprsPacketReceived(bytes.toByteArray());
            aLogDataFromGPRS(bytes);
        }
    }
    appendLog(Memo5, log + u'\n');
}

void TcpTerminal::clientRead(QByteArrayView bytes) {
    const QString log = CheckBox6->isChecked() ? QString::fromLatin1(aBytesToHex(bytes)) : gbkToString(bytes);
    // Each read on a line of its own, the first one at the top.
    appendLog(Memo6, Memo6->document()->isEmpty() ? log : u'\n' + log);
}

void TcpTerminal::aLogDataFromGPRS(QByteArrayView packet) {
    HistoryGrid* grid = m_context.historyGrid;
    // Nothing is appended when there is no history grid or the packet does not decode.
    const std::optional<GprsPacket> decoded = aDecodeGprsPacket(packet);
    if (!grid || !decoded)
        return;
    HistoryTableModel* table = grid->table();
    const int lastRow = appendGprsUpload(*table, *decoded, *m_context.status);
    // The operator's column is kept but clamped to the table. With no current index the column is
    // -1 and becomes 0, and column 7 of a 5-column table becomes 4.
    const int currentColumn = qBound(0, grid->currentIndex().column(), table->columnCount() - 1);
    grid->fitColumnsToTexts();
    grid->showRow(lastRow, currentColumn);
    // The table may have shown a download until now: the operator must learn why its rows and
    // header changed.
    m_context.setStatusText(QStringLiteral("收到GPRS上传数据，已追加到历史数据"));

    // A decoded packet that carries error text has already been appended by now, and the message
    // box then shows that text.
    if (!decoded->errorText.isEmpty())
        showMessage(m_page, ConversionError(decoded->errorText).message());
}
