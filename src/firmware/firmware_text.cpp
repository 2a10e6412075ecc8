#include "firmware/firmware_text.h"

#include "codec/hex_text.h"
#include "firmware/transfer_plan.h"

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool allHex(QByteArrayView digits) {
    for (char c : digits)
        if (!isHexDigit(c))
            return false;
    return true;
}

FirmwareFormatError lineError(int line, const QString& what) {
    return {line, QStringLiteral("固件文件第") + QString::number(line) + QStringLiteral("行") + what +
                      QStringLiteral("，未发送任何数据，请重新选择固件！")};
}

// The first block of the transfer larger than the boot loader takes, with the line being read
// when it went. A block goes at the data line that takes the gathered digits past the limit, so
// that line is the one that made it this large; the short blocks before address and end lines
// never reach the limit. Worked out from the transfer's own plan so the check cannot drift from
// how the file is actually cut.
struct OversizeBlock {
    int line = 0;
    qsizetype bytes = 0;
};

std::optional<OversizeBlock> firstOversizeBlock(const QList<QByteArray>& lines) {
    int line = 0;
    for (const TransferStep& step : transferPlan(lines)) {
        if (step.kind == TransferStep::Kind::Progress)
            line = step.value;
        // The chunk is bare digits; the erase, address and end requests are far shorter.
        else if (step.kind == TransferStep::Kind::Send && step.text.size() / 2 > BlockBytes)
            return OversizeBlock{line, step.text.size() / 2};
    }
    return std::nullopt;
}

} // namespace

QList<QByteArray> firmwareLines(const QByteArray& content) {
    QList<QByteArray> lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

FirmwareLineKind firmwareLineKind(const QByteArray& stripped) {
    if (stripped.size() == 5 && stripped.startsWith('@'))
        return FirmwareLineKind::Address;
    if (stripped.startsWith('q'))
        return FirmwareLineKind::End;
    return FirmwareLineKind::Data;
}

std::optional<FirmwareFormatError> checkFirmwareLines(const QList<QByteArray>& lines) {
    // Lines up to the one that makes a block too large have passed the checks below by the time
    // it is reported, so its size counts whole bytes, and the earliest fault is the one named.
    const std::optional<OversizeBlock> oversize = firstOversizeBlock(lines);
    bool ended = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray s = aHexStrip(lines[i]);
        const int number = i + 1;
        switch (firmwareLineKind(s)) {
        case FirmwareLineKind::Address:
            if (!allHex(QByteArrayView(s).sliced(1)))
                return lineError(number, QStringLiteral("的地址不是四位十六进制数"));
            break;
        case FirmwareLineKind::End:
            ended = true;
            break;
        case FirmwareLineKind::Data:
            if (s.startsWith('@'))
                return lineError(number, QStringLiteral("的地址不是四位十六进制数"));
            // An odd digit would shift every byte after it by half a byte.
            if (!allHex(s) || s.size() % 2 != 0)
                return lineError(number, QStringLiteral("不是成对的十六进制数"));
            // A line is never split between blocks, so a longer one would overflow the boot
            // loader's buffer with the flash already erased.
            if (s.size() / 2 > BlockBytes)
                return lineError(number, QStringLiteral("有") + QString::number(s.size() / 2) +
                                             QStringLiteral("字节数据，超过一个数据块的") +
                                             QString::number(BlockBytes) + QStringLiteral("字节"));
            // Short lines gathered together can still make a block the boot loader cannot take.
            if (oversize && oversize->line == number)
                return lineError(number, QStringLiteral("使数据块达到") + QString::number(oversize->bytes) +
                                             QStringLiteral("字节，超过一个数据块的") +
                                             QString::number(BlockBytes) + QStringLiteral("字节"));
            break;
        }
    }
    if (!ended)
        return lineError(qMax(1, int(lines.size())), QStringLiteral("已是文件末尾，没有结束行q"));
    return std::nullopt;
}

ChipCheck checkChip(quint8 featureFlags, const QByteArray& firstLine) {
    if (featureFlags == 0xC4)
        return {};
    const bool startsAt4000 = firstLine.left(5) == "@4000";
    if (featureFlags & 0x80)
        return startsAt4000 ? ChipCheck{true, QStringLiteral("芯片B，固件正确！")}
                            : ChipCheck{false, QStringLiteral("芯片B，固件有误！请重新选择固件！")};
    return startsAt4000 ? ChipCheck{false, QStringLiteral("芯片A，固件有误！请重新选择固件！")}
                        : ChipCheck{true, QStringLiteral("芯片A，固件正确！")};
}
