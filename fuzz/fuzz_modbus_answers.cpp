// Transmitter answers of any content through every Modbus decoder, and their packets cut into
// records of every layout. Nothing is read outside the answer; a packet never yields more
// records than its bytes hold; a record's stamp is a calendar date or reads as such.
//
// Input: byte 0 the record layout (0 … 2), byte 1 the channel count, byte 2 the firmware
// number, then the answer from its address byte to its CRC.

#include "fuzz_check.h"
#include "transmitter/transmitter_records.h"
#include "transmitter/transmitter_responses.h"

#include <QDate>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 3)
        return 0;
    const QByteArrayView answer(reinterpret_cast<const char*>(data) + 3, qsizetype(size) - 3);

    if (const std::optional<int> code = modbusExceptionCode(answer))
        FUZZ_CHECK(*code >= 0 && *code <= 255);

    const LiveValues live = decodeLiveValues(answer);
    FUZZ_CHECK(live.channels.size() <= live.announcedChannels);
    // Each channel shown was read from five bytes of its own before the CRC.
    FUZZ_CHECK(live.channels.isEmpty() || 20 + 5 * live.channels.size() + 2 <= answer.size());
    for (const LiveChannel& c : live.channels)
        FUZZ_CHECK(c.value >= -32767 && c.value <= 32767);
    if (const std::optional<QString> clock = live.clockText())
        FUZZ_CHECK(clock->size() == 19);
    live.rawClockText();

    const TransmitterDownloadInfo info = decodeTransmitterDownloadInfo(answer);
    transmitterDownloadRefusal(info, int(data[1]), 100001);
    decodeTransmitterParams(answer);
    const TransmitterAlarmReading alarm = decodeTransmitterAlarm(answer);
    FUZZ_CHECK(alarm.low >= -32767 && alarm.low <= 32767 && alarm.high >= -32767 && alarm.high <= 32767);

    const TransmitterPacket packet = decodeTransmitterPacket(answer);
    TransmitterRecordFormat format;
    format.layout = data[0] % 3;
    format.channelCount = qMin<int>(data[1], TransmitterMaxChannels);
    format.firmwareNumber = data[2];
    format.pcDate = QDate(2026, 12, 31);
    const int recordSize = transmitterRecordBytesNeeded(format.layout, format.channelCount);
    if (recordSize <= 0)
        return 0;
    const int records = packet.recordCount(recordSize);
    FUZZ_CHECK(records >= 0 && qint64(records) * recordSize <= packet.recordBytes.size());
    for (int i = 0; i < records; ++i) {
        const TransmitterRecord r = decodeTransmitterRecord(
            QByteArrayView(packet.recordBytes).sliced(qsizetype(i) * recordSize, recordSize), format);
        FUZZ_CHECK(r.stamp.month >= 0 && r.stamp.month <= 99 && r.stamp.second >= 0 && r.stamp.second <= 99);
    }
    return 0;
}
