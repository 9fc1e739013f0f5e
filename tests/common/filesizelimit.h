// A full disk for a piece of a test: a limit on the size of the files this process writes, which binds root
// as well. Writes beyond it fail with EFBIG instead of raising SIGXFSZ.
#pragma once

#include <csignal>

#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        FActive = getrlimit(RLIMIT_FSIZE, &FSaved) == 0;
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = FSaved;
        small.rlim_cur = bytes;
        FActive = FActive && setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~TFileSizeLimit() {
        if (FActive)
            setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    rlimit FSaved{};
    void (*FOldHandler)(int) = SIG_DFL;
    bool FActive = false;
};
