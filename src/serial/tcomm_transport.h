#pragma once

#include "link/transport.h"
#include "serial/tcomm.h"

#include <atomic>
#include <memory>

// The link's serial side over the program's TComm, Comm1.
class TCommTransport : public SerialTransport {
public:
    // Takes over the component's receive event (every block it reads goes to the link) and its
    // block end: a complete answer of the shape the link awaits is a block of its own.
    explicit TCommTransport(TComm& comm);

    // The values the window's Comm1 starts with (before the link's own settings).
    static void applyFormValues(TComm& comm);

    void setCommName(const QString& deviceName) override { m_comm.setCommName(deviceName); }
    // Throws std::runtime_error whose text tells the operator why, in the window's language.
    void openPort() override;
    void closePort() override { m_comm.ClosePort(); }
    SendResult send(const QByteArray& bytes) override;
    void setBaudRate(quint32 rate) override { m_comm.setBaudRate(rate); }
    void setReadIntervalTimeout(quint32 ms) override { m_comm.setReadIntervalTimeout(ms); }
    void applyLinkDefaults() override;
    void setAnswerShape(AnswerShape shape) override { m_shape->store(shape.packed()); }

private:
    TComm& m_comm;
    // Read by the reader thread; shared so that it outlives whichever of the two goes first.
    std::shared_ptr<std::atomic<quint32>> m_shape = std::make_shared<std::atomic<quint32>>(0);
};

// Why a serial device could not be opened, for the status bar: missing device, missing
// dialout membership, a port held by another program.
QString portOpenProblem(const QString& path, int errorNumber);
