// The window keeps every download that ends well and opens a kept one again: through the menu
// and its list, into the same table, status lines and curves the download left; bytes changed in
// the file show nothing but the message; with "保存下载记录" unchecked nothing is written.

#include "../support/logger_downloads.h"
#include "../support/window_bench.h"
#include "history_view/history_grid.h"
#include "history_view/history_plot.h"
#include "ui/history_pages.h"
#include "ui/kept_downloads.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <qcustomplot.h>

namespace {

// The window with the downloads it keeps recorded.
struct Bench : WindowBench {
    // Default member initializers run after the WindowBench base is built, so w already holds the
    // window when the archive path is read here.
    QString path = w->keptDownloads->archivePath();
    // Ids from KeptDownloads::kept in the order they arrive; the tests wait on its size and open
    // its first entry.
    QList<qint64> kept;

    // The check that path lies under archiveDir shows the archive is written into the bench's own
    // folder and not into the user's.
    explicit Bench(int records) : WindowBench(loggerWithRecords(records, true)) {
        QVERIFY(path.startsWith(archiveDir.path()));
        QObject::connect(w->keptDownloads, &KeptDownloads::kept, [this](qint64 id) { kept << id; });
    }
    // Button16 starts the download. It counts as done only when three things hold together: the
    // label is back to 下载数据, the link reports no active download, and the port is closed. Returns
    // false if that has not happened within 60 s.
    bool download() {
        w->Button16->click();
        return QTest::qWaitFor(
            [this] {
                return w->Button16->text() == QStringLiteral("下载数据") &&
                       w->link->state().downloadActive == 0 && w->link->state().portOpen == 0;
            },
            60000);
    }
    // Row-major: cell (r, c) lands at r * columnCount + c, so with four columns row 1, column 1 is
    // index 5.
    QStringList tableTexts() const {
        const HistoryTableModel* t = w->historyTablePage->StringGrid2->table();
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                out << t->text(r, c);
        return out;
    }
    // What a download leaves on view is gone: the placeholder table, another status line, an
    // empty curve.
    void forgetWhatIsShown() {
        HistoryTableModel* t = w->historyTablePage->StringGrid2->table();
        // Back to a 21 by 4 table, so any record rows seen later can only have come from the
        // reopened download.
        t->resize(21, 4);
        w->setStatusText(QStringLiteral("请连接设备"));
        w->historyCurvePage->Plot1->aInitIplot(MaxChannels, w->deviceStatus());
        // Leaving page 0 in front lets the test see that opening a kept download switches to the
        // table page by itself.
        w->PageControl1->setCurrentIndex(0);
    }
    QDialog* listDialog() const { return w->findChild<QDialog*>(QStringLiteral("KeptListDialog")); }
};

int curvePoints(const TForm1& w) {
    return w.historyCurvePage->Plot1->chart()->graph(0)->data()->size();
}

} // namespace

class TestKeptDownloadsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void keptDownloadOpensAsDownloaded();
    void changedBytesShowNothing();
    void uncheckedKeepsNothing();
};

void TestKeptDownloadsWindow::keptDownloadOpensAsDownloaded() {
    Bench b(600);
    QVERIFY(b.ready());
    QVERIFY(b.w->keptDownloads->keepAction()->isChecked());
    QVERIFY(b.download());
    // QTRY polls, so it also passes at once if the kept signal came before download() returned.
    QTRY_COMPARE_WITH_TIMEOUT(b.kept.size(), 1, WaitMs);
    const QStringList table = b.tableTexts();
    const QString memo = b.status();
    const int points = curvePoints(*b.w);
    QCOMPARE(table.size(), 601 * 4);
    QVERIFY(points > 0);

    b.forgetWhatIsShown();
    b.w->keptDownloads->openAction()->trigger();
    QDialog* dialog = b.listDialog();
    QVERIFY(dialog);
    auto* list = dialog->findChild<QTableWidget*>(QStringLiteral("KeptList"));
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->item(0, 0)->text(), QStringLiteral("2403050017"));
    QCOMPARE(list->item(0, 1)->text(), QStringLiteral("冷库一号"));
    // Column 2 joins column 1 of rows 1 and 600, indices 5 and 2401, with " 至 " between them.
    QCOMPARE(list->item(0, 2)->text(), table[4 + 1] + QStringLiteral(" 至 ") + table[600 * 4 + 1]);
    QCOMPARE(list->item(0, 3)->text(), QStringLiteral("600"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();

    QCOMPARE(b.tableTexts(), table);
    QCOMPARE(b.status(), memo);
    QCOMPARE(curvePoints(*b.w), points);
    QCOMPARE(b.w->PageControl1->currentWidget(), b.w->historyTablePage);
    QVERIFY(b.messages.isEmpty());
}

void TestKeptDownloadsWindow::changedBytesShowNothing() {
    Bench b(300);
    QVERIFY(b.ready());
    QVERIFY(b.download());
    QTRY_COMPARE_WITH_TIMEOUT(b.kept.size(), 1, WaitMs);
    {
        // A separate connection name keeps this handle apart from the program's own. The braces
        // end db before removeDatabase, which expects no QSqlDatabase object still using the
        // connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("behind"));
        db.setDatabaseName(b.path);
        QVERIFY(db.open());
        // SQLite's substr is 1-based: bytes 1 to 9 and 11 onward stay, and the tenth becomes 0x7F.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE downloads SET record_bytes = substr(record_bytes, "
                                                  "1, 9) || x'7F' || substr(record_bytes, 11)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("behind"));

    b.forgetWhatIsShown();
    const QStringList placeholder = b.tableTexts();
    // The changed record is refused, and the placeholder, status line and empty curve set just
    // before must stay.
    QVERIFY(!b.w->keptDownloads->showKept(b.kept.first()));
    QCOMPARE(b.messages, QStringList{QStringLiteral("数据校验失败，记录可能已被修改")});
    QCOMPARE(b.tableTexts(), placeholder);
    QCOMPARE(b.status(), QStringLiteral("请连接设备"));
    QCOMPARE(curvePoints(*b.w), 0);
}

void TestKeptDownloadsWindow::uncheckedKeepsNothing() {
    Bench b(300);
    QVERIFY(b.ready());
    b.w->keptDownloads->keepAction()->setChecked(false);
    QVERIFY(b.download());
    // The download itself still ran, with 300 records in the history store; only keeping is off,
    // and the archive file is never created.
    QCOMPARE(b.w->historyStore().downloadCount, 300);
    QVERIFY(b.kept.isEmpty());
    QVERIFY(!QFile::exists(b.path));
}

QTEST_MAIN(TestKeptDownloadsWindow)
#include "test_kept_downloads_window.moc"
