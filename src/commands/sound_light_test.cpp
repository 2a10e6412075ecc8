/*
 * Builds the raw byte strings for the alarm unit's on, off and test-SMS commands. The trimmed
 * number is converted to GBK, and the text becomes big-endian UTF-16 bytes.
 */
#include "commands/sound_light_test.h"

#include "codec/hex_text.h"
#include "core/gbk_text.h"

QByteArray soundLightOnBytes() {
    return QByteArrayLiteral("<01>");
}

QByteArray soundLightOffBytes() {
    return QByteArrayLiteral("<00>");
}

QByteArray testSmsBytes(const QString& phoneNumber, const QString& text) {
    QByteArray out = QByteArrayLiteral("<");
    out += stringToGbk(phoneNumber.trimmed());
    out += '>';
    out += aHexToBytes(aStrToUnicodeHex(text));
    return out;
}
