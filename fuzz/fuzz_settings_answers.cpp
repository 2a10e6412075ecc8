// Answers to the settings, phone, SMS and receiver commands of any content, through their
// decoders; what a decoder gives back must be writable again where the instrument's settings
// are written back.

#include "commands/command_answers.h"
#include "commands/entry_refused.h"
#include "commands/gprs_settings.h"
#include "commands/identity_commands.h"
#include "commands/phone_commands.h"
#include "commands/receiver_commands.h"
#include "commands/recording_commands.h"
#include "commands/sms_commands.h"
#include "core/gbk_text.h"
#include "fuzz_check.h"

namespace {

// True when the builder takes the value without refusing it.
template <class F> bool accepted(F build) {
    try {
        build();
        return true;
    } catch (const EntryRefused&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArrayView frame(reinterpret_cast<const char*>(data), qsizetype(size));
    decodeCommandResult(frame);
    decodeAcknowledgement(frame);
    decodeAddressAnswer(frame);
    decodeBatteryLevel(frame);
    const StartDelay delay = decodeStartDelay(frame);
    FUZZ_CHECK(delay.seconds >= -32767 && delay.seconds <= 65535);
    const GprsSettings g = decodeGprsSettings(frame);
    FUZZ_CHECK(stringToGbk(g.hostName).size() <= 30);
    for (int part : g.ip)
        FUZZ_CHECK(part >= 0 && part <= 255);

    // The phone numbers and the SMS title are written back after a firmware upgrade exactly as
    // they were read.
    const PhoneNumbers phones = decodePhoneNumbers(frame);
    FUZZ_CHECK(accepted([&] { buildSetPhones(1, phones); }));
    const SmsTitle title = decodeSmsTitle(frame);
    FUZZ_CHECK(title.text.size() <= SmsTitleLength);
    FUZZ_CHECK(accepted([&] { buildSetSmsTitle(1, title.text); }));
    const SmsHostSettings host = decodeSmsHost(frame);
    FUZZ_CHECK(host.slaveCount >= 0 && host.slaveCount <= 255);
    FUZZ_CHECK(host.startAddress >= 0 && host.startAddress <= 255);
    FUZZ_CHECK(host.alarmIntervalMinutes >= 0 && host.alarmIntervalMinutes <= 65535);
    FUZZ_CHECK(host.waitMinutes >= 0 && host.waitMinutes <= 65535);
    const ReceiverParams receiver = decodeReceiverParams(frame);
    FUZZ_CHECK(receiver.cards >= 0 && receiver.cards <= 255);
    FUZZ_CHECK(receiver.intervalMinutes >= 0 && receiver.intervalMinutes <= 65535);
    FUZZ_CHECK(receiver.timeoutMinutes >= 0 && receiver.timeoutMinutes <= 65535);
    return 0;
}
