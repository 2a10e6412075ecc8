#pragma once

// The instrument's side of the history download, and the records a logger holds. The program
// first asks what there is (0x11), then fetches the packets one after the other from 0 (0x12).
// Offsets below are within the payload (the frame's byte 5 is payload byte 0).
//
//   code  request payload            answer payload
//   0x11  none                       0  2  packets, low byte first
//                                    2  4  records to download (what the memory holds)
//                                    6  1  bytes per record
//                                    7  2  records in a full packet
//                                    9  4  records taken since the start; above the capacity
//                                          when a first-in-first-out logger has overwritten
//   0x12  packet number, 2 bytes     0  2  packet number, then its records; the last packet
//         low byte first                   carries what is left, the others are full
//
// Records, every channel value 16-bit sign-magnitude (-5 is 0x8005):
//   plain         2k       channel k, low byte first
//   time-stamped  0        seconds since 2012-01-01 00:00:00, 4 bytes, high byte first
//                 4 .. 12  the logger's own status bytes, of no use to the program
//                 13 + 2k  channel k, high byte first
// A logger whose start time reads all ones sends time-stamped records; any other sends plain.
// A request of the wrong size, or for a packet past the last, is not understood: no answer.

#include "sim/sim_handlers.h"

// Values a logger writes in place of a measurement.
namespace SimMarker {
inline constexpr int Null = -32766;      // no reading: the sensor did not answer
inline constexpr int ThreeOff = -32765;  // shown as "3OFF"
inline constexpr int Door1Open = -29940; // door events come on channel 0 and break no line
inline constexpr int Door1Closed = -30197;
inline constexpr int Door2Open = -30454;
inline constexpr int Door2Closed = -30711;
inline constexpr int Door3Open = -30968;
inline constexpr int Door3Closed = -31225;
inline constexpr int SwitchedOn = -31482; // the power switch: on every channel of one record
inline constexpr int SwitchedOff = -31739;
inline constexpr int PowerUp = -32253; // the supply came back / was cut
inline constexpr int PowerCut = -32510;
} // namespace SimMarker

// Every marker, in the order above.
QList<int> simMarkerValues();

// Registers 0x11 and 0x12.
void addDownloadHandlers(SimHandlers& handlers);

std::optional<QByteArray> simDownloadInfo(const QByteArray& payload, SimProfile& state);
std::optional<QByteArray> simDownloadPacket(const QByteArray& payload, SimProfile& state);

// The layout the profile downloads in.
bool simRecordsStamped(const SimProfile& profile);
int simRecordSize(const SimProfile& profile);
int simRecordsPerPacket(const SimProfile& profile);
int simPacketCount(const SimProfile& profile);
// Record `index` of the memory as it travels.
QByteArray simRecordBytes(const SimProfile& profile, int index);

// The packet a request asks for; -1 when it is not a packet request the instrument understands.
int simRequestedPacket(const SimRequest& request);
// The program's request for one packet: AA address 12 04 00 number(lo, hi) sum CC.
QByteArray simPacketRequest(quint8 address, int packet);

// Fills the memory as if the logger had taken `taken` records since its start: values that
// follow a daily swing within each channel's measuring range, with seeded noise, and every
// marker in each stretch of 2400 records (in any 100 or more). A first-in-first-out logger
// that took more than its capacity keeps the newest `capacity` records; any other logger stops
// when its memory is full. A time-stamped logger gets a stamp per record, one recording
// interval apart from 2024-03-05 08:01:00, later by the time it spent switched off or without
// power. The same profile, count and seed always give the same records.
void simFillRecords(SimProfile& profile, int taken, quint32 seed = 1);
