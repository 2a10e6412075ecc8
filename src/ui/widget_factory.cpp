/*
 * Creates named Qt controls and adjusts existing ones. It sizes check boxes and radio buttons to
 * their captions, makes combo boxes editable or list-only, builds the address list, and puts back
 * a combo's text when typed text names no item. It also colours text, bounds memo history, and
 * keeps line edits and wrapped labels from shrinking below what their text needs. Each maker
 * passes the new widget through named, so its objectName is set before it is returned.
 * limitGbkBytes finishes by calling keepRoomFor, which asks the edit's own style for the width.
 */
#include "ui/widget_factory.h"

#include "ui/gbk_length_validator.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The Minimum horizontal policy lets the button grow but never shrink below its size hint, which
// covers the caption; the vertical policy is left as it was.
template <class B> B* captionWide(B* button) {
    button->setSizePolicy(QSizePolicy::Minimum, button->sizePolicy().verticalPolicy());
    return button;
}

} // namespace

QCheckBox* makeCheck(QWidget* p, const char* name, const QString& caption) {
    return captionWide(named(new QCheckBox(caption, p), name));
}

QRadioButton* makeRadio(QWidget* p, const char* name, const QString& caption) {
    return captionWide(named(new QRadioButton(caption, p), name));
}

QComboBox* makeCombo(QWidget* p, const char* name, bool listOnly) {
    auto* box = named(new QComboBox(p), name);
    // Editable unless listOnly; NoInsert keeps Enter from adding the typed text as a new item.
    box->setEditable(!listOnly);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    return box;
}

void fillCombo(QComboBox* box, const QStringList& items, int selected) {
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(selected);
}

QStringList addressItems() {
    // Index 0 is the general address and index a holds "地址a" for a from 1 to 255: 256 items in
    // all, so the selected index is the address byte.
    QStringList items{QStringLiteral("通用地址")};
    for (int a = 1; a <= 255; ++a)
        items << QStringLiteral("地址") + QString::number(a);
    return items;
}

void keepLastValidSelection(QComboBox* box) {
    // A list-only box has no line edit, so there is no typed text to check.
    if (!box->lineEdit())
        return;
    // When editing ends, an exact match selects that item; otherwise the edit is reset to the
    // current item's text, so the index never points at a text that is not in the list.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box, [box] {
        const int i = box->findText(box->currentText(), Qt::MatchExactly);
        if (i >= 0)
            box->setCurrentIndex(i);
        else
            box->setEditText(box->itemText(box->currentIndex()));
    });
}

void setTextColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

void giveVerticalScrollBar(QPlainTextEdit* memo) {
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void keepLastLines(QPlainTextEdit* memo, int maxLines) {
    // With undo on, the history would keep the lines that maximumBlockCount drops; the oldest
    // blocks go first once maxLines is reached.
    memo->setUndoRedoEnabled(false);
    memo->setMaximumBlockCount(maxLines);
}

void limitGbkBytes(QLineEdit* edit, int maxBytes) {
    edit->setMaxLength(maxBytes); // a GBK byte count is never below the character count
    edit->setValidator(new GbkLengthValidator(maxBytes, edit));
    // A combo box places its own edit and is as wide as its items.
    if (qobject_cast<QComboBox*>(edit->parentWidget()))
        return;
    // Chinese characters take two bytes each; digits and letters one.
    const QString chinese(maxBytes / 2, u'字'), digits(maxBytes, u'0');
    // For maxBytes 11, the test texts are five '字' (integer division) and eleven '0'; whichever is
    // wider in this font sets the minimum width.
    const QFontMetrics fm = edit->fontMetrics();
    keepRoomFor(edit, fm.horizontalAdvance(chinese) > fm.horizontalAdvance(digits) ? chinese : digits);
}

void keepRoomFor(QLineEdit* edit, const QString& widestText) {
    // What QLineEdit itself keeps around its text: two pixels a side, its text margins, its frame.
    const QMargins margins = edit->textMargins();
    const QSize text(edit->fontMetrics().horizontalAdvance(widestText) + 2 * 2 + margins.left() +
                         margins.right() + 1,
                     edit->fontMetrics().height());
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    // The frame width is counted only when the edit draws a frame; sizeFromContents then adds the
    // style's own padding to the text size.
    frame.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
    edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, edit).width());
}

void keepWrappedLines(QLabel* note, int width) {
    note->setWordWrap(true);
    note->setMinimumWidth(width);
    // heightForWidth measures the current text, so the height is right only for the text set at
    // the time of the call.
    note->setMinimumHeight(note->heightForWidth(width));
}

QFont statusFont() {
    QFont f;
    // The families are tried in order, so a system without 宋体 falls back to the later CJK fonts.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSize(10);
    return f;
}
