#pragma once

#include <QDialog>

class QLabel;

// "帮助 → 帮助": what the program is and which version, how to try it without an instrument,
// where its README lies and under which licence it comes. It stands beside the window rather
// than blocking it, so an operator can keep it open while looking something up.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // What the box says, as plain text.
    QString text() const;

private:
    QLabel* m_text;
};

// The version the program and its package carry.
QString korvelVersion();
