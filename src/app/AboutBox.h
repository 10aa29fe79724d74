#pragma once

#include <QDialog>
#include <QImage>

class TPanel;
class QLabel;
class QPushButton;

// The About box: made at start, hidden, and kept for the whole run.
class TMediaAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TMediaAboutBox(QWidget* parent = nullptr);

    TPanel* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;

    // The program's picture, 211 x 211.
    static QImage ProgramPicture();

protected:
    void showEvent(QShowEvent* event) override;
};
