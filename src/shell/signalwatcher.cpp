/*
 * Relays SIGTERM and SIGINT to the main thread through a Unix socket pair. The handler writes the
 * signal number as one byte into one end; a QSocketNotifier on the other end reads it and emits
 * terminateRequested.
 */
#include "signalwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler may only write to a descriptor; everything else happens on the main thread.
int gSignalFds[2] = {-1, -1};

void OnSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(gSignalFds[0], &byte, 1);
}
} // namespace

TSignalWatcher::TSignalWatcher(QObject* parent) : QObject(parent) {
    // The pair is created once per process, and a later watcher reuses it. If socketpair fails,
    // neither the notifier nor the handlers are installed.
    if (gSignalFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0)
        return;
    FNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalWatcher::OnReadable);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TSignalWatcher::~TSignalWatcher() {
    // Restores the default dispositions, so a later signal ends the process directly.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void TSignalWatcher::OnReadable() {
    unsigned char byte = 0;
    if (::read(gSignalFds[1], &byte, 1) == 1)
        Q_EMIT terminateRequested(byte);
}
