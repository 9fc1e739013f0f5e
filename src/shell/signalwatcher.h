// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so the program can close in order.
#pragma once

#include <QObject>

class QSocketNotifier;

class TSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit TSignalWatcher(QObject* parent = nullptr);
    ~TSignalWatcher() override;

Q_SIGNALS:
    void terminateRequested(int signal);

private:
    void OnReadable();
    QSocketNotifier* FNotifier = nullptr;
};
