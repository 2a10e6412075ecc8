// The simulated logger's history download: the download information against the connect
// response, the packets byte for byte in both record layouts, the whole memory read back with a
// reader written here from the wire layout, the first-in-first-out memory, the faults tied to
// packet numbers, and the baud rate the program sets on the line during the dialogue.

#include "slave_line.h"

#include "device/device_status.h"
#include "sim/sim_download.h"
#include "sim/simulator.h"

#include <QProcess>
#include <QtTest>

#include <set>

namespace {

// Qt's fromHex skips characters that are not hex digits, so the frames below can be written with
// spaces between their bytes.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// Request frames are AA, address, command, a little-endian length that counts the bytes after it,
// a sum, then CC. Here the length is 2 (sum and end byte only), and the sum 0xAE is AA+01+01+02+00
// taken modulo 256.
const QByteArray ConnectRequest = hex("AA 01 01 02 00 AE CC");
const QByteArray InfoRequest = hex("AA 01 11 02 00 BE CC");

// The program's request for packet p, for address 1: AA 01 12 04 00 p(lo, hi) sum CC.
QByteArray packetRequest(int p) {
    // Example for p = 2: AA 01 12 04 00 02 00, whose bytes add up to 0xC3, so the frame is AA 01
    // 12 04 00 02 00 C3 CC, as in the short-last-packet row.
    QByteArray f = hex("AA 01 12 04 00");
    f += char(p & 0xFF);
    f += char(p >> 8);
    quint8 sum = 0;
    for (char c : f)
        sum = quint8(sum + quint8(c));
    f += char(sum);
    f += char(0xCC);
    return f;
}

// Every marker as the program reads it, written out here rather than taken from the simulator.
const QList<int> Markers = {-32766, -32765, -29940, -30197, -30454, -30711,
                            -30968, -31225, -31482, -31739, -32253, -32510};

// Long enough to tell "no answer" from a slow one on a busy machine.
constexpr int IdleMs = 700;

// Any frame that does not parse into exactly one request stops the whole run, so a mistyped frame
// in a test fails loudly instead of looking like "no answer".
SimRequest parsed(const QByteArray& frame) {
    const QList<SimRequest> found = RequestParser().feed(frame);
    if (found.size() != 1)
        qFatal("not one request: %s", frame.toHex(' ').constData());
    return found.first();
}

// The instrument's whole answer to one request, or empty for none.
QByteArray ask(SimProfile& state, const QByteArray& frame) {
    // The handlers may change `state`, for example on a restart. Later asks on the same profile
    // therefore see those changes.
    return standardSimHandlers().answer(parsed(frame), state).value_or(QByteArray());
}

// Takes the profile by value, so asking for the connect answer leaves the caller's profile as it
// was.
DeviceStatus connectStatus(SimProfile state) {
    return aLogStateAnalyze(ask(state, ConnectRequest), DeviceStatus{}).status;
}

// Answer frames need at least BB, address, command, two length bytes, sum and DD, which is 7
// bytes. The sum covers everything before the sum byte. The length must equal the size minus 5: a
// 20-byte info answer carries 0x0F.
bool frameSumOk(const QByteArray& f) {
    if (f.size() < 7 || quint8(f[0]) != 0xBB || quint8(f.back()) != 0xDD)
        return false;
    quint8 sum = 0;
    for (qsizetype i = 0; i < f.size() - 2; ++i)
        sum = quint8(sum + quint8(f[i]));
    return sum == quint8(f[f.size() - 2]) && (quint8(f[3]) | quint8(f[4]) << 8) == f.size() - 5;
}

// Little-endian: for bytes B8 0B 00 00 the loop starts at the highest address and yields 0x0BB8 =
// 3000.
quint32 le(const QByteArray& b, int pos, int width) {
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | quint8(b[pos + i]);
    return v;
}

// Big-endian: bytes 00 01 51 80 give 0x15180 = 86400.
quint32 be(const QByteArray& b, int pos, int width) {
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = v << 8 | quint8(b[pos + i]);
    return v;
}

// Bit 15 is the sign and the low 15 bits the magnitude; higher bits are dropped. 0x8005 gives -5,
// 0xFFFE gives -32766, and 0x8000 gives 0.
int signMagnitude(quint32 raw) {
    return (raw & 0x8000) ? -int(raw & 0x7FFF) : int(raw & 0x7FFF);
}

// The fields of an info answer, in the order they appear on the wire.
struct Info {
    int packets = 0;
    quint32 count = 0;
    int recordSize = 0;
    int perPacket = 0;
    quint32 total = 0;
};

// Expects a whole info answer of at least 18 bytes. For the logger, 0C 00 gives 12 packets, B8 0B
// 00 00 gives 3000 records, 04 is the record size, FA 00 gives 250 records a packet, and the total
// is again 3000.
Info infoOf(const QByteArray& answer) {
    Info i;
    i.packets = int(le(answer, 5, 2));
    i.count = le(answer, 7, 4);
    i.recordSize = quint8(answer[11]);
    i.perPacket = int(le(answer, 12, 2));
    i.total = le(answer, 14, 4);
    return i;
}

// `number` stays -1 until a packet is read. `stamps` is filled only for the time-stamped layout.
struct Packet {
    int number = -1;
    QList<QList<int>> values;
    QList<quint32> stamps;
};

// Reads a packet answer the way the wire layout says, for `channels` values per record.
Packet packetOf(const QByteArray& answer, bool stamped, int channels, int recordSize) {
    // The length counts the two packet-number bytes, the records, the sum and the end byte, so
    // records = (length - 4) / recordSize. For example, 0x0C gives (12 - 4) / 4 = 2 records, and
    // 0x15 with 17-byte records gives 1.
    Packet p;
    p.number = int(le(answer, 5, 2));
    const int length = int(le(answer, 3, 2));
    const int n = (length - 4) / recordSize;
    for (int i = 0; i < n; ++i) {
        const int at = 7 + i * recordSize;
        QList<int> values;
        for (int k = 0; k < channels; ++k)
            values << signMagnitude(stamped ? be(answer, at + 13 + 2 * k, 2) : le(answer, at + 2 * k, 2));
        p.values << values;
        if (stamped)
            p.stamps << be(answer, at, 4);
    }
    return p;
}

// A logger with two channels holding exactly these records.
SimProfile fixture(bool stamped, const QList<QList<int>>& records, const QList<quint32>& stamps = {},
                   int perPacket = 0) {
    // Only the time-stamped case gets a start time. The plain case keeps whatever the "logger"
    // profile carries, and `recordsPerPacket` is set as passed, including 0.
    SimProfile p = SimProfile::byName("logger");
    if (stamped)
        p.startTime = {1, 1, 1, 1, 1, 1};
    p.records = records;
    p.recordStamps = stamps;
    p.recordsPerPacket = perPacket;
    return p;
}

// Changes the line speed the way the program does: on the slave side, while it stays open.
bool setLineSpeed(const QString& path, speed_t speed) {
    // Opens the slave path a second time, non-blocking and without making it the controlling
    // terminal. Because termios settings belong to the terminal, the SlaveLine that is already
    // open sees the new speed after this descriptor is closed. Any failing step returns false.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios t{};
    const bool ok = ::tcgetattr(fd, &t) == 0 && ::cfsetispeed(&t, speed) == 0 &&
                    ::cfsetospeed(&t, speed) == 0 && ::tcsetattr(fd, TCSANOW, &t) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Needed so packetBytes_data can put whole SimProfile values into a test column.
Q_DECLARE_METATYPE(SimProfile)

class TestSimDownload : public QObject {
    Q_OBJECT
private slots:
    void infoAgreesWithConnect_data();
    void infoAgreesWithConnect();
    void infoBytes();
    void packetBytes_data();
    void packetBytes();
    void wholeMemoryReadsBack_data();
    void wholeMemoryReadsBack();
    void recordCount_data();
    void recordCount();
    void recordsAreSeeded();
    void restartEmptiesTheDownload();
    void packetFaultText_data();
    void packetFaultText();
    void packetFaults_data();
    void packetFaults();
    void baudFollowsTheProgram();
    void commandLine();
};

void TestSimDownload::infoAgreesWithConnect_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<quint32>("total");
    QTest::addColumn<int>("recordSize");
    QTest::addColumn<int>("packets");
    QTest::addColumn<int>("baud");

    // 3000 records at 250 a packet make 12 packets. The stamped row's 1200 records at 58 a packet
    // make 20 full packets of 1160, plus one of 40.
    QTest::newRow("logger") << "logger" << 3000u << 3000u << 4 << 12 << 9600;
    QTest::newRow("time-stamped: 58 records of 17 bytes a packet")
        << "stamped" << 1200u << 1200u << 17 << 21 << 9600;
    QTest::newRow("first in, first out: full, 500 overwritten") << "fifo" << 1000u << 1500u << 4 << 4 << 9600;
    QTest::newRow("demo") << "demo" << 20000u << 20000u << 4 << 80 << 115200;
}

void TestSimDownload::infoAgreesWithConnect() {
    QFETCH(QString, profile);
    QFETCH(quint32, count);
    QFETCH(quint32, total);
    QFETCH(int, recordSize);
    QFETCH(int, packets);
    QFETCH(int, baud);

    SimProfile state = SimProfile::byName(profile);
    const DeviceStatus s = connectStatus(state);
    const QByteArray answer = ask(state, InfoRequest);
    // The answer must be a well-framed reply echoing command 0x11, 20 bytes long, before its
    // fields are read.
    QVERIFY(frameSumOk(answer));
    QCOMPARE(quint8(answer[2]), quint8(0x11));
    QCOMPARE(answer.size(), 20);
    const Info info = infoOf(answer);

    QCOMPARE(info.count, s.recordCount);
    QCOMPARE(info.count, count);
    QCOMPARE(info.total, total);
    // The record size follows from the connect answer: 13 bytes of stamp and status plus two per
    // channel when time-stamped (17 for two channels), otherwise two per channel (4).
    QCOMPARE(info.recordSize, s.timestampedRecords ? 13 + 2 * s.channelCount : 2 * s.channelCount);
    QCOMPARE(info.recordSize, recordSize);
    QCOMPARE(info.packets, packets);
    // Ceiling division: (1200 + 57) / 58 = 21 for the stamped row, and (3000 + 249) / 250 = 12 for
    // the logger.
    QCOMPARE(info.packets, int((info.count + info.perPacket - 1) / info.perPacket));
    QCOMPARE(s.downloadBaudRate, baud);
    // A full packet fits the 1025 bytes the program receives a frame into.
    QVERIFY(9 + info.perPacket * info.recordSize <= 1025);
    // The program shifts the start of a first-in-first-out memory by what was overwritten.
    if (total > count) {
        // Only the first-in-first-out row has more taken than kept. There the connect status must
        // show that stop mode, a capacity equal to the kept count, a 60 interval and a zero markT.
        QCOMPARE(s.stopModeText, QString("先进先出"));
        QCOMPARE(s.capacity, count);
        QCOMPARE(s.recordInterval, 60u);
        QCOMPARE(s.markT, 0);
    }
}

// The logger's info answer byte for byte. Its sum 0x6C is the low byte of 876, the total of every
// byte from BB through the last 00.
void TestSimDownload::infoBytes() {
    SimProfile logger = SimProfile::byName("logger");
    QCOMPARE(ask(logger, InfoRequest).toHex(' '),
             hex("BB 01 11 0F 00 0C 00 B8 0B 00 00 04 FA 00 B8 0B 00 00 6C DD").toHex(' '));
    // The general address is answered too; a payload is not understood.
    QCOMPARE(ask(logger, hex("AA 00 11 02 00 BD CC")), ask(logger, InfoRequest));
    // Length 3 carries one payload byte, and an info request with a payload gets no answer.
    QVERIFY(ask(logger, hex("AA 01 11 03 00 00 BF CC")).isEmpty());
}

void TestSimDownload::packetBytes_data() {
    QTest::addColumn<SimProfile>("state");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer"); // empty: none

    // On the wire these values are 05 00, 05 80, FE FF and 2C 01, each low byte first, with bit 15
    // as the sign.
    const QList<QList<int>> two = {{5, -5}, {-32766, 300}};
    QTest::newRow("plain packet 0: low byte first, 0x8005 is -5")
        << fixture(false, two) << hex("AA 01 12 04 00 00 00 C1 CC")
        << hex("BB 01 12 0C 00 00 00 05 00 05 80 FE FF 2C 01 8E DD");
    QTest::newRow("time-stamped packet 0: stamp 0, status bytes, high byte first")
        << fixture(true, {{5, -5}}, {0}) << hex("AA 01 12 04 00 00 00 C1 CC")
        << hex("BB 01 12 15 00 00 00 00 00 00 00 A0 A1 A2 A3 A4 A5 A6 A7 A8 00 05 80 05 31 DD");
    // With one record a packet, packet 1 holds the second record. Its stamp 00 01 51 80 is 86400,
    // and F4 F4 decodes to the marker -29940.
    QTest::newRow("time-stamped packet 1 of one record each: a day in, a door marker")
        << fixture(true, {{0, 0}, {-29940, 32767}}, {0, 86400}, 1) << hex("AA 01 12 04 00 01 00 C2 CC")
        << hex("BB 01 12 15 00 01 00 00 01 51 80 A0 A1 A2 A3 A4 A5 A6 A7 A8 F4 F4 7F FF E0 DD");
    // Five records at two a packet put only {-1, 1} in packet 2. The length is 4 + 4 = 8, and -1
    // is sent as 01 80.
    QTest::newRow("short last packet: one record of two")
        << fixture(false, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {-1, 1}}, {}, 2)
        << hex("AA 01 12 04 00 02 00 C3 CC") << hex("BB 01 12 08 00 02 00 01 80 01 00 5A DD");
    // Both records fit in packet 0, so packet 1 does not exist and gets no answer.
    QTest::newRow("past the last packet")
        << fixture(false, two) << hex("AA 01 12 04 00 01 00 C2 CC") << QByteArray();
    QTest::newRow("packet number one byte short")
        << fixture(false, two) << hex("AA 01 12 03 00 00 C0 CC") << QByteArray();
    // With no records even packet 0 goes unanswered.
    QTest::newRow("nothing recorded")
        << fixture(false, {}) << hex("AA 01 12 04 00 00 00 C1 CC") << QByteArray();
}

// Compared as hex text so that a mismatch prints readable bytes.
void TestSimDownload::packetBytes() {
    QFETCH(SimProfile, state);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QCOMPARE(ask(state, request).toHex(' '), answer.toHex(' '));
}

void TestSimDownload::wholeMemoryReadsBack_data() {
    QTest::addColumn<QString>("profile");
    QTest::newRow("logger") << "logger";
    QTest::newRow("time-stamped") << "stamped";
    QTest::newRow("first in, first out") << "fifo";
}

// Reads every packet the info answer announces, decodes it with the reader above rather than the
// simulator's own code, and checks the result against the records the profile holds.
void TestSimDownload::wholeMemoryReadsBack() {
    QFETCH(QString, profile);
    SimProfile state = SimProfile::byName(profile);
    const DeviceStatus s = connectStatus(state);
    const Info info = infoOf(ask(state, InfoRequest));
    const bool stamped = s.timestampedRecords == 1;

    QList<QList<int>> values;
    QList<quint32> stamps;
    for (int p = 0; p < info.packets; ++p) {
        const QByteArray answer = ask(state, packetRequest(p));
        QVERIFY2(frameSumOk(answer), qPrintable(QString("packet %1").arg(p)));
        const Packet packet = packetOf(answer, stamped, s.channelCount, info.recordSize);
        QCOMPARE(packet.number, p);
        // Each packet holds `perPacket` records except the last. With 1200 stamped records, 1160
        // are read after 20 packets, so the last must hold 40.
        const qsizetype left = qsizetype(info.count) - values.size();
        QCOMPARE(packet.values.size(), std::min<qsizetype>(info.perPacket, left));
        values += packet.values;
        stamps += packet.stamps;
    }
    QCOMPARE(values.size(), qsizetype(info.count));
    // `state` is the profile the asks ran against, so this compares the download with what the
    // simulator holds.
    QCOMPARE(values, state.records);

    // Markers are set aside and not range-checked; every other value must lie in its channel's
    // range.
    std::set<int> seen;
    bool negative = false;
    for (const QList<int>& record : values) {
        for (int k = 0; k < s.channelCount; ++k) {
            const int v = record[k];
            if (Markers.contains(v)) {
                seen.insert(v);
                continue;
            }
            QVERIFY2(v >= s.channels[k].rangeLow && v <= s.channels[k].rangeHigh,
                     qPrintable(QString::number(v)));
            negative = negative || v < 0;
        }
    }
    QList<int> every = Markers;
    std::sort(every.begin(), every.end());
    // A std::set iterates in ascending order, so Markers is sorted to match. The check holds only
    // if each of the 12 markers appeared at least once.
    QCOMPARE(QList<int>(seen.begin(), seen.end()), every);
    QVERIFY(negative); // sign-magnitude has something to do

    if (stamped) {
        QCOMPARE(stamps, state.recordStamps);
        // 2024-03-05 08:01:00, then never backwards and at least one interval apart.
        QCOMPARE(stamps.first(), 384249660u);
        // Each stamp must be no earlier than the previous one plus the record interval.
        for (qsizetype i = 1; i < stamps.size(); ++i)
            QVERIFY(stamps[i] >= stamps[i - 1] + s.recordInterval);
    }
}

void TestSimDownload::recordCount_data() {
    QTest::addColumn<int>("stopMode");
    QTest::addColumn<quint32>("capacity");
    QTest::addColumn<int>("taken");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<quint32>("total");

    // Stop mode 0x03 keeps the last `capacity` records and reports everything taken as the total.
    // 0x01 keeps only what fits, so count and total are equal.
    QTest::newRow("first in, first out, overwritten") << 0x03 << 1000u << 1500 << 1000u << 1500u;
    QTest::newRow("first in, first out, just full") << 0x03 << 1000u << 1000 << 1000u << 1000u;
    QTest::newRow("stops when full") << 0x01 << 1000u << 1500 << 1000u << 1000u;
    QTest::newRow("room left") << 0x01 << 1000u << 800 << 800u << 800u;
    QTest::newRow("one record") << 0x03 << 1000u << 1 << 1u << 1u;
    QTest::newRow("none") << 0x03 << 1000u << 0 << 0u << 0u;
    QTest::newRow("the demo's size") << 0x03 << 32000u << 20000 << 20000u << 20000u;
}

// Fills `taken` records into a logger with the given stop mode and capacity. The kept count must
// then agree between the connect status and the info answer.
void TestSimDownload::recordCount() {
    QFETCH(int, stopMode);
    QFETCH(quint32, capacity);
    QFETCH(int, taken);
    QFETCH(quint32, count);
    QFETCH(quint32, total);

    SimProfile state = SimProfile::byName("logger");
    state.stopMode = quint8(stopMode);
    state.capacity = capacity;
    simFillRecords(state, taken);
    QCOMPARE(connectStatus(state).recordCount, count);
    const Info info = infoOf(ask(state, InfoRequest));
    QCOMPARE(info.count, count);
    QCOMPARE(info.total, total);
    // At 250 a packet: 1000 records make 4 packets, 1 makes 1 and 0 makes none.
    QCOMPARE(info.packets, int((count + 249) / 250));
    for (const QList<int>& record : state.records)
        QCOMPARE(record.size(), 2);
    // Every marker is demanded only when at least 100 records were kept.
    if (count >= 100) {
        for (int marker : Markers)
            QVERIFY2(std::any_of(state.records.cbegin(), state.records.cend(),
                                 [marker](const QList<int>& r) { return r.contains(marker); }),
                     qPrintable(QString::number(marker)));
    }
}

// Building the same profile twice must give identical records and stamps. Refilling one copy with
// the same count and a third argument of 2 must keep the size but change the values.
void TestSimDownload::recordsAreSeeded() {
    SimProfile a = SimProfile::byName("stamped");
    SimProfile b = SimProfile::byName("stamped");
    QCOMPARE(a.records, b.records);
    QCOMPARE(a.recordStamps, b.recordStamps);
    simFillRecords(b, int(a.records.size()), 2);
    QCOMPARE(b.records.size(), a.records.size());
    QVERIFY(a.records != b.records);
}

// The fifo profile starts with a total of 1500 before the command 0x03 frame is sent.
void TestSimDownload::restartEmptiesTheDownload() {
    SimProfile state = SimProfile::byName("fifo");
    QCOMPARE(infoOf(ask(state, InfoRequest)).total, 1500u);
    // Command 0x03 is answered with one payload byte, 01.
    QCOMPARE(ask(state, hex("AA 01 03 08 00 24 03 05 07 08 09 FA CC")).toHex(' '),
             QByteArray("bb 01 03 03 00 01 c3 dd"));
    // Afterwards count, packets and total are zero, while the record size 4 and the 250 a packet
    // remain. Its sum 0xDA is BB+01+11+0F+04+FA modulo 256.
    QCOMPARE(ask(state, InfoRequest).toHex(' '),
             hex("BB 01 11 0F 00 00 00 00 00 00 00 04 FA 00 00 00 00 00 DA DD").toHex(' '));
    // With nothing recorded, packet 0 now gets no answer.
    QVERIFY(ask(state, packetRequest(0)).isEmpty());
}

void TestSimDownload::packetFaultText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("atPacket");
    QTest::addColumn<int>("atRequest");
    QTest::addColumn<int>("count");

    using K = SimFault::Kind;
    // Fault text is a kind, an optional ":count", and an optional "@pN" for a packet number or
    // "@N" for a request number. Without them the parse gives atPacket -1, atRequest 0 and count
    // 1.
    QTest::newRow("bad sum at packet 2") << "wrong-sum@p2" << true << int(K::WrongSum) << 2 << 0 << 1;
    QTest::newRow("silence twice at packet 0") << "silence:2@p0" << true << int(K::Silence) << 0 << 0 << 2;
    QTest::newRow("earlier packet at packet 5")
        << "repeat-packet@p5" << true << int(K::RepeatPacket) << 5 << 0 << 1;
    QTest::newRow("earlier packet, the next one")
        << "repeat-packet" << true << int(K::RepeatPacket) << -1 << 0 << 1;
    QTest::newRow("earlier packet at request 4")
        << "repeat-packet@4" << true << int(K::RepeatPacket) << -1 << 4 << 1;
    QTest::newRow("request numbers stay") << "wrong-sum@3" << true << int(K::WrongSum) << -1 << 3 << 1;
    // A repeated earlier packet needs a packet before it, so p0 is refused, and a repeated packet
    // takes no count.
    QTest::newRow("nothing before packet 0") << "repeat-packet@p0" << false << 0 << 0 << 0 << 0;
    QTest::newRow("count on an earlier packet") << "repeat-packet:2" << false << 0 << 0 << 0 << 0;
    QTest::newRow("packet without a number") << "silence@p" << false << 0 << 0 << 0 << 0;
    QTest::newRow("another letter") << "silence@q3" << false << 0 << 0 << 0 << 0;
}

void TestSimDownload::packetFaultText() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(int, atPacket);
    QFETCH(int, atRequest);
    QFETCH(int, count);
    // Only a valid parse has its fields checked.
    const std::optional<SimFault> f = SimFault::fromText(text);
    QCOMPARE(f.has_value(), valid);
    if (!f)
        return;
    QCOMPARE(int(f->kind), kind);
    QCOMPARE(f->atPacket, atPacket);
    QCOMPARE(f->atRequest, atRequest);
    QCOMPARE(f->count, count);
    QVERIFY(SimFault::kindNames().contains("repeat-packet"));
}

void TestSimDownload::packetFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("packet"); // asked for after 0x11 and the packets before it
    // What the program sees for each request for that packet, in order.
    QTest::addColumn<QStringList>("seen");

    // Each row lists what every request for `packet` yields in turn. After a fault the same packet
    // is asked again, the way a retrying program would.
    QTest::newRow("silence at packet 2") << "silence@p2" << 2 << QStringList{"none", "ok"};
    QTest::newRow("silence twice at packet 2") << "silence:2@p2" << 2 << QStringList{"none", "none", "ok"};
    QTest::newRow("earlier packet at packet 2") << "repeat-packet@p2" << 2 << QStringList{"packet 1", "ok"};
    // Without a target, the repeat lands on the first packet that has an earlier one, so asking
    // for packet 1 returns packet 0.
    QTest::newRow("earlier packet at the next packet after 0")
        << "repeat-packet" << 1 << QStringList{"packet 0", "ok"};
    QTest::newRow("bad sum at packet 2") << "wrong-sum@p2" << 2 << QStringList{"bad sum", "ok"};
    QTest::newRow("bad sum at the last packet") << "wrong-sum@p4" << 4 << QStringList{"bad sum", "ok"};
    // Requests are counted from 1 starting with the info request: info is 1, packet 0 is 2 and
    // packet 1 is 3.
    QTest::newRow("bad sum at request 3, which asks for packet 1")
        << "wrong-sum@3" << 1 << QStringList{"bad sum", "ok"};
    QTest::newRow("hang-up at packet 1") << "hang-up@p1" << 1 << QStringList{"hung up"};
}

void TestSimDownload::packetFaults() {
    QFETCH(QString, fault);
    QFETCH(int, packet);
    QFETCH(QStringList, seen);

    // Five packets of ten records, the last one short.
    SimProfile profile = SimProfile::byName("logger");
    // 47 records at ten a packet make packets 0 to 4, with 7 records in the last.
    simFillRecords(profile, 47);
    profile.recordsPerPacket = 10;
    Simulator sim(profile);
    // Pacing is turned off so answers are not held back to a line speed, and the idle wait alone
    // ends each read.
    sim.setPacing(false);
    const std::optional<SimFault> f = SimFault::fromText(fault);
    QVERIFY(f);
    sim.injectFault(*f);
    QVERIFY(sim.startPty());
    SlaveLine line(sim.ptyPath());
    QVERIFY(line.isOpen());

    // Expected answers come from a separate copy of the profile, so computing them never touches
    // the simulator's own state.
    SimProfile copy = profile;
    const auto expected = [&copy](const QByteArray& request) { return ask(copy, request); };
    const auto exchange = [&line](const QByteArray& request) {
        line.write(request);
        return piecesOf(line.readUntilIdle(IdleMs), 150).join();
    };

    // Everything before the faulted packet goes through untouched.
    QCOMPARE(exchange(InfoRequest), expected(InfoRequest));
    for (int p = 0; p < packet; ++p)
        QCOMPARE(exchange(packetRequest(p)), expected(packetRequest(p)));

    QStringList observed;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        // Checked in order: nothing at all (told apart by whether the line hung up), the right
        // packet, the previous packet, then a frame of the right size whose sum fails. Anything
        // else is kept with its bytes so the failure shows them.
        const QByteArray all = exchange(packetRequest(packet));
        if (all.isEmpty())
            observed << (line.hungUp() ? "hung up" : "none");
        else if (all == expected(packetRequest(packet)))
            observed << "ok";
        else if (packet > 0 && all == expected(packetRequest(packet - 1)))
            observed << QString("packet %1").arg(packet - 1);
        else if (all.size() == expected(packetRequest(packet)).size() && !frameSumOk(all))
            observed << "bad sum";
        else
            observed << "unexpected " + all.toHex(' ');
    }
    QCOMPARE(observed, seen);
}

void TestSimDownload::baudFollowsTheProgram() {
    // 600 records: two full packets of 250 and a short one of 100.
    SimProfile profile = SimProfile::byName("logger");
    // With 0x00 the connect answer offers 115200, as checked below.
    profile.downloadSpeed = 0x00;
    simFillRecords(profile, 600);
    Simulator sim(profile);
    QVERIFY(sim.startPty());
    // The line starts at 9600, where the connect and info exchanges happen.
    SlaveLine line(sim.ptyPath(), B9600);
    QVERIFY(line.isOpen());
    SimProfile copy = profile;

    // Sends at the rate the line has now; returns the answer and checks it took no less than
    // its wire time at `baud`, 10 bits a byte.
    const auto exchange = [&](const QByteArray& request, int baud) {
        const QByteArray expected = ask(copy, request);
        const qint64 sent = simMonotonicMs();
        line.write(request);
        qint64 lastAt = 0;
        const QByteArray answer = line.readBytes(expected.size(), 20000, &lastAt);
        // Integer milliseconds. A full packet of 250 four-byte records is 9 + 1000 = 1009 bytes,
        // which is 87 ms at 115200 and 1051 ms at 9600.
        const qint64 wireMs = expected.size() * 10 * 1000 / baud;
        if (answer != expected)
            qWarning("answer %s", answer.toHex(' ').constData());
        if (lastAt - sent < wireMs)
            qWarning("%lld bytes in %lld ms, wire time %lld ms", qlonglong(answer.size()), lastAt - sent,
                     wireMs);
        return answer == expected && lastAt - sent >= wireMs;
    };

    QVERIFY(exchange(ConnectRequest, 9600));
    QCOMPARE(aLogStateAnalyze(ask(copy, ConnectRequest), DeviceStatus{}).status.downloadBaudRate, 115200);
    QVERIFY(exchange(InfoRequest, 9600));
    // The simulator keeps the rate it used for each request, counted from 1: connect is 1 and info
    // is 2.
    QCOMPARE(sim.answerBaudRate(2), 9600);

    // The packets at the rate the instrument offers.
    QVERIFY(setLineSpeed(sim.ptyPath(), B115200));
    QVERIFY(exchange(packetRequest(0), 115200));
    QVERIFY(exchange(packetRequest(1), 115200));
    QCOMPARE(sim.answerBaudRate(3), 115200);
    QCOMPARE(sim.answerBaudRate(4), 115200);

    // Back at 9600 the next answers take their 9600 wire time again: 409 bytes, above 420 ms.
    QVERIFY(setLineSpeed(sim.ptyPath(), B9600));
    QVERIFY(exchange(packetRequest(2), 9600));
    QCOMPARE(sim.answerBaudRate(5), 9600);
    QVERIFY(exchange(ConnectRequest, 9600));
    QCOMPARE(sim.answerBaudRate(6), 9600);
    // Only six requests were sent, so request 7 has no rate.
    QCOMPARE(sim.answerBaudRate(7), 0); // no such request
}

// Runs the simulator program itself. Its first line on standard output is the path opened as the
// line.
void TestSimDownload::commandLine() {
    QProcess sim;
    sim.start(KORVEL_SIM_EXE, {"--profile", "logger", "--records", "300", "--download-baud", "115200",
                               "--fault", "repeat-packet@p1", "--no-pacing", "--quiet"});
    QVERIFY(sim.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 10000);
    SlaveLine line(QString::fromLocal8Bit(sim.readLine()).trimmed());
    QVERIFY(line.isOpen());

    SimProfile expected = SimProfile::byName("logger");
    simFillRecords(expected, 300);
    // 0x00 matches "--download-baud 115200", so this copy's answers agree with the program's.
    expected.downloadSpeed = 0x00;
    const auto exchange = [&line](const QByteArray& request, qsizetype size) {
        line.write(request);
        return line.readBytes(size, 10000);
    };
    const QByteArray status = exchange(ConnectRequest, expected.connectResponse().size());
    const DeviceStatus s = aLogStateAnalyze(status, DeviceStatus{}).status;
    QCOMPARE(s.recordCount, 300u);
    QCOMPARE(s.downloadBaudRate, 115200);
    // 300 records at 250 a packet make 2 packets, the second holding 50 records, or 209 bytes.
    QCOMPARE(infoOf(exchange(InfoRequest, 20)).packets, 2);
    const QByteArray first = ask(expected, packetRequest(0));
    const QByteArray second = ask(expected, packetRequest(1));
    QCOMPARE(second.size(), 9 + 50 * 4);
    QCOMPARE(exchange(packetRequest(0), first.size()), first);
    // The repeat-packet fault at packet 1 answers the first request for packet 1 with packet 0, so
    // that read is sized to packet 0. The retry then gets packet 1.
    QCOMPARE(exchange(packetRequest(1), first.size()), first);
    QCOMPARE(exchange(packetRequest(1), second.size()), second);

    // Terminating the simulator must still give a normal exit with code 0.
    sim.terminate();
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 0);

    // A negative or non-numeric record count, an unsupported download rate and a fault text that
    // does not parse must each end the program with a non-zero code. None of them may print
    // anything on standard output, so no line path appears.
    for (const QStringList& args :
         {QStringList{"--records", "-1"}, QStringList{"--records", "many"},
          QStringList{"--download-baud", "57600"}, QStringList{"--fault", "repeat-packet@p0"}}) {
        QProcess bad;
        bad.start(KORVEL_SIM_EXE, args);
        QVERIFY(bad.waitForFinished(10000));
        QVERIFY2(bad.exitCode() != 0, qPrintable(args.join(' ')));
        QVERIFY(bad.readAllStandardOutput().isEmpty());
    }
}

// Unlike the boot loader test, this builds a QCoreApplication, which the QProcess runs and
// QTRY_VERIFY_WITH_TIMEOUT's event processing use.
QTEST_GUILESS_MAIN(TestSimDownload)
#include "test_sim_download.moc"
