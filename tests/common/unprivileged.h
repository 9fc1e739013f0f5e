// Runs a piece of a test as an ordinary user: root opens and writes anything, so checks of refused access run
// in a child process that has given root up.
#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

// The bytes fn returned in a child running as nobody (uid and gid 65534); nothing when the child failed.
inline std::optional<QByteArray> RunUnprivileged(const std::function<QByteArray()>& fn) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const QByteArray out = fn();
        _exit(write(fds[1], out.constData(), size_t(out.size())) == out.size() ? 0 : 3);
    }
    close(fds[1]);
    QByteArray out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}
