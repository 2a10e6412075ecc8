#include "ui/combo_entry.h"

#include <QComboBox>
#include <QRegularExpression>

namespace {

// The one run of digits in an item's text ("地址12" → 12); -1 when it has none or several.
int itemNumber(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    auto it = digits.globalMatch(text);
    if (!it.hasNext())
        return -1;
    const QRegularExpressionMatch m = it.next();
    if (it.hasNext())
        return -1;
    bool ok = false;
    const int n = m.captured().toInt(&ok);
    return ok ? n : -1;
}

} // namespace

int comboEntryIndex(const QComboBox* box) {
    if (!box->isEditable())
        return box->currentIndex();
    const QString text = box->currentText();
    const int exact = box->findText(text, Qt::MatchExactly);
    if (exact >= 0)
        return exact;
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return -1;
    const int trimmed = box->findText(typed, Qt::MatchExactly);
    if (trimmed >= 0)
        return trimmed;
    bool ok = false;
    const int number = typed.toInt(&ok);
    if (!ok || number < 0 || typed.startsWith(u'+') || typed.startsWith(u'-'))
        return -1;
    // Only a number that names exactly one item: "1" in a list of "1分钟" and "1小时" names none.
    int found = -1;
    for (int i = 0; i < box->count(); ++i) {
        if (itemNumber(box->itemText(i)) != number)
            continue;
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

int resolveComboEntry(QComboBox* box, EntryField field) {
    const int index = comboEntryIndex(box);
    if (index < 0) {
        // A trailing blank item (left for reads that got no answer) is no item to choose.
        int last = box->count() - 1;
        while (last > 0 && box->itemText(last).isEmpty())
            --last;
        throw EntryRefused(field, box->count() > 0 ? box->itemText(0) : QString(),
                           last >= 0 ? box->itemText(last) : QString());
    }
    if (index != box->currentIndex() || box->currentText() != box->itemText(index))
        box->setCurrentIndex(index);
    return index;
}
