/*
 * Shows the help book inside the program, with a contents button and browser-like history. The
 * text browser keeps the history itself: the buttons call its slots, and its signals switch them
 * on and off. The contents page is looked up afresh on each request, and a notice takes its place
 * when no book is found.
 */
#include "app/HelpWindow.h"

#include "app/Help.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes this a separate window although it has a parent, which still deletes it.
THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Vistrel Help"));
    resize(720, 600);

    ContentsBtn = new QPushButton(tr("&Contents"), this);
    BackBtn = new QPushButton(tr("&Back"), this);
    ForwardBtn = new QPushButton(tr("&Forward"), this);
    // Both start disabled because there is no history yet; the browser's availability signals
    // below enable them.
    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);

    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // Pages of the book open here; web addresses in the user's browser.
    HelpBrowser->setOpenLinks(true);
    HelpBrowser->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ContentsBtn);
    buttons->addWidget(BackBtn);
    buttons->addWidget(ForwardBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(HelpBrowser);

    connect(ContentsBtn, &QPushButton::clicked, this, &THelpWindow::ShowContents);
    connect(BackBtn, &QPushButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(ForwardBtn, &QPushButton::clicked, HelpBrowser, &QTextBrowser::forward);
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, BackBtn, &QPushButton::setEnabled);
    connect(HelpBrowser, &QTextBrowser::forwardAvailable, ForwardBtn, &QPushButton::setEnabled);
}

// Call this before the first show, or the browser is blank: the constructor loads no page.
void THelpWindow::ShowContents() {
    const QString contents = HelpContentsPath();
    if (contents.isEmpty()) {
        HelpBrowser->setHtml(
            tr("<h1>Vistrel Help</h1><p>The help book is not installed. It belongs in "
               "<code>share/vistrel/help</code> beside the folder of the program, or in "
               "<code>vistrel/help</code> of one of the desktop's data folders "
               "(<code>/usr/share</code>, <code>/usr/local/share</code>).</p>"));
        return;
    }
    HelpBrowser->setSource(QUrl::fromLocalFile(contents));
}
