/*
 * Writes and reads the three alarm phone numbers. The write sends a count byte followed by three
 * 11-byte slots, filling a slot only when phoneNumberGiven accepts its box. The read takes each
 * slot at 6 + 11k, skipping the count byte.
 */
#include "commands/phone_commands.h"

#include "commands/command_payload.h"
#include "core/gbk_text.h"

namespace {

constexpr int PhoneWidth = 11;
constexpr int ShortestNumber = 4;
constexpr EntryField PhoneFields[3] = {EntryField::Phone1, EntryField::Phone2, EntryField::Phone3};

} // namespace

bool phoneNumberGiven(const QString& number) {
    // The length is counted in QString characters, not bytes: "123" is not given, "1234" is.
    return number.size() >= ShortestNumber;
}

int phoneCount(const PhoneNumbers& numbers) {
    int count = 0;
    for (const QString& n : numbers)
        count += phoneNumberGiven(n) ? 1 : 0;
    return count;
}

HexText buildSetPhones(int address, const PhoneNumbers& numbers) {
    // The count byte comes before the slots. It is 0 when no box qualifies, even though all three
    // slots are still sent.
    QByteArray bytes(1, char(phoneCount(numbers)));
    for (size_t k = 0; k < numbers.size(); ++k) {
        // Padded by bytes, not characters, so a slot never spills into the next one.
        bytes += phoneNumberGiven(numbers[k]) ? payload::gbkText(numbers[k], PhoneWidth, PhoneFields[k])
                                              : QByteArray(PhoneWidth, '\0');
    }
    return payload::frame(address, Cmd::SetPhonesPiece, bytes);
}

HexText buildReadPhones(int address) {
    return payload::frame(address, Cmd::ReadPhonesPiece);
}

PhoneNumbers decodePhoneNumbers(QByteArrayView frame) {
    PhoneNumbers out;
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = gbkToString(payload::fieldBytes(frame, 6 + qsizetype(k) * PhoneWidth, PhoneWidth));
    return out;
}
