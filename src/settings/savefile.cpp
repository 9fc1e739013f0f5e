// Whole-file writing through a temporary file, with every short write reported.
#include "savefile.h"

#include <QSaveFile>

#include <cerrno>

bool SaveFileWhole(const QString& fileName, const QByteArray& bytes, QString& error) {
    QSaveFile file(fileName);
    // Unbuffered: a buffered QSaveFile takes a short write (the disk filled up after part of the data) for
    // success and commits the truncated file; written directly the shortfall shows.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int code = errno;
        error =
            file.error() != QFileDevice::NoError || code == 0 ? file.errorString() : qt_error_string(code);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
