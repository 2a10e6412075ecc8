/*
 * Checks how a history table is exported: historyCsv turns a table model into GBK bytes, and
 * reportHeaderRows and reportDataRows turn a device status and a table into label and value pairs
 * for a report. Tables are written here row by row and turned into the model's columns by fill,
 * statuses are made by channels, and report pairs are joined by flat so one list comparison shows
 * both halves. The last test decodes raw records with decodeHistory and requires that the result
 * exports exactly like the same table typed in as texts.
 */
#include "history/history_export.h"

#include "core/gbk_text.h"
#include "history/history_decoding.h"

#include <QtTest>

// Lets DeviceStatus be a QTest data column in reportHeader_data.
Q_DECLARE_METATYPE(DeviceStatus)

namespace {

// A table given row by row, as it reads on screen.
using Rows = QList<QStringList>;

// Turns rows into the columns setColumns takes: the widest row sets the column count, and a
// shorter row gets empty cells because QStringList::value returns an empty string past the end.
// Rows {{"a"}, {"1", "2"}} give columns {"a", "1"} and {"", "2"} with a row count of 2.
void fill(HistoryTableModel& table, const Rows& rows) {
    int columns = 0;
    for (const QStringList& r : rows)
        columns = qMax(columns, int(r.size()));
    QVector<QStringList> cols(columns);
    for (const QStringList& r : rows)
        for (int c = 0; c < columns; ++c)
            cols[c] << r.value(c);
    table.setColumns(cols, int(rows.size()));
}

// Every one of the MaxChannels channels gets a kind and unit, taken from kindUnit where it has an
// entry and otherwise (1, 1) for even indexes and (2, 2) for odd ones, so channels(3) gives 1, 2,
// 1. The model is a ten-byte field padded with NUL bytes, which the report header must not show.
DeviceStatus channels(int count, QList<QPair<int, int>> kindUnit = {}) {
    DeviceStatus s;
    s.model = QByteArray("KV-TH8\0\0\0\0", 10);
    s.serialNumber = "1305070001";
    s.channelCount = count;
    for (int k = 0; k < MaxChannels; ++k) {
        const QPair<int, int> ku = kindUnit.value(k, {k % 2 ? 2 : 1, k % 2 ? 2 : 1});
        s.channels[k].kind = ku.first;
        s.channels[k].unit = ku.second;
    }
    return s;
}

// Each pair reads first|second, so ("1", "x") gives "1|x" and an empty first half leaves a leading
// bar, as in the data rows' heading.
QStringList flat(const QList<ReportRow>& rows) {
    QStringList out;
    for (const ReportRow& r : rows)
        out << r.first + QLatin1Char('|') + r.second;
    return out;
}

// A heading row with an empty number cell, then two records, the second with a literal null cell;
// downloadExportsAsShown must decode raw records into exactly these texts.
const Rows Example{
    {"", "时间", "1温度<℃>", "2湿度<%RH>"},
    {"1", "2013-05-07_14:03:09", "25.3", "60.1"},
    {"2", "2013-05-07_14:04:09", "null", "60.0"},
};

} // namespace

class TestHistoryExport : public QObject {
    Q_OBJECT
private slots:
    void csv_data();
    void csv();
    void reportHeader_data();
    void reportHeader();
    void reportData_data();
    void reportData();
    void reportRowLimit_data();
    void reportRowLimit();
    void downloadExportsAsShown();
};

void TestHistoryExport::csv_data() {
    QTest::addColumn<Rows>("table");
    QTest::addColumn<QByteArray>("bytes");
    // The heading row is given as hex because its Chinese texts are written as GBK; every row ends
    // in CR LF and one empty line closes the file.
    QTest::newRow("two channels, GBK, ends with an empty line")
        << Example
        << QByteArray::fromHex("2ccab1bce42c31cec2b6c83ca1e63e2c32caaab6c83c2552483e0d0a") +
               "1,2013-05-07_14:03:09,25.3,60.1\r\n2,2013-05-07_14:04:09,null,60.0\r\n\r\n";
    QTest::newRow("one column, one empty row") << Rows{{""}} << QByteArray("\r\n\r\n");
    QTest::newRow("event texts as GBK")
        << Rows{{"1", "开机", "一号门开"}} << QByteArray::fromHex("312cbfaabbfa2cd2bbbac5c3c5bfaa0d0a0d0a");
    // Cells are joined with commas with no quoting or escaping, and a row of empty cells still
    // keeps its separators.
    QTest::newRow("cells as they stand: no quotes, no escaping, empty ones kept")
        << Rows{{"a,b", "", "\"q\""}, {"", "", ""}} << QByteArray("a,b,,\"q\"\r\n,,\r\n\r\n");
}

void TestHistoryExport::csv() {
    QFETCH(Rows, table);
    QFETCH(QByteArray, bytes);
    HistoryTableModel model;
    fill(model, table);
    QCOMPARE(historyCsv(model), bytes);
}

void TestHistoryExport::reportHeader_data() {
    QTest::addColumn<DeviceStatus>("status");
    QTest::addColumn<QStringList>("rows");
    const QString model = "---Model: |KV-TH8";
    const QString sn = "-------SN: |1305070001";
    // The report writes unit 1 as <C>, where the table heading shows ℃; kinds 1 and 2 read Temp
    // and Humi.
    QTest::newRow("two channels, unit 1 as <C>")
        << channels(2) << QStringList{model, sn, "Channel: |Ch1:Temp<C>,__Ch2:Humi<%RH>"};
    QTest::newRow("four channels: three rows")
        << channels(4, {{1, 1}, {2, 2}, {5, 5}, {12, 12}})
        << QStringList{model, sn,
                       "Channel: |Ch1:Temp<C>,__Ch2:Humi<%RH>,__Ch3:Voltage<v>,__Ch4:Air-Pressure<pa>"};
    // At most four channels go on one Channel row, each after the first preceded by ",__"; the
    // fifth starts a new row.
    QTest::newRow("five channels: the fourth row lists channel 5 only")
        << channels(5)
        << QStringList{model, sn, "Channel: |Ch1:Temp<C>,__Ch2:Humi<%RH>,__Ch3:Temp<C>,__Ch4:Humi<%RH>",
                       "Channel: |Ch5:Temp<C>"};
    // A count of 200 lists only the eight channels the status holds, in two rows of four.
    QTest::newRow("more announced than there are channels")
        << channels(200)
        << QStringList{model, sn, "Channel: |Ch1:Temp<C>,__Ch2:Humi<%RH>,__Ch3:Temp<C>,__Ch4:Humi<%RH>",
                       "Channel: |Ch5:Temp<C>,__Ch6:Humi<%RH>,__Ch7:Temp<C>,__Ch8:Humi<%RH>"};
    // With no channels the header still has a Channel row with an empty value; the model is GBK in
    // a ten-byte field and reads back as its Chinese text.
    DeviceStatus chinese = channels(0);
    chinese.model = gbkField(QStringLiteral("温度记录仪"), 10);
    QTest::newRow("no channels, Chinese model")
        << chinese << QStringList{"---Model: |温度记录仪", sn, "Channel: |"};
}

void TestHistoryExport::reportHeader() {
    QFETCH(DeviceStatus, status);
    QFETCH(QStringList, rows);
    QCOMPARE(flat(reportHeaderRows(status)), rows);
}

void TestHistoryExport::reportData_data() {
    QTest::addColumn<Rows>("table");
    QTest::addColumn<int>("channelCount");
    QTest::addColumn<QStringList>("rows");
    // Each data row is the table's number cell, then the time and one cell per channel joined by
    // six underscores; in the heading row the time cell becomes Date after fourteen underscores
    // and channel cells become Ch1, Ch2.
    QTest::newRow("two channels") << Example << 2
                                  << QStringList{"|______________Date______Ch1______Ch2",
                                                 "1|2013-05-07_14:03:09______25.3______60.1",
                                                 "2|2013-05-07_14:04:09______null______60.0"};
    QTest::newRow("heading row only")
        << Rows{Example.first()} << 2 << QStringList{"|______________Date______Ch1______Ch2"};
    // A channel with no column in the table gives an empty cell, yet its separator stays: two
    // channels leave twelve underscores.
    QTest::newRow("table narrower than the channels: empty cells")
        << Rows{{"", "时间"}, {"1", "2013-05-07_14:03:09"}} << 2
        << QStringList{"|______________Date______Ch1______Ch2", "1|2013-05-07_14:03:09____________"};
    // The status's channel count, not the table width, sets how many value cells are taken: zero
    // drops both value columns.
    QTest::newRow("no channels") << Example << 0
                                 << QStringList{"|______________Date", "1|2013-05-07_14:03:09",
                                                "2|2013-05-07_14:04:09"};
}

void TestHistoryExport::reportData() {
    QFETCH(Rows, table);
    QFETCH(int, channelCount);
    QFETCH(QStringList, rows);
    HistoryTableModel model;
    fill(model, table);
    QCOMPARE(flat(reportDataRows(model, channels(channelCount))), rows);
}

// A report holds the heading plus at most 20000 records, so 20001 rows; tableRows counts the
// heading too.
void TestHistoryExport::reportRowLimit_data() {
    QTest::addColumn<int>("tableRows");
    QTest::addColumn<int>("reportRows");
    QTest::newRow("20 000 records") << 20001 << 20001;
    QTest::newRow("one record more") << 20002 << 20001;
    QTest::newRow("a full download") << 100001 << 20001;
}

void TestHistoryExport::reportRowLimit() {
    QFETCH(int, tableRows);
    QFETCH(int, reportRows);
    HistoryTableModel model;
    // An empty heading cell, then numbers 1 to tableRows - 1; the second column is given empty and
    // reads as empty cells.
    QStringList numbers{QString()};
    for (int r = 1; r < tableRows; ++r)
        numbers << QString::number(r);
    model.setColumns({numbers, QStringList()}, tableRows);
    const QList<ReportRow> rows = reportDataRows(model, channels(1));
    QCOMPARE(rows.size(), reportRows);
    // The last report row is record 20000, so the records beyond the limit are cut from the end,
    // not the start.
    QCOMPARE(rows.last().first, QString::number(reportRows - 1));
}

// A download's table, its texts made from the records as they are read, exports the bytes and
// rows of the same table given as texts.
void TestHistoryExport::downloadExportsAsShown() {
    DeviceStatus status = channels(2);
    // With these settings the two records' raw values must decode to Example's times and cell
    // texts.
    status.startTime = {13, 5, 7, 14, 2, 9};
    status.recordInterval = 60;
    status.capacity = 1000;
    status.channels[0].decimalsCode = 2;
    status.channels[1].decimalsCode = 2;
    auto store = std::make_unique<HistoryStore>();
    // values is indexed by record, then channel: record 0 gives row 1, record 1 gives row 2.
    store->downloadCount = store->recordedTotal = 2;
    store->values[0][0] = 253;
    store->values[0][1] = 601;
    store->values[1][0] = -32766;
    store->values[1][1] = 600;
    const HistoryDecoding d = decodeHistory(*store, status);
    // A refusal carries its reason, printed if the decoding fails.
    QVERIFY2(!d.refused(), qPrintable(d.refusal));
    HistoryTableModel download, texts;
    // The decoded cells go in through setCells and the texts through setColumns; both exports must
    // then match byte for byte and pair for pair.
    download.setCells(d.cells);
    fill(texts, Example);
    QCOMPARE(historyCsv(download), historyCsv(texts));
    QCOMPARE(flat(reportDataRows(download, status)), flat(reportDataRows(texts, status)));
}

QTEST_GUILESS_MAIN(TestHistoryExport)
#include "test_history_export.moc"
