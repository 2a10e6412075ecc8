#pragma once

#include <QtGlobal>

// A record's own time as instruments keep it: year within its century, month, day, hour,
// minute, second. Loggers and transmitters both stamp their records this way.
struct RecordStamp {
    qint32 year = 0;
    qint32 month = 0;
    qint32 day = 0;
    qint32 hour = 0;
    qint32 minute = 0;
    qint32 second = 0;

    friend bool operator==(const RecordStamp& a, const RecordStamp& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
               a.minute == b.minute && a.second == b.second;
    }
    friend bool operator!=(const RecordStamp& a, const RecordStamp& b) { return !(a == b); }
};
