#pragma once
// Waits for a condition while the event loop's work runs, with a deadline (no fixed sleeps).
// Runs the events by hand rather than in a nested event loop: an earlier test that ended the
// program (QCoreApplication::exit) leaves every later nested loop returning at once.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace rivelo::test {

template <class Pred> bool waitUntil(Pred pred, int deadlineMs = 20000) {
    const QDeadlineTimer deadline(deadlineMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

} // namespace rivelo::test
