#pragma once

// A figure of this process's own status (/proc/self/status), in KiB: "VmRSS:" the resident
// size now, "VmHWM:" its peak. -1 where the system does not say.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

inline qint64 processStatusKiB(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
