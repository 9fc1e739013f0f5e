// Waiting in tests with a real event loop: QTest::qWaitFor sleeps between event rounds, which would stretch
// the program's millisecond timers.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

inline bool WaitUntil(const std::function<bool()>& pred, int ms) {
    if (pred())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return pred();
}

// Lets the program run for ms.
inline void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
