#pragma once

// The wireless receiver's commands: radio frequency (0x30), card pairing (0x31), and its
// recording parameters, written (0x32) and read (0x33).
//
// Parameter block, the 0x32 request's payload and the start of the 0x33 answer's:
//    5  1  number of cards, 0 … 100
//    6  2  recording interval, minutes, low byte first   receiverIntervals()
//    8  2  card time-out, minutes, low byte first        cardTimeouts()
//   10 18  reserved: zero in the request, not read from the answer
//   28  4  record capacity, low byte first (answer only)

#include "codec/hex_text.h"
#include "codec/value_tables.h"

#include <QString>

// Recording interval and card time-out lists, minutes; any index outside them sends 30.
const ValueTable& receiverIntervals();
const ValueTable& cardTimeouts();

// The frequency list's item index: "频率1" … "频率8" send 1 … 8; the blank item after them sends 9.
HexText buildSetFrequency(int address, int frequencyIndex);
HexText buildPairCards(int address);
HexText buildReadReceiverParams(int address);

struct ReceiverParamsEntry {
    QString cards;         // the entry's text; blanks and dots are dropped
    int intervalIndex = 0; // receiverIntervals() item, blank or none: 30 minutes
    int timeoutIndex = 0;  // cardTimeouts() item, blank or none: 30 minutes
};
// Not a number: ConversionError. More than 100 cards (or fewer than 0): EntryRefused (CardCount).
HexText buildReceiverParams(int address, const ReceiverParamsEntry& entry);

struct ReceiverParams {
    int cards = 0;
    int intervalMinutes = 0;
    int timeoutMinutes = 0;
    quint32 capacity = 0;
};
ReceiverParams decodeReceiverParams(QByteArrayView frame);
