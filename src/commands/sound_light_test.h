#pragma once

// Test strings for SMS sound-and-light alarm units. They are written to the serial line as
// they are: no frame, no sum, no answer, no resend.
//
//   switch the alarm on    "<01>"                3C 30 31 3E
//   switch it off          "<00>"                3C 30 30 3E
//   send a test SMS        "<" number ">" text   the number's characters without surrounding
//                                                blanks, then the text as UTF-16 code units,
//                                                each high byte first
//
// "ab" to 123 is 3C 31 32 33 3E 00 61 00 62.

#include <QByteArray>
#include <QString>

QByteArray soundLightOnBytes();
QByteArray soundLightOffBytes();
QByteArray testSmsBytes(const QString& phoneNumber, const QString& text);
