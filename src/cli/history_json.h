#pragma once

// The JSON that korvel-cli writes: a download as JSON Lines (a header object, then one object per
// record, each on a line of its own, so that a reader can stream a long download), and the
// connected instrument for `info --json`. UTF-8, no byte-order mark.
//
// Header: {"model":"L99-2S","sn":"L24030101","records":2,"channels":[{"n":1,"kind":"温度",
//          "kind_en":"Temp","unit":"℃","decimals":1,"alarm":{"on":true,"low":-10.0,"high":40.0}},…]}
// Record: {"n":1,"time":"2024-03-05T08:01:00","ch":[23.4,null],"events":[{"ch":2,"event":"开机"}]}
// A value is written as the table shows it, with the channel's decimals. A value that stands for
// an event (historyMarker) is null in "ch"; every marker but "null" itself is also listed under
// "events" with its channel (1-based) and its text.

#include "device/device_status.h"
#include "history/history_store.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A JSON string literal, quotes included.
QByteArray jsonString(const QString& text);

QByteArray historyJsonHeader(const DeviceStatus& status, int records);
// Record n (1-based) at wallSeconds (the table's clock reading).
QByteArray historyJsonRecord(int n, qint64 wallSeconds, const ChannelValues& values,
                             const DeviceStatus& status);
// The header and every record of the store, each line ended by "\n"; times as historyRecordTimes
// made them, one per record.
QByteArray historyJson(const HistoryStore& store, const DeviceStatus& status,
                       const std::vector<qint64>& times);

// The instrument as `info --json` prints it: address, identity, firmware, recording, channels
// (as in the header) and the battery level in percent (null when it was not read).
QByteArray instrumentJson(const DeviceStatus& status, std::optional<int> batteryPercent);
