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

    // The program's picture, 211 x 211 unless another size is asked for (the
    // icons of the desktop are drawn at their own sizes).
    static QImage ProgramPicture(int size = 211);

protected:
    void showEvent(QShowEvent* event) override;
};
