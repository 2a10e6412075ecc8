#pragma once

// The boot loader answers with single bytes; only the first byte of each received burst counts.
//
//   "0" + version digit   running (after the restart request)
//   "e"                   flash erased
//   "@"                   address taken
//   "w"                   block written
//   "q"                   upgrade complete

#include <QByteArrayView>
#include <QString>

struct BootAnswer {
    enum class Kind { Announced, Erased, AddressTaken, BlockWritten, Completed, Other };
    Kind kind = Kind::Other;
    int version = 0; // Announced: the second byte's character code less that of "0"
};

BootAnswer decodeBootAnswer(QByteArrayView burst);

// "v" + version + "，": the prefix of every boot loader message.
QString bootVersionText(int version);

// The texts of the answers, after the version prefix.
namespace BootText {
inline const QString Waiting = QStringLiteral("开始升级，等待复位...");
inline const QString Announced = QStringLiteral("复位成功");
inline const QString Erased = QStringLiteral("擦除成功，升级时不要做其他操作...");
inline const QString AddressTaken = QStringLiteral("取得地址，升级时不要做其他操作...");
inline const QString BlockWritten = QStringLiteral("写入FLASH，升级时不要做其他操作...");
inline const QString Completed = QStringLiteral("升级成功，开始自动设置回原来的信息...");
inline const QString Ended = QStringLiteral("升级结束...");
} // namespace BootText
