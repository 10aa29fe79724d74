#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;

// The program's own help window: the help book in a text browser, used when
// the desktop has no opener for it. Links inside the book stay in the window;
// links to the web open in the user's browser.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);

    // Shows the book's contents page (or a note that the book is missing).
    void ShowContents();

    QTextBrowser* HelpBrowser = nullptr;
    QPushButton* ContentsBtn = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* ForwardBtn = nullptr;
};
