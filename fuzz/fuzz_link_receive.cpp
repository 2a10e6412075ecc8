// The command link's receive path under any sequence of events: bursts of any length and split
// from the serial port and both TCP sides, time-outs, sends, connects and follow-up steps, with
// the switches that change the path flipped in between. Every handler checks that the frame it
// is given lies inside the link's receive buffer and is a frame the link may hand on.

#include "../tests/support/fake_link_peers.h"
#include "codec/checksums.h"
#include "codec/command_frame.h"
#include "fuzz_check.h"
#include "link/command_link.h"

#include <QCoreApplication>

namespace {

// Member order matters: the link is declared after the fake host, serial port and two TCP sides it
// is built on, so they exist before it does and are destroyed after it.
struct Rig {
    FakeHost host;
    FakeSerial serial;
    FakeTcp server, client;
    CommandLink link{host, serial, &server, &client};

    Rig() {
        // No pause after the port opens, and a clock that always reads 1000, so one fuzz run never
        // waits on time.
        link.openPauseMs = 0;
        link.settings().serverHex = link.settings().clientHex = true;
        link.tick = [] { return quint32(1000); };
        link.portLister = [] { return QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")}; };
        host.ports = {QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1")};
        // The result follows the frame's length, so both outcomes are exercised: a 7-byte frame
        // gives 1, an 8-byte frame gives 0.
        link.dispatcher().analyzeAndDisplay = [this](QByteArrayView frame) {
            checkResponse(frame);
            return int(frame.size() & 1);
        };
        // Every command code gets a handler, so any valid response reaches one.
        for (int code = 0; code < 256; ++code)
            link.dispatcher().registerHandler<QByteArrayView>(
                quint8(code), [](QByteArrayView frame) { return frame; },
                [this](const QByteArrayView& frame) {
                    checkResponse(frame);
                    // The follow-up step comes from frame byte 2, e.g. 31 % 14 = 3.
                    return followUp(int(quint8(frame[2]) % 14));
                });
        // Modbus ops 0 … 10 share one check: the last two bytes, low byte first, must equal the
        // CRC of everything before them.
        for (int op = 0; op <= 10; ++op)
            link.dispatcher().registerHandler<QByteArrayView>(
                Expect::modbus(ModbusOp(op)), [](QByteArrayView frame) { return frame; },
                [this](const QByteArrayView& frame) {
                    checkInside(frame);
                    // At least three bytes, so the data before the CRC is never empty.
                    FUZZ_CHECK(frame.size() >= 3);
                    FUZZ_CHECK(crc16(frame.first(frame.size() - 2)) ==
                               aBufU16(frame, frame.size() - 2, LowFirst));
                    return HandlerStep{};
                });
        // Boot answers are only checked for lying inside the receive buffer.
        link.registerHandler<QByteArrayView>(
            Expect::boot(), [](QByteArrayView bytes) { return bytes; },
            [this](const QByteArrayView& bytes) {
                checkInside(bytes);
                return HandlerStep{};
            });
        link.registerMonitorParser([](QByteArrayView) {});
        // Ten of the fourteen step values send a battery read, so a follow-up leads back into the
        // send path; 0, 3, 8 and 9 have nothing registered.
        for (int action : {1, 2, 4, 5, 6, 7, 10, 11, 12, 13})
            link.registerFollowUp(action,
                                  [this] { link.sendCommand(buildCommandFrame(1, Cmd::ReadBatteryPiece)); });
    }

    // Handlers get views into the link's receive buffer, so each frame must start and end within
    // it.
    void checkInside(QByteArrayView frame) const {
        const QByteArrayView buffer = link.receiveBuffer();
        FUZZ_CHECK(frame.data() >= buffer.data());
        FUZZ_CHECK(frame.data() + frame.size() <= buffer.data() + buffer.size());
    }
    void checkResponse(QByteArrayView frame) const {
        checkInside(frame);
        FUZZ_CHECK(isValidResponseFrame(frame));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Static, so one application object serves every run in the process.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // Each input gets a fresh rig; once the input runs out, next() returns 0.
    Rig r;
    size_t i = 0;
    const auto next = [&]() -> int { return i < size ? data[i++] : 0; };
    while (i < size) {
        const int op = next();
        switch (op % 10) {
        case 0:
        case 1:
        case 2: {
            // A burst: up to 4 KiB plus, longer than the receive buffer now and then.
            const size_t want = size_t(next()) * 24 + size_t(next());
            // Clamped to what input is left, so the burst never reads past it.
            const size_t n = std::min(want, size - i);
            const QByteArray bytes(reinterpret_cast<const char*>(data + i), qsizetype(n));
            i += n;
            if (op % 10 == 0)
                r.serial.receive(bytes);
            else if (op % 10 == 1)
                r.server.receive(bytes);
            else
                r.client.receive(bytes);
            break;
        }
        case 3:
            r.link.Timer1Timer();
            break;
        case 4:
            r.link.sendCommand(buildCommandFrame(next(), Cmd::ConnectPiece));
            break;
        case 5:
            r.link.Button2Click();
            break;
        case 6: {
            // Each bit flips one switch; bit 6 leaves the host with port 0 selected or with none
            // (-1).
            const int flags = next();
            r.link.settings().tcp = flags & 1;
            r.link.settings().serverMode = flags & 2;
            r.link.settings().fixedPort = flags & 4;
            r.link.settings().hexMonitor = flags & 8;
            r.link.settings().serverHex = flags & 16;
            r.link.settings().clientHex = flags & 32;
            r.host.selected = (flags & 64) ? 0 : -1;
            break;
        }
        case 7: {
            // Bits 0 … 4 set the download flag, the boot step, the monitor, the transmitter op and
            // the connected state.
            const int flags = next();
            r.link.state().downloadActive = flags & 1;
            r.link.bootStep(flags & 2 ? BootStep::RestartSent : BootStep::None);
            if (flags & 4)
                r.link.openMonitor();
            else
                r.link.closeMonitor();
            r.link.state().transmitterOp = flags & 8 ? int(ModbusOp::DownloadPacket) : 0;
            r.link.state().connected = flags & 16 ? 1 : 0;
            break;
        }
        case 8:
            r.host.address = next();
            break;
        default:
            // Every remaining op sets a retry count of 0 … 11.
            r.link.state().retryCount = next() % 12;
            break;
        }
    }
    return 0;
}
