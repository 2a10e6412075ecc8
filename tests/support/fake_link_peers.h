/*
 * Gives the link a window and serial and TCP transports made of plain fields, so a test can drive
 * the link's logic and then inspect what it did. FakeHost keeps what the link sets and returns
 * whatever the test put in address, ports and selected. Both transports log successful sends as
 * trimmed hex, and tests inject incoming bytes through receive. FakeSerial can also fail its open
 * or lose the line on demand.
 */
#pragma once

// Plain-field stand-ins for the window and the transports, so the link's logic runs without
// widgets, ports or waiting.

#include "../support/response_frame.h"
#include "codec/command_frame.h"
#include "link/link_host.h"
#include "link/transport.h"

#include <QStringList>

#include <stdexcept>

struct FakeHost : LinkHost {
    int address = 1;
    QStringList ports;
    int selected = -1;
    QString status, monitor, caption, portProblem;
    int progress = -1, progressMax = 0;
    bool monitorShown = false, treeCollapsed = false, infoTabShown = false;

    int addressIndex() const override { return address; }
    QStringList portItems() const override { return ports; }
    void setPortItems(const QStringList& items) override { ports = items; }
    int selectedPortIndex() const override { return selected; }
    void selectPort(int index) override { selected = index; }
    void setStatusText(const QString& text) override { status = text; }
    void appendMonitorText(const QString& text) override { monitor += text; }
    void showMonitor() override { monitorShown = true; }
    void setConnectCaption(const QString& c) override { caption = c; }
    // Only the maximum is kept; setProgressToMaximum copies it into progress.
    void setProgressRange(int, int maximum) override { progressMax = maximum; }
    void setProgress(int position) override { progress = position; }
    void setProgressToMaximum() override { progress = progressMax; }
    void collapseTree() override { treeCollapsed = true; }
    void showInfoTab() override { infoTabShown = true; }
    void reportPortProblem(const QString& text) override { portProblem = text; }
};

struct FakeSerial : SerialTransport {
    QString name;
    bool open = false;
    bool failOpen = false;
    quint32 baud = 9600, readInterval = 0;
    QStringList log;       // "open pts/1", "write AA 01 …", "close"
    QStringList writtenTo; // port of each write

    void setCommName(const QString& n) override { name = n; }
    // The attempt is logged before a set failOpen throws, so a failed open still shows in the log
    // while the port stays closed.
    void openPort() override {
        log << QStringLiteral("open ") + name;
        if (failOpen)
            throw std::runtime_error("cannot open");
        open = true;
    }
    // "close" is logged only when the port was open, so repeated closes leave one entry.
    void closePort() override {
        if (open)
            log << QStringLiteral("close");
        open = false;
    }
    // On a closed port nothing is logged and Failed is returned. Otherwise the bytes are logged as
    // trimmed hex, and the port name is added to writtenTo.
    SendResult send(const QByteArray& bytes) override {
        if (!open)
            return SendResult::Failed;
        log << QStringLiteral("write ") + QString::fromLatin1(aBytesToHex(bytes)).trimmed();
        writtenTo << name;
        return SendResult::Sent;
    }
    void receive(const QByteArray& bytes) const { deliver(bytes); }
    // The adapter is pulled: the device reports it once.
    void hangUp() const { lineLost(); }
    void setBaudRate(quint32 rate) override { baud = rate; }
    void setReadIntervalTimeout(quint32 ms) override { readInterval = ms; }
    // The link defaults are 9600 baud and a 128 ms read interval.
    void applyLinkDefaults() override {
        baud = 9600;
        readInterval = 128;
    }
    int writes() const { return int(writtenTo.size()); }
};

// One TCP side: records what was sent, as hex text, and delivers what a test hands it.
struct FakeTcp : Transport {
    QList<QByteArray> sent;
    bool noPeer = false; // a server listening with nobody connected
    // A noPeer side reports NoPeer and records nothing.
    SendResult send(const QByteArray& bytes) override {
        if (noPeer)
            return SendResult::NoPeer;
        sent << aBytesToHex(bytes).trimmed();
        return SendResult::Sent;
    }
    void receive(const QByteArray& bytes) const { deliver(bytes); }
};
