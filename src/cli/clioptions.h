// The command line of ventrolab-cli: global options, the command and its arguments, and the usage text.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Exit statuses; scripts depend on them.
enum TCliExit {
    ExitDone = 0,
    ExitFailed = 1,      // the instrument failed or the transfer did not complete
    ExitUsage = 2,       // the command line is wrong
    ExitNoInstrument = 3 // no instrument found within 5 s
};

struct TCliOptions {
    QString IniFile; // -C/-c; empty: the same rules as the desktop program
    QString Device;  // --device: a serial number or a port; empty: the first instrument found
    bool Simulate = false;
    QString Language; // --lang: "en" or "de"; empty: the INI's language
    bool Help = false;
    QString Command;    // status, files, download, spreadsheet, delete, firmware, config, errors, presets
    QString SubCommand; // config send|read, presets export|import
    QStringList Names;  // file names (download, spreadsheet, delete) or the one input file
    QString Output;     // -o
    QString Template;   // --template
    std::optional<QString> Fields; // --fields
    bool All = false;              // delete --all
};

// Parses args (without the program name). On a usage error returns nothing and sets error.
std::optional<TCliOptions> ParseCliOptions(const QStringList& args, QString& error);

// The usage text (English; scripts and their authors read it).
QString CliUsage();
