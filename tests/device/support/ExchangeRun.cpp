/*
 * Runs one exchange by pointing the engine's callbacks at lambdas that fill an ExchangeOutcome and
 * quit a local event loop on end or error, with a single-shot timer bounding the wait.
 */
#include "ExchangeRun.h"

#include <QEventLoop>
#include <QTimer>

ExchangeOutcome ExchangeRun::run(char mode, int timeoutMs)
{
    ExchangeOutcome out;
    QEventLoop loop;
    qsizetype next = 0;
    engine_.OnReadIdent = [&](const QString &xxx, QChar z, const QString &ident) {
        out.idents << xxx + QLatin1Char(' ') + z + QLatin1Char(' ') + ident;
    };
    engine_.OnReadBase = [&](const QString &data) { out.records << data; };
    // Hands out the queued records one per request, then ends the exchange on the request after
    // the last.
    engine_.OnWriteBase = [&] {
        ++out.recordsRequested;
        if (next < records_.size())
            engine_.SendData(records_[next++]);
        else
            engine_.EndExchange();
    };
    engine_.OnEndFrame = [&] {
        out.ended = true;
        loop.quit();
    };
    engine_.OnSetError = [&](TTransError e) {
        out.error = e;
        loop.quit();
    };
    engine_.OnReadBuffer = [&](const QByteArray &s, const TPortStatus &, quint32, quint32) { out.received += s; };
    engine_.OnWriteBuffer = [&](const QByteArray &s) { out.sent += s; };

    // A port that will not open returns an outcome with finished false and no error.
    if (!engine_.Connected() && !engine_.Open())
        return out;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    engine_.StartExchange(mode);
    // The exchange may end or fail inside StartExchange itself; entering the loop then would wait
    // out the whole time limit.
    if (!out.ended && !out.error)
        loop.exec();
    out.finished = out.ended || out.error.has_value();

    // The lambdas capture out, loop and next by reference, so they are cleared before those locals
    // go.
    engine_.OnReadIdent = {};
    engine_.OnReadBase = {};
    engine_.OnWriteBase = {};
    engine_.OnEndFrame = {};
    engine_.OnSetError = {};
    engine_.OnReadBuffer = {};
    engine_.OnWriteBuffer = {};
    return out;
}
