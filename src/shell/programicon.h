// The program's icon, drawn by code so that every size (window, about box, the desktop's PNG files) is sharp.
#pragma once

#include <QIcon>
#include <QImage>

// The icon drawn at size x size pixels.
QImage ProgramIconImage(int size);
// The icon in the usual sizes.
QIcon ProgramIcon();
