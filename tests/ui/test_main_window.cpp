// The main window as an operator first meets it: every caption and edit shown whole on every
// page, at the window's smallest size and at the size it opens at; the status box showing
// three lines; the about box; the clock button reading as a button.

#include "../support/window_bench.h"
#include "ui/about_box.h"
#include "ui/gbk_length_validator.h"
#include "ui/gprs_page.h"
#include "ui/tcp_terminal.h"

#include <QtWidgets>

namespace {

const QSize OpeningSize(971, 686);

// The part of w its ancestors leave visible, in w's own coordinates.
QRect shownPart(QWidget* w) {
    QRect shown = w->rect();
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return shown;
}

// What keeps w's text from being shown whole, or nothing.
QString cutText(QWidget* w) {
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const auto cut = [&](const QString& text, const QString& why) {
        return QStringLiteral("%1 \"%2\": %3").arg(name, text, why);
    };
    const auto size = [](QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        if (text.isEmpty())
            return {};
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                return cut(text,
                           QStringLiteral("%1 high, its lines need %2").arg(label->height()).arg(needed));
        } else if (label->sizeHint().width() > label->width() ||
                   label->sizeHint().height() > label->height()) {
            return cut(text, size(label->size()) + QStringLiteral(", needs ") + size(label->sizeHint()));
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        text = button->text();
        if (text.isEmpty())
            return {};
        if (button->sizeHint().width() > button->width())
            return cut(
                text,
                QStringLiteral("%1 wide, needs %2").arg(button->width()).arg(button->sizeHint().width()));
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        text = box->title();
        if (text.isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = text;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = box->alignment();
        const QRect title =
            box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        if (!shownPart(box).contains(title))
            return cut(text, QStringLiteral("title does not fit"));
        return {};
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        text = edit->text();
        if (text.isEmpty())
            return {};
        // QLineEdit keeps two pixels clear on each side of the text, inside its frame.
        const int frame =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        const QMargins margins = edit->textMargins();
        const int room = edit->width() - 2 * frame - 2 * 2 - margins.left() - margins.right();
        const int needed = edit->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            return cut(text, QStringLiteral("room for %1 pixels of text, it needs %2").arg(room).arg(needed));
    } else {
        return {};
    }
    if (shownPart(w) != w->rect())
        return cut(text, QStringLiteral("partly hidden by its parent"));
    return {};
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void captionsShownWhole_data();
    void captionsShownWhole();
    void statusShowsThreeLines();
    void aboutBox();
    void clockButtonReadsAsButton();

private:
    // Resizes the window and lets its layouts settle; false when it does not take the size.
    bool resizeTo(const QSize& size);

    std::unique_ptr<WindowBench> bench; // the demo instrument, connected: its texts are in the controls
};

void TestMainWindow::initTestCase() {
    bench = std::make_unique<WindowBench>(QStringLiteral("demo"));
    QVERIFY(bench->ready());
    // The widest texts the boxes take: addresses of four three-digit parts, host names as long as
    // the default one, and Chinese text up to the byte limit of its field.
    for (QLineEdit* e : bench->w->findChildren<QLineEdit*>()) {
        if (e->objectName().startsWith(QLatin1String("IPEdit")))
            e->setText(QStringLiteral("255.255.255.255"));
        else if (auto* limit = qobject_cast<const GbkLengthValidator*>(e->validator()))
            e->setText(QString(limit->maxBytes() / 2, u'温'));
    }
    bench->w->gprsPage->Edit18->setText(defaultServerHostName());
    bench->w->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench->w.get()));
}

void TestMainWindow::cleanupTestCase() {
    bench.reset();
}

bool TestMainWindow::resizeTo(const QSize& size) {
    TForm1& w = *bench->w;
    w.resize(size);
    if (!QTest::qWaitFor([&] { return w.size() == size; }))
        return false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return true;
}

void TestMainWindow::captionsShownWhole_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("smallest");
    for (const char* page : {"TabSheet1", "TabSheet5", "TabSheet6", "TabSheet3", "TabSheet4", "TabSheet8",
                             "TabSheet9", "TabSheet7", "TabSheet11"}) {
        QTest::addRow("%s, smallest window", page) << QString::fromLatin1(page) << true;
        QTest::addRow("%s, opening size", page) << QString::fromLatin1(page) << false;
    }
}

void TestMainWindow::captionsShownWhole() {
    QFETCH(QString, page);
    QFETCH(bool, smallest);
    TForm1& w = *bench->w;
    // The smallest window still fits the screens the opening size was made for.
    const QSize least = w.minimumSize();
    QVERIFY2(least.width() <= OpeningSize.width() && least.height() <= OpeningSize.height() &&
                 !least.isEmpty(),
             qPrintable(QStringLiteral("smallest %1x%2").arg(least.width()).arg(least.height())));
    auto* shownPage = w.PageControl1->findChild<QWidget*>(page);
    QVERIFY(shownPage);
    w.PageControl1->setCurrentWidget(shownPage);
    QVERIFY(resizeTo(smallest ? least : OpeningSize));

    QStringList cut;
    for (QWidget* c : w.findChildren<QWidget*>())
        if (c->window() == &w && c->isVisibleTo(&w))
            if (const QString why = cutText(c); !why.isEmpty())
                cut << why;
    QTabBar* tabs = w.PageControl1->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->rect().contains(tabs->tabRect(i)))
            cut << QStringLiteral("tab \"%1\" cut").arg(tabs->tabText(i));
    QVERIFY2(cut.isEmpty(),
             qPrintable(QStringLiteral("at %1x%2:\n").arg(w.width()).arg(w.height()) + cut.join(u'\n')));
}

void TestMainWindow::statusShowsThreeLines() {
    TForm1& w = *bench->w;
    QVERIFY(resizeTo(w.minimumSize()));
    // What a download leaves there: a line of statistics per channel, values at their widest.
    const QString line = QStringLiteral("ch%1最大值-3276.8  最小值-3276.8  平均值-3276.8");
    w.setStatusText(line.arg(1) + u'\n' + line.arg(2) + u'\n' + line.arg(3));
    QCoreApplication::processEvents();
    // Three lines, none wrapped, need no scrolling; a fourth does.
    QTRY_COMPARE(w.Memo1->verticalScrollBar()->maximum(), 0);
    w.setStatusText(w.Memo1->toPlainText() + u'\n' + line.arg(4));
    QTRY_VERIFY(w.Memo1->verticalScrollBar()->maximum() > 0);
}

void TestMainWindow::aboutBox() {
    TForm1& w = *bench->w;
    w.N1->trigger();
    auto* about = w.findChild<AboutBox*>();
    QVERIFY(about);
    QTRY_VERIFY(about->isVisible());
    QVERIFY(!about->isModal()); // an operator can look something up in the window beside it
    const QString text = about->text();
    for (const QString& fact : {QStringLiteral("Korvel " KORVEL_VERSION), QStringLiteral("korvel --demo"),
                                QStringLiteral("/usr/share/doc/korvel/README.md"), QStringLiteral("许可")})
        QVERIFY2(text.contains(fact), qPrintable(fact + QStringLiteral(" not in:\n") + text));
    about->close();
    // A second click shows the same box again, not a second one.
    w.N1->trigger();
    QTRY_VERIFY(about->isVisible());
    QCOMPARE(w.findChildren<AboutBox*>().size(), 1);
    about->close();
}

void TestMainWindow::clockButtonReadsAsButton() {
    QToolButton* clock = bench->w->SpeedButton1;
    QVERIFY(clock->autoRaise());                  // flat until the pointer is on it
    QVERIFY(clock->focusPolicy() & Qt::TabFocus); // and framed when tabbed to
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
