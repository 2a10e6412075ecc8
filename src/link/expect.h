#pragma once

// What a request expects back. Every send names it: the link keeps it while the answer is
// awaited, and the dispatcher routes an answer by it where the answer is checked against the
// request (a transmitter's Modbus answers, the boot loader's dialogue). 0xBB answers carry their
// own code and are routed by it, so that unsolicited frames keep their way in.

#include "codec/hex_text.h"

#include <QtGlobal>

#include <tuple>

// A transmitter's Modbus operations. The number is also the register the request names.
enum class ModbusOp : int {
    None = 0,
    LiveValues = 1,
    SyncTime = 2,
    SetAlarm = 3,
    SetInterval = 4,
    DownloadInfo = 5,
    DownloadPacket = 6,
    SetCapacity = 7,
    ClearRecords = 8,
    ReadParams = 9,
    ReadAlarm = 10,
};

// How far the boot loader's dialogue has come; None: the link is not talking to a boot loader.
enum class BootStep : int {
    None = 0,
    RestartSent = 1,  // the restart request is out; the boot loader has not announced itself yet
    Announced = 2,    // it runs and waits for the erase
    Erased = 3,       // the flash is erased
    AddressTaken = 4, // a block's address was accepted
    BlockWritten = 5, // a block was written
};

// What the link is doing, read by whoever needs it.
enum class LinkMode {
    Idle,     // nothing awaited
    Exchange, // a request waits for its answer
    Download, // a history download fetches its packets
    Boot,     // the boot loader has the line
    Monitor,  // the instrument's monitor output is open: time-outs do nothing
};

struct Expect {
    enum class Kind : quint8 {
        Nothing, // no answer is taken for this send (a raw send of the TCP page)
        Frame,   // a 0xBB frame of this code
        Modbus,  // the answer to this Modbus operation
        Boot,    // the boot loader's next answer
    };
    Kind kind = Kind::Nothing;
    int value = 0; // the frame code or the Modbus operation

    static Expect nothing() { return {}; }
    static Expect frame(quint8 code) { return {Kind::Frame, code}; }
    static Expect modbus(ModbusOp op) { return {Kind::Modbus, int(op)}; }
    static Expect boot() { return {Kind::Boot, 0}; }
    // An instrument answers a 0xBB command with a frame of the command's own code; for any
    // other text nothing is expected.
    static Expect answerTo(const HexText& command);

    ModbusOp modbusOp() const { return kind == Kind::Modbus ? ModbusOp(value) : ModbusOp::None; }
    bool operator<(const Expect& o) const { return std::tie(kind, value) < std::tie(o.kind, o.value); }
    bool operator==(const Expect& o) const { return kind == o.kind && value == o.value; }
};
