// Bursts of any content through the serial monitor's frame decoding. A line is produced only for
// a frame whose check matches and that lies wholly inside the burst; its shape follows the frame
// kind.

#include "commands/monitor_frames.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArrayView burst(reinterpret_cast<const char*>(data), qsizetype(size));
    DeviceStatus status;
    status.channelCount = 1;
    status.channels[0].decimalsCode = size > 0 ? data[0] % 4 : 2;
    const QString line = monitorFrameLine(burst, status);
    if (line.isEmpty())
        return 0;
    const quint8 type = data[0];
    if (type >= 0xA0 && type <= 0xA9) {
        FUZZ_CHECK(size >= 8);
        FUZZ_CHECK(line.contains(QStringLiteral("D=")) && line.contains(QStringLiteral("，T=")) &&
                   line.contains(QStringLiteral("，H=")));
    } else {
        // Type, A, L, ten name bytes, B, C, the values and two CRC bytes: L + 5 in all.
        FUZZ_CHECK(size >= 17);
        FUZZ_CHECK(qsizetype(data[2]) + 5 <= qsizetype(size));
        FUZZ_CHECK(15 + 2 * qsizetype(data[14]) <= qsizetype(data[2]) + 3);
        FUZZ_CHECK(line.count(u'，') >= 3 + int(data[14]));
    }
    FUZZ_CHECK(line.startsWith(u'\r') || line.startsWith(u'\n'));
    return 0;
}
