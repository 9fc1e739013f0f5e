// Writing a whole file so that a failure (a full disk, a read-only folder) never leaves a short file behind.
#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes through a temporary file in the same folder that replaces fileName only when all of them are
// on disk. False with the platform's error text; the old file then stays as it was and no temporary file is
// left.
bool SaveFileWhole(const QString& fileName, const QByteArray& bytes, QString& error);
