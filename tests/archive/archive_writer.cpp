// Stands for a program killed while it writes a download: opens the archive named on the command
// line, starts a transaction, keeps as many full downloads (100 001 records of 29 bytes) as the
// second argument says inside it, says "written" and waits, never committing, until it is
// killed.

#include "archive/download_archive.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: korvel-archive-writer ARCHIVE DOWNLOADS\n");
        return 2;
    }
    DownloadArchive archive;
    if (!archive.open(args[1])) {
        std::fprintf(stderr, "%s\n", qPrintable(archive.errorText()));
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(archive.connectionName(), false);
    if (!db.transaction())
        return 1;

    KeptDownload d;
    d.header = {401, HistoryCapacity, 29, 250, HistoryCapacity, 0, 0};
    d.recordBytes.resize(qsizetype(HistoryCapacity) * 29);
    QRandomGenerator random(7);
    for (int i = 0; i < args[2].toInt(); ++i) {
        random.fillRange(reinterpret_cast<quint32*>(d.recordBytes.data()), d.recordBytes.size() / 4);
        d.sha256 = recordDigest(d.recordBytes);
        d.summary.recordCount = HistoryCapacity;
        d.summary.downloadedAt = QDateTime::currentDateTimeUtc();
        d.pcDate = QDate::currentDate();
        if (archive.store(d) == 0) {
            std::fprintf(stderr, "%s\n", qPrintable(archive.errorText()));
            return 1;
        }
    }
    std::puts("written");
    std::fflush(stdout);
    // Until killed; a closed input ends it without committing as well.
    while (std::getchar() != EOF) {
    }
    return 0;
}
