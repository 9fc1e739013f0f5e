// TfWarn: the warning shown before the adjustment data window opens outside service mode.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfWarn : public QDialog {
    Q_OBJECT
public:
    explicit TfWarn(QWidget* parent = nullptr);

    QLabel* lblHeading;
    QLabel* lblText;
    QPushButton* btnOpen;
    QPushButton* btnCancel;
};
