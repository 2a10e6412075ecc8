#pragma once

#include <QString>
#include <QStringList>

// The operator's switches the link goes by. The window hands them over whenever a box changes;
// the link never reads a widget.
struct LinkSettings {
    bool tcp = false;        // CheckBox3 "TCP/IP通讯"
    bool serverMode = false; // CheckBox5 "服务器模式"
    bool fixedPort = false;  // CheckBox4 "固定串口"
    bool hexMonitor = false; // CheckBox7 "hex"
    bool serverHex = false;  // CheckBox2: the server reads hex (instrument) data
    bool clientHex = false;  // CheckBox6: the client reads hex (instrument) data
};

// What the command link needs from the window: the address, the port list and the few controls
// it writes. The window implements it; tests implement it with plain fields.
class LinkHost {
public:
    virtual ~LinkHost() = default;

    virtual int addressIndex() const = 0; // ComboBox4 item index = address byte

    // Port selector ComboBox3.
    virtual QStringList portItems() const = 0;
    virtual void setPortItems(const QStringList& items) = 0;
    virtual int selectedPortIndex() const = 0; // -1 when nothing is selected
    virtual void selectPort(int index) = 0;

    // Controls written by the link.
    virtual void setStatusText(const QString& text) = 0;         // Memo1, whole text replaced
    virtual void appendMonitorText(const QString& text) = 0;     // Memo2, appended, caret to the end
    virtual void showMonitor() = 0;                              // Memo2 made visible
    virtual void setConnectCaption(const QString& caption) = 0;  // Button2
    virtual void setProgressRange(int minimum, int maximum) = 0; // ProgressBar1
    virtual void setProgress(int position) = 0;
    virtual void setProgressToMaximum() = 0;
    virtual void collapseTree() = 0; // TreeView1
    virtual void showInfoTab() = 0;  // TabSheet1
    // Why a port could not be opened, for the status bar (the link itself only times out).
    virtual void reportPortProblem(const QString& text) = 0;
};
