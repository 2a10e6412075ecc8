/*
 * Sorts a boot loader burst by its first byte into an answer kind, taking the version digit from
 * the second byte for an announcement. bootVersionText builds the prefix that status messages put
 * before the answer texts.
 */
#include "firmware/boot_answer.h"

#include "codec/field_readers.h"

BootAnswer decodeBootAnswer(QByteArrayView burst) {
    BootAnswer a;
    switch (aBufU8(burst, 0)) {
    case '0':
        a.kind = BootAnswer::Kind::Announced;
        // A one-byte announcement reads its missing digit as 0, as a cleared buffer gives it.
        a.version = int(aBufU8(burst, 1)) - '0';
        break;
    case 'e':
        a.kind = BootAnswer::Kind::Erased;
        break;
    case '@':
        a.kind = BootAnswer::Kind::AddressTaken;
        break;
    case 'w':
        a.kind = BootAnswer::Kind::BlockWritten;
        break;
    case 'q':
        a.kind = BootAnswer::Kind::Completed;
        break;
    // Any other first byte leaves the kind as Other and the version as 0.
    default:
        break;
    }
    return a;
}

QString bootVersionText(int version) {
    return u'v' + QString::number(version) + u'，';
}
