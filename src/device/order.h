// One transaction with the instrument: a command frame out, a verified reply back.
#pragma once

#include <QByteArray>

struct TOrder {
    enum : int { stQueued = 0, stSent = 1, stAnswered = 10, stFailed = 14 };

    int Status = stQueued;
    int Sender = 0;
    int TXAdr = 0;
    int TXTag = 0;
    int TXStat = 0;
    QByteArray TXData;
    int RXAdr = 0;
    double RTCount = 0;
    QByteArray RXData;
    int TXIndex = 0;
    int TXCount = 0;
};
