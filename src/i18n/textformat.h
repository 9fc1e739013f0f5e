// Fills the printf-style placeholders of a translated text ("Verbinde zu %s ...") with ready-made texts.
#pragma once

#include <QString>
#include <QStringList>

// Each "%s", "%d" or "%f" takes the next argument in order; "%%" is a percent sign; other text stays as it
// is.
QString FormatText(const QString& format, const QStringList& args);
