/*
 * Describes faults that distort the simulated instrument's answers, and reads them from text of
 * the form name[:n][@[p]m]. takeFaultsFor picks the pending faults that fit one request, and
 * shapeAnswer applies them to the reply bytes: a changed address or checksum, an extra byte, a
 * Modbus exception, silence, a hang-up, or a split into pieces with pauses. FailResult and
 * RepeatPacket pass through shapeAnswer untouched.
 */
#include "sim/sim_fault.h"

#include "codec/command_frame.h"
#include "sim/sim_frames.h"

#include <QRegularExpression>

namespace {

// One table serves both name lookups; its order is the order kindNames returns.
const QList<QPair<SimFault::Kind, QString>>& kindTable() {
    static const QList<QPair<SimFault::Kind, QString>> table = {
        {SimFault::Kind::Split2, QStringLiteral("split2")},
        {SimFault::Kind::Split3, QStringLiteral("split3")},
        {SimFault::Kind::WrongSum, QStringLiteral("wrong-sum")},
        {SimFault::Kind::ExtraByte, QStringLiteral("extra-byte")},
        {SimFault::Kind::Silence, QStringLiteral("silence")},
        {SimFault::Kind::ForeignAddress, QStringLiteral("foreign-address")},
        {SimFault::Kind::HangUp, QStringLiteral("hang-up")},
        {SimFault::Kind::FailResult, QStringLiteral("fail-result")},
        {SimFault::Kind::RepeatPacket, QStringLiteral("repeat-packet")},
        {SimFault::Kind::Exception, QStringLiteral("exception")},
    };
    return table;
}

// Recomputes the checksum after a byte of the answer was changed on purpose.
void resum(QByteArray& a, bool modbus) {
    // Modbus frames get the CRC over all but their last two bytes; frames shorter than 4 bytes are
    // left as they are. Other frames have their sum byte second to last, before the end byte.
    if (modbus) {
        if (a.size() >= 4)
            a = appendModbusCrc(QByteArrayView(a).first(a.size() - 2));
        return;
    }
    if (a.size() >= 3)
        a[a.size() - 2] = char(sum8(QByteArrayView(a).first(a.size() - 2)));
}

} // namespace

SimFault SimFault::next(Kind kind, int count) {
    SimFault f;
    f.kind = kind;
    f.count = count;
    return f;
}

SimFault SimFault::atRequestNumber(int request, Kind kind, int count) {
    SimFault f = next(kind, count);
    f.atRequest = request;
    return f;
}

QString SimFault::kindName(Kind kind) {
    for (const auto& [k, name] : kindTable())
        if (k == kind)
            return name;
    // A kind missing from the table gives an empty name.
    return {};
}

QStringList SimFault::kindNames() {
    QStringList names;
    for (const auto& entry : kindTable())
        names << entry.second;
    return names;
}

std::optional<SimFault> SimFault::fromText(const QString& text) {
    // Example: "silence:3@5" gives silence over 3 answers from request 5, and "split2:50@p3"
    // splits packet 3's answer with a 50 ms pause.
    static const QRegularExpression re(QStringLiteral("^([a-z0-9-]+)(?::(\\d+))?(?:@(p?)(\\d+))?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    for (const auto& [kind, name] : kindTable()) {
        if (name != m.captured(1))
            continue;
        SimFault f = next(kind);
        // What the number means depends on the kind; any other kind with a number, a silence of 0,
        // or an address or exception code above 255 is refused.
        if (m.hasCaptured(2)) {
            const int n = m.captured(2).toInt();
            if (kind == Kind::Split2 || kind == Kind::Split3)
                f.pauseMs = n;
            else if (kind == Kind::Silence && n > 0)
                f.count = n;
            else if (kind == Kind::ForeignAddress && n <= 255)
                f.foreignAddress = n;
            else if (kind == Kind::Exception && n <= 255)
                f.exceptionCode = n;
            else
                return std::nullopt;
        }
        if (m.hasCaptured(4)) {
            const int at = m.captured(4).toInt();
            if (!m.captured(3).isEmpty())
                f.atPacket = at;
            else if (at > 0)
                f.atRequest = at;
            else
                return std::nullopt;
        }
        // Packet 0 has nothing before it to repeat.
        if (kind == Kind::RepeatPacket && f.atPacket == 0)
            return std::nullopt;
        return f;
    }
    return std::nullopt;
}

ShapedAnswer shapeAnswer(const QByteArray& answer, bool modbus, const QList<SimFault>& faults) {
    ShapedAnswer out;
    QByteArray a = answer;
    int pieces = 1;
    // Faults apply in list order to a copy; silence or a hang-up returns at once with no pieces,
    // discarding earlier changes.
    for (const SimFault& f : faults) {
        switch (f.kind) {
        case SimFault::Kind::HangUp:
            out.hangUp = true;
            return out;
        case SimFault::Kind::Silence:
            return out;
        case SimFault::Kind::ForeignAddress: {
            // The address is byte 0 in Modbus and byte 1 after the start byte otherwise. By
            // default it becomes one above the real one (0x05 gives 0x06, 0xFF wraps to 0x00), and
            // the checksum is redone so only the address is wrong.
            const int at = modbus ? 0 : 1;
            if (a.size() > at) {
                const int other = f.foreignAddress >= 0 ? f.foreignAddress : quint8(a[at]) + 1;
                a[at] = char(other & 0xFF);
                resum(a, modbus);
            }
            break;
        }
        case SimFault::Kind::WrongSum: {
            // Adds 1 to the last CRC byte, or to the sum byte before the end byte.
            const qsizetype at = a.size() - (modbus ? 1 : 2);
            if (at >= 0)
                a[at] = char(quint8(a[at]) + 1);
            break;
        }
        case SimFault::Kind::ExtraByte:
            a.append('\0');
            break;
        case SimFault::Kind::Exception:
            if (modbus && a.size() >= 4)
                a = appendModbusCrc(QByteArray() + a[0] + char(quint8(a[1]) | 0x80) + char(f.exceptionCode));
            break;
        case SimFault::Kind::Split2:
        case SimFault::Kind::Split3:
            pieces = f.kind == SimFault::Kind::Split2 ? 2 : 3;
            out.pauseMs = f.pauseMs;
            break;
        case SimFault::Kind::FailResult:
        case SimFault::Kind::RepeatPacket:
            // A refusal or an old packet is the instrument's answer, not damage on the line:
            // simReply built it.
            break;
        }
    }
    // Pieces are capped at the answer's size, and the cuts fall at size * i / pieces: 10 bytes in
    // 3 give 0..3, 3..6 and 6..10. An empty answer gives no pieces.
    pieces = int(std::min<qsizetype>(pieces, a.size()));
    qsizetype from = 0;
    for (int i = 1; i <= pieces; ++i) {
        const qsizetype to = a.size() * i / pieces;
        out.pieces.append(a.mid(from, to - from));
        from = to;
    }
    if (out.pieces.isEmpty() && !a.isEmpty())
        out.pieces.append(a);
    return out;
}

QList<SimFault> takeFaultsFor(QList<SimFault>& pending, int request, bool hasResult, int packet) {
    // FailResult only fits a request that has a result, and RepeatPacket only a packet after 0.
    const auto applies = [hasResult, packet](const SimFault& f) {
        if (f.kind == SimFault::Kind::FailResult)
            return hasResult;
        if (f.kind == SimFault::Kind::RepeatPacket)
            return packet > 0;
        return true;
    };
    // A fault tied to a packet matches only a packet request with that number; any other is tied
    // by its request number.
    const auto tied = [request, packet](const SimFault& f) {
        return f.atPacket >= 0 ? packet >= 0 && f.atPacket == packet : f.atRequest == request;
    };
    const auto forNext = [](const SimFault& f) { return f.atPacket < 0 && f.atRequest == 0; };
    QList<qsizetype> chosen;
    for (qsizetype i = 0; i < pending.size(); ++i)
        if (tied(pending[i]) && applies(pending[i]))
            chosen.append(i);
    // Only when nothing is tied to this request is the first untied fault that fits taken, and
    // then only that one.
    for (qsizetype i = 0; chosen.isEmpty() && i < pending.size(); ++i)
        if (forNext(pending[i]) && applies(pending[i]))
            chosen.append(i);

    QList<SimFault> taken;
    // Going backwards keeps the indexes still to visit valid as entries are removed, and prepend
    // keeps the taken faults in list order.
    for (qsizetype k = chosen.size() - 1; k >= 0; --k) {
        SimFault& f = pending[chosen[k]];
        taken.prepend(f);
        // A silence over several answers stays for the following one.
        if (f.kind == SimFault::Kind::Silence && f.count > 1) {
            // Example: silence:3@5 at request 5 is left with a count of 2, moved to request 6.
            --f.count;
            // Tied to a packet it waits for the resend, which asks for the same packet.
            if (f.atRequest != 0)
                f.atRequest = request + 1;
        } else {
            pending.removeAt(chosen[k]);
        }
    }
    return taken;
}
