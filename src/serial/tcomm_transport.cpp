/*
 * Adapts a TComm to the link's SerialTransport: received blocks and hang-ups go to the link, and
 * the component's block end follows the answer shape the link sets. The shape is kept in an atomic
 * shared with the reader thread's copy of the rule, so setAnswerShape takes effect on the next
 * read without reopening the port. Open failures come back as operator text from portOpenProblem.
 */
#include "serial/tcomm_transport.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

TCommTransport::TCommTransport(TComm& comm) : m_comm(comm) {
    m_comm.OnReceiveData = [this](TComm*, const char* buffer, quint16 length) {
        deliver(QByteArrayView(buffer, length));
    };
    m_comm.OnRequestHangup = [this](TComm*) { lineLost(); };
    // The lambda holds its own shared_ptr, so the atomic lives as long as the copy the session
    // keeps, even past this transport. It returns 0 while the answer is incomplete, and the reader
    // then keeps gathering.
    m_comm.setBlockEnd([shape = m_shape](const char* bytes, std::size_t count) {
        const auto n = completeAnswerLength(AnswerShape::unpacked(shape->load()),
                                            QByteArrayView(bytes, qsizetype(count)));
        return std::size_t(n);
    });
}

// Each setter applies its value at once only if the port is open and the value changed; setParity
// only stores.
void TCommTransport::applyFormValues(TComm& comm) {
    comm.setCommName(QStringLiteral("COM2"));
    comm.setBaudRate(9600);
    comm.setParityCheck(false);
    comm.setOutx_CtsFlow(false);
    comm.setOutx_DsrFlow(false);
    comm.setDtrControl(TDtrControl::DtrEnable);
    comm.setDsrSensitivity(false);
    comm.setTxContinueOnXoff(true);
    comm.setOutx_XonXoffFlow(false);
    comm.setInx_XonXoffFlow(true);
    comm.setReplaceWhenParityError(false);
    comm.setIgnoreNullChar(false);
    comm.setRtsControl(TRtsControl::RtsEnable);
    comm.setXonLimit(500);
    comm.setXoffLimit(500);
    comm.setByteSize(TByteSize::_8);
    comm.setParity(TParity::None);
    comm.setStopBits(TStopBits::_1);
    comm.setXonChar(17);
    comm.setXoffChar(19);
    comm.setReplacedChar(0);
    comm.setReadIntervalTimeout(100);
    comm.setReadTotalTimeoutMultiplier(0);
    comm.setReadTotalTimeoutConstant(0);
    comm.setWriteTotalTimeoutMultiplier(0);
    comm.setWriteTotalTimeoutConstant(0);
}

// Parity, device name and the other settings keep whatever they held before.
void TCommTransport::applyLinkDefaults() {
    m_comm.setBaudRate(9600);
    m_comm.setByteSize(TByteSize::_8);
    m_comm.setStopBits(TStopBits::_1);
    m_comm.setParityCheck(false);
    m_comm.setOutx_CtsFlow(false);
    m_comm.setOutx_DsrFlow(false);
    m_comm.setInx_XonXoffFlow(false);
    m_comm.setOutx_XonXoffFlow(false);
    m_comm.setXonChar(0);
    m_comm.setXoffChar(0);
    m_comm.setReadIntervalTimeout(128);
}

void TCommTransport::openPort() {
    try {
        m_comm.OpenPort();
    } catch (const ECommsError& e) {
        // Only ECommsError is translated; other exceptions pass unchanged.
        throw std::runtime_error(portOpenProblem(m_comm.CommName(), e.errorNumber()).toStdString());
    }
}

SendResult TCommTransport::send(const QByteArray& bytes) {
    // One queued block holds at most 65535 bytes; longer texts go as several blocks in order.
    bool ok = !bytes.isEmpty();
    for (qsizetype at = 0; at < bytes.size(); at += 0xFFFF) {
        const qsizetype n = qMin<qsizetype>(0xFFFF, bytes.size() - at);
        // WriteData is called first so every chunk is still queued after an earlier one fails.
        // Example: 70000 bytes go as 65535 and then 4465.
        ok = m_comm.WriteData(bytes.constData() + at, quint16(n)) && ok;
    }
    return ok ? SendResult::Sent : SendResult::Failed;
}

QString portOpenProblem(const QString& path, int errorNumber) {
    const QByteArray p = path.toLocal8Bit();
    struct stat st {};
    // The file checks run even when errorNumber is 0; a stat failure counts as a missing device
    // whatever the errno was.
    if (errorNumber == ENOENT || ::stat(p.constData(), &st) != 0)
        return QStringLiteral("串口 %1 不存在：请检查串口设备是否已插好").arg(path);
    if (errorNumber == EACCES || errorNumber == EPERM || ::access(p.constData(), R_OK | W_OK) != 0)
        return QStringLiteral("无权打开 %1：请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），"
                              "然后注销并重新登录")
            .arg(path);
    // Reached only once the device exists and is readable and writable.
    if (errorNumber == EBUSY)
        return QStringLiteral("串口 %1 正被其他程序占用").arg(path);
    if (errorNumber != 0)
        return QStringLiteral("无法打开串口 %1：%2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)));
    return QStringLiteral("无法打开串口 %1").arg(path);
}
