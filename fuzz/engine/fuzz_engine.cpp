// Drives the protocol engine with whatever the input says: the instrument's frames
// (well-formed, damaged or random), split into chunks anywhere, time passing, the
// user starting, ending and closing exchanges, the line going away. After every step
// the engine must be in a state it can be in, and it may only ever send the PC's frames.
#include "FakeClock.h"
#include "FakeSerialLine.h"
#include "common/Prompts.h"
#include "device/AsynComAscii.h"
#include "device/LineFrames.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace LineFrames;

namespace {

// Answers every message with Ok and cancels every file and colour dialog, so no prompt waits on a
// run.
class QuietPrompts final : public Prompts {
public:
    PromptButton ask(const PromptMessage &) override { return PromptButton::Ok; }
    std::optional<FileDialogAnswer> openFile(const FileDialogRequest &) override { return {}; }
    std::optional<FileDialogAnswer> saveFile(const FileDialogRequest &) override { return {}; }
    std::optional<unsigned> chooseColor(unsigned) override { return {}; }
};

// Once the input runs out, byte() returns 0 and bytes() returns what is left or nothing, so the
// frame builders never read past the buffer.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    QByteArray bytes(size_t n)
    {
        // Because pos_ never passes size_, the subtraction cannot wrap.
        n = std::min(n, size_ - pos_);
        QByteArray out(reinterpret_cast<const char *>(data_ + pos_), qsizetype(n));
        pos_ += n;
        return out;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// Aborting makes the fuzzer keep the input that broke the rule.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

// The check byte covers every byte after the first: for recordFrame it covers everything from 'W'
// through ETX.
QByteArray withCheck(QByteArray frame)
{
    return frame + CalcBCC(QByteArrayView(frame).sliced(1));
}

// The frame handed to SendData by OnWriteBase, before its check byte.
const QByteArray recordFrame = "\x01W1\x02"
                               "ADR(1)NUM(2)TYPE(3)CONST(4)\x03";

// Every frame the PC may put on the line.
bool isPcFrame(const QByteArray &f)
{
    // These fixed frames must match whole.
    if (f == signOn() || f == breakFrame() || f == eraseCommand() || f == command('R', '3', "BASE")
        || f == command('P', '1', "(735)") || f == withCheck(recordFrame))
        return true;
    if (f.size() == 1 && (f[0] == ACK || f[0] == NAK))
        return true;
    // A 6-byte frame of ACK, '0', one digit, '1', CR and LF, for example ACK "051\r\n".
    if (f.size() == 6 && f.startsWith(QByteArray(1, ACK) + '0') && f.endsWith("1\r\n"))
        return f[2] >= '0' && f[2] <= '9';
    return false;
}

QByteArray instrumentFrame(Input &in)
{
    // One selector byte picks one of ten kinds, and the default branch takes 9.
    switch (in.byte() % 10) {
        case 0: return "/KLV" + in.bytes(1) + in.bytes(in.byte() % 8) + "\r\n";
        // The command with its last byte dropped, followed by a check byte computed afresh.
        case 1: return withCheck(command('P', '0', "(735)").chopped(1));
        case 2: return withCheck(command('P', '0', "(" + in.bytes(in.byte() % 5) + ")").chopped(1));
        case 3: return QByteArray(1, ACK);
        case 4: return QByteArray(1, NAK);
        case 5: {  // a data block, often holding the end of a record
            static const char *ends[] = {"", "CONST(1)", "Q_MINUS(0)", "WKPHASE(2)"};
            QByteArray text = in.bytes(in.byte() % 40) + ends[in.byte() % 4];
            // Three selector values out of four end the block with EOT, and 0 ends it with ETX.
            return withCheck(STX + text + (in.byte() % 4 ? EOT : ETX));
        }
        case 6: return breakFrame();
        case 7: {
            static const char *errors[] = {"ERR(BASE_EMPTY)", "ERR(BASE_OVFLOW)", "ERR(DATA_ERR)"};
            return withCheck(STX + QByteArray(errors[in.byte() % 3]) + ETX);
        }
        case 8: {  // a damaged frame: one byte changed
            // The frame is never empty, since it holds at least STX, EOT and the check byte, so
            // the modulo below cannot divide by zero.
            QByteArray f = withCheck(STX + in.bytes(in.byte() % 20) + EOT);
            f[in.byte() % f.size()] = char(in.byte());
            return f;
        }
        default: return in.bytes(in.byte() % 32);  // anything at all
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QuietPrompts quiet;
    installPrompts(&quiet);

    Input in(data, size);
    FakeClock clock;
    // The line pointer is still used after the engine takes ownership of the line; the engine
    // lives until the end of the function.
    auto *line = new FakeSerialLine;
    TAsynComAscii engine(std::unique_ptr<SerialLine>(line), clock);
    engine.setByteSize(bs8);
    engine.setPortName(QStringLiteral("ttyFUZZ"));
    // OnWriteBase alternates between sending a record and ending the exchange, so write exchanges
    // both continue and finish.
    bool useRecords = true;
    engine.OnWriteBase = [&] {
        if (useRecords)
            engine.SendData(recordFrame);
        else
            engine.EndExchange();
        useRecords = !useRecords;
    };
    // Every reported error must leave the engine reset: idle, with empty buffers, no retries and
    // the starting rate.
    engine.OnSetError = [&](TTransError e) {
        check(e >= eFormat && e <= eOverflow, "error code");
        check(engine.ExchangeState() == stIdle, "failure leaves the engine idle");
        check(engine.RxBuffer().isEmpty() && engine.RetryCount() == 0, "failure resets");
        check(engine.BaudRate() == engine.BeginBaudRate(), "failure returns to the start rate");
    };
    engine.OnReadBase = [&](const QString &) { check(engine.ExchangeState() == stRead, "records only while reading"); };
    engine.Open();

    qsizetype written = 0;
    // At most 2,000 steps, each one chosen by a selector byte.
    for (int step = 0; !in.empty() && step < 2000; ++step) {
        switch (in.byte() % 8) {
            case 0:
            case 1:
            case 2: {  // a frame of the instrument, in chunks cut anywhere
                QByteArray frame = instrumentFrame(in);
                while (!frame.isEmpty()) {
                    // byte % (size + 1) can be 0, so the cut is raised to 1. For size 5 and byte
                    // 12, 12 % 6 = 0 gives 1.
                    const qsizetype cut = std::max<qsizetype>(1, in.byte() % (frame.size() + 1));
                    line->receive(frame.left(cut));
                    frame.remove(0, cut);
                }
                break;
            }
            // Time moves on by up to 255 · 16 = 4,080.
            case 3: clock.advance(in.byte() * 16); break;
            // Moves time on by exactly the time the last write takes to send, so timers waiting on
            // it can fire.
            case 4: clock.advance(engine.TransmitTime(engine.LastWritten().size())); break;
            // Starts an exchange in one of the modes '0' to '3'.
            case 5: engine.StartExchange(char('0' + in.byte() % 4)); break;
            case 6:
                switch (in.byte() % 4) {
                    case 0: engine.Close(); break;
                    case 1: engine.Open(); break;
                    case 2: line->loseLine(); break;
                    default:
                        // Flips the line's hand-over mode, then hands over what the line holds.
                        line->handOverAtOnce = !line->handOverAtOnce;
                        line->handOver();
                        break;
                }
                break;
            default: engine.ResetExchange(); break;
        }

        const TExchangeState state = engine.ExchangeState();
        check(state >= stIdle && state <= stWrite, "state");
        check(state != stRead || engine.ExchangeMode() == smRead, "reading only in read mode");
        check(state != stWrite || engine.ExchangeMode() == smWrite, "writing only in write mode");
        check(engine.RetryCount() >= 0 && engine.RetryCount() <= 3, "retry count");
        // The receive buffer may exceed its limit by up to 1,024 bytes before the check fails; the
        // same margin applies to the record text below.
        check(engine.RxBuffer().size() <= TAsynComAscii::MaxFrameBytes + 1024, "receive buffer bounded");
        check(engine.RecordText().size() <= TAsynComAscii::MaxRecordTextBytes + 1024, "record text bounded");
        check(clock.activeTimers() <= 2, "timers");
        // written carries over between steps, so each write is checked exactly once.
        for (; written < line->writes.size(); ++written)
            check(isPcFrame(line->writes[written]), "the PC sends only its own frames");
    }
    // Left alone, the engine settles: no timer keeps itself running for ever. (Frames
    // written back to back at 300 baud may take a while to leave.)
    for (int i = 0; i < 1000 && clock.untilNext(); ++i)
        clock.advance(*clock.untilNext());
    // A timer still running after up to 1,000 jumps to the next deadline fails the run.
    check(clock.activeTimers() == 0, "settles");
    return 0;
}
