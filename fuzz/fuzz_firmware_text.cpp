// Firmware files of any content: split into lines, checked whole, the chip check, and the
// transfer plan of every file the check accepts. An accepted file is sent exactly as it stands
// up to its end line, in blocks no larger than the boot loader's, between the erase and the end
// request.

#include "firmware/firmware_text.h"
#include "firmware/transfer_plan.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = firmwareLines(content);
    for (const QByteArray& line : lines)
        FUZZ_CHECK(!line.contains('\n'));
    if (!lines.isEmpty())
        checkChip(size > 0 ? data[0] : 0, lines.first());
    if (const std::optional<FirmwareFormatError> error = checkFirmwareLines(lines)) {
        FUZZ_CHECK(error->line >= 1 && error->line <= qMax(1, int(lines.size())));
        FUZZ_CHECK(!error->text.isEmpty());
        return 0;
    }

    // What the plan sends between the erase request and the end request is the file itself up
    // to its end line, address lines as "404040" + address, in order, however it is cut.
    QByteArray fileStream;
    for (const QByteArray& line : lines) {
        QByteArray stripped = line;
        stripped.replace(' ', QByteArray()).replace('.', QByteArray());
        const FirmwareLineKind kind = firmwareLineKind(stripped);
        if (kind == FirmwareLineKind::End)
            break;
        fileStream +=
            kind == FirmwareLineKind::Address ? "404040" + stripped.mid(1).toUpper() : stripped.toUpper();
    }
    const QList<TransferStep> plan = transferPlan(lines, TransferPauses{1, 1});
    // The end request is the send that follows the "file sent" step (data may hold the same
    // digits); lines after the end line are the file's own business.
    QList<QByteArray> sends;
    bool ended = false;
    for (const TransferStep& step : plan) {
        if (step.kind == TransferStep::Kind::ShowEnded) {
            ended = true;
            break;
        }
        if (step.kind == TransferStep::Kind::Send)
            sends << QByteArray(step.text).replace(' ', QByteArray()).toUpper();
    }
    FUZZ_CHECK(ended);
    FUZZ_CHECK(!sends.isEmpty() && sends.first() == "656565");
    QByteArray sentStream;
    for (qsizetype i = 1; i < sends.size(); ++i) {
        FUZZ_CHECK(!sends[i].isEmpty());
        // No block of an accepted file is larger than the boot loader's block.
        FUZZ_CHECK(sends[i].size() <= 2 * BlockBytes);
        sentStream += sends[i];
    }
    FUZZ_CHECK(sentStream == fileStream);
    return 0;
}
