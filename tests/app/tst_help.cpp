// Help (F1): the book in the browser through the desktop's opener, else in the
// program's own help window; the web-support entries; ShellLaunch.
#include "app/Help.h"
#include "app/HelpWindow.h"
#include "support/FormFixture.h"
#include "support/ScopedEnv.h"
#include "support/Waits.h"
#include "ui_main_form.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

// A folder of stub programs that record each start: its arguments, one a
// line, its working folder, then an end mark.
class StubPrograms {
public:
    // The three folders have separate uses: bin goes on PATH, work is a working folder to launch
    // in, and the top folder serves as the current folder.
    StubPrograms() {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("work"));
    }
    QString bin() const { return m_dir.filePath(QStringLiteral("bin")); }
    QString work() const { return m_dir.filePath(QStringLiteral("work")); }
    QString top() const { return m_dir.path(); }

    // Writes the stub `name` into `folder`.
    void add(const QString& folder, const QString& name) {
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Quoting "$@" keeps an argument with blanks on one line. The whole group is appended with
        // >>, so the records of earlier starts stay in the file.
        file.write(QStringLiteral("#!/bin/sh\n"
                                  "{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done;"
                                  " printf 'dir=%s\\n' \"$(pwd)\"; printf '=END=\\n'; } >> '%1'\n")
                       .arg(record())
                       .toUtf8());
        // Closing writes the script out before it can be started; Linux also refuses to execute a
        // file that is still open for writing.
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }

    // The starts so far, each its argument list followed by "dir=FOLDER".
    QList<QStringList> calls() const {
        QList<QStringList> result;
        QFile file(record());
        // There is no record file until a stub has run, so this means no starts yet rather than a
        // failure.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        QStringList current;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            // A start counts only once its end mark is there. Tests can therefore poll while a
            // stub is still writing and never see half a record.
            if (line == QLatin1String("=END=")) {
                result << current;
                current.clear();
            } else if (!line.isEmpty()) {
                // Empty lines are skipped, among them the piece that split leaves after the last
                // line end, so an empty argument would not show up in the list.
                current << line;
            }
        }
        return result;
    }

private:
    // Kept in the top folder, outside work, because a test checks that a launched program leaves
    // no files in work.
    QString record() const { return m_dir.filePath(QStringLiteral("calls.txt")); }
    QTemporaryDir m_dir;
};

// Takes the place of the desktop's browser for web addresses.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder() {
        // Qt calls the handler by its slot name, so open has to remain a slot taking a QUrl.
        // Handlers apply to the whole process, which is why the destructor takes them down again.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~UrlRecorder() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Changes the current folder for the life of the object.
class ScopedCurrentDir {
public:
    // The old folder is read in the initializer, before the body changes it.
    explicit ScopedCurrentDir(const QString& dir) : m_old(QDir::currentPath()) {
        QDir::setCurrent(dir);
    }
    ~ScopedCurrentDir() { QDir::setCurrent(m_old); }

private:
    QString m_old;
};

QString ReadAll(const QString& path) {
    // A file that cannot be read gives an empty string, so callers find out through their isEmpty
    // or contains checks.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every link of the document the browser shows.
QStringList Links(const QTextBrowser* browser) {
    QStringList links;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        // A link whose text changes format part way is stored as several fragments with the same
        // address, so duplicates are dropped. Anchors without an address are mere targets and are
        // left out.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty() &&
                !links.contains(format.anchorHref()))
                links << format.anchorHref();
        }
    }
    return links;
}

// The link test walks exactly these pages, so a new page of the book has to be added here to be
// checked.
const char* const BookPages[] = {"index.html", "opening.html", "commands.html", "playing.html",
                                 "troubleshooting.html"};

} // namespace

// PATH decides which way F1 goes, so the F1 tests set it before they trigger the entry. With an
// xdg-open in an absolute folder the page goes to that program; without one the form opens its own
// THelpWindow.
class TstHelp : public QObject {
    Q_OBJECT
private slots:
    void findOnPathSearchesOnlyAbsoluteFolders_data();
    void findOnPathSearchesOnlyAbsoluteFolders();
    void f1OpensTheBookThroughTheOpener();
    void f1WithoutOpenerShowsTheHelpWindow_data();
    void f1WithoutOpenerShowsTheHelpWindow();
    void helpWindowFollowsTheBooksLinks();
    void bookCoversEveryShortcut();
    void webEntriesOpenTheirPage_data();
    void webEntriesOpenTheirPage();
    void shellLaunchStartsProgramsWithoutAShell();
};

void TstHelp::findOnPathSearchesOnlyAbsoluteFolders_data() {
    QTest::addColumn<QString>("path"); // %T is the stubs' folder
    QTest::addColumn<bool>("found");
    QTest::newRow("absolute folder") << "/nonexistent:%T/bin" << true;
    QTest::newRow("current folder as '.'") << ".:/nonexistent" << false;
    QTest::newRow("current folder as an empty entry") << ":/nonexistent" << false;
    // The current folder holds bin/xdg-open, so a search that accepted relative entries would find
    // it.
    QTest::newRow("relative folder") << "bin" << false;
    QTest::newRow("no PATH") << "" << false;
}

void TstHelp::findOnPathSearchesOnlyAbsoluteFolders() {
    QFETCH(QString, path);
    QFETCH(bool, found);
    StubPrograms stubs;
    stubs.add(stubs.bin(), QStringLiteral("xdg-open"));
    // This second copy lies in the current folder. Without it the rows for "." and the empty entry
    // would pass simply because there was nothing to find.
    stubs.add(stubs.top(), QStringLiteral("xdg-open"));
    // Not executable: never a program.
    QFile plain(stubs.top() + QStringLiteral("/bin/plain"));
    // Opening for writing creates the file without permission to execute. In the first row its
    // folder is searched, and it must still be passed over.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Declared after the stubs and so destroyed before them: the process leaves the temporary
    // folder before that folder is removed.
    ScopedCurrentDir cwd(stubs.top());
    ScopedEnv env("PATH", path.replace(QStringLiteral("%T"), stubs.top()).toUtf8());
    QCOMPARE(FindOnPath(QStringLiteral("xdg-open")),
             found ? stubs.bin() + QStringLiteral("/xdg-open") : QString());
    QCOMPARE(FindOnPath(QStringLiteral("plain")), QString());
    // The file exists under this path from the current folder and is executable, yet a name
    // containing a folder is not looked up.
    QCOMPARE(FindOnPath(QStringLiteral("bin/xdg-open")), QString());
}

void TstHelp::f1OpensTheBookThroughTheOpener() {
    StubPrograms stubs;
    stubs.add(stubs.bin(), QStringLiteral("xdg-open"));
    // The stub's folder comes first, so the stub is found ahead of a real xdg-open in the system
    // folders.
    ScopedEnv env("PATH", (stubs.bin() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    const QString contents = HelpContentsPath();
    QVERIFY2(QFileInfo(contents).isFile(), qPrintable(contents));
    QCOMPARE(QFileInfo(contents).fileName(), QStringLiteral("index.html"));

    FormFixture f;
    f->SetHelpFile(QStringLiteral("Vistrel.chm")); // to see whether F1 sets it
    f.ui().Help2->trigger();
    // The opener is a separate process, so its record is waited for, not expected at once.
    QTRY_COMPARE_WITH_TIMEOUT(stubs.calls().size(), 1, EventWaitMs);
    QCOMPARE(stubs.calls().first().first(), contents);
    QCOMPARE(stubs.calls().first().size(), 2); // the page and the folder mark
    // The browser shows the book: no window of ours, the help-file name untouched.
    QVERIFY(!f->findChild<THelpWindow*>());
    QCOMPARE(f->HelpFile(), QStringLiteral("Vistrel.chm"));
    QVERIFY(f.errors.isEmpty());

    // Each choice asks once more.
    f.ui().Help2->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(stubs.calls().size(), 2, EventWaitMs);
    QCOMPARE(stubs.calls().at(1).first(), contents);
}

void TstHelp::f1WithoutOpenerShowsTheHelpWindow_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("no opener") << "/nonexistent";
    // Its three entries are ".", an empty one and "bin". Each would lead to one of the stubs if it
    // were followed from the current folder.
    QTest::newRow("opener in the current folder only") << ".::bin";
}

void TstHelp::f1WithoutOpenerShowsTheHelpWindow() {
    QFETCH(QString, path);
    StubPrograms stubs;
    stubs.add(stubs.top(), QStringLiteral("xdg-open"));
    stubs.add(stubs.bin(), QStringLiteral("xdg-open"));
    ScopedCurrentDir cwd(stubs.top());
    ScopedEnv env("PATH", path.toUtf8());

    FormFixture f;
    f->SetHelpFile(QStringLiteral("Vistrel.chm")); // to see that F1 sets it
    f.ui().Help2->trigger();
    auto* window = f->findChild<THelpWindow*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The help window is a child of the form, which is how findChild gets at it, yet it must stand
    // as a window of its own.
    QVERIFY(window->isWindow());
    QCOMPARE(window->HelpBrowser->source(), QUrl::fromLocalFile(HelpContentsPath()));
    QCOMPARE(window->HelpBrowser->documentTitle(), QStringLiteral("Vistrel Help"));
    QVERIFY(window->HelpBrowser->toPlainText().contains(QStringLiteral("Troubleshooting")));
    // The name is set only on this path; with an opener it keeps its old value.
    QCOMPARE(f->HelpFile(), QStringLiteral("index.html"));
    QVERIFY(f.errors.isEmpty());

    // Again: the same window, back at the contents page; the name stays.
    window->HelpBrowser->setSource(QUrl::fromLocalFile(
        QFileInfo(HelpContentsPath()).dir().filePath(QStringLiteral("playing.html"))));
    // The browser was moved to another page just before, so the return to the contents page can be
    // seen.
    f.ui().Help2->trigger();
    QCOMPARE(f->findChildren<THelpWindow*>().size(), 1);
    QCOMPARE(window->HelpBrowser->source(), QUrl::fromLocalFile(HelpContentsPath()));
    QCOMPARE(f->HelpFile(), QStringLiteral("index.html"));
    QVERIFY(stubs.calls().isEmpty());
}

void TstHelp::helpWindowFollowsTheBooksLinks() {
    // With no opener to be found, F1 has to use the program's own window, whose links are followed
    // below.
    ScopedEnv env("PATH", "/nonexistent");
    UrlRecorder browser;
    FormFixture f;
    f.ui().Help2->trigger();
    auto* window = f->findChild<THelpWindow*>();
    QVERIFY(window);
    QTextBrowser* text = window->HelpBrowser;
    const QDir book = QFileInfo(HelpContentsPath()).dir();

    // Every page of the book is reached from the contents, and every link
    // inside the book leads to a page (and a place on it) that exists.
    QStringList reached;
    for (const char* page : BookPages) {
        const QUrl source = QUrl::fromLocalFile(book.filePath(QString::fromLatin1(page)));
        text->setSource(source);
        QVERIFY2(!text->documentTitle().isEmpty(), page);
        for (const QString& href : Links(text)) {
            // Links are resolved against the page they stand on, so a bare "#place" leads back to
            // that same page and is checked there.
            const QUrl target = source.resolved(QUrl(href));
            if (!target.isLocalFile()) {
                QCOMPARE(target.host(), QString::fromLatin1(MakerSiteHost));
                continue;
            }
            const QString file = target.toLocalFile();
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(href + " in " + page));
            // The place is looked up in the page's source text, so its id must be written in
            // double quotes.
            if (target.hasFragment())
                QVERIFY2(ReadAll(file).contains(QStringLiteral("id=\"%1\"").arg(target.fragment())),
                         qPrintable(href + " in " + page));
            // Only links on the contents page count, so each page needs a direct link from there;
            // being linked from another page is not enough.
            if (QString::fromLatin1(page) == QLatin1String("index.html"))
                reached << QFileInfo(file).fileName();
        }
    }
    for (const char* page : BookPages) {
        // The contents page itself is left out, as it need not link to itself.
        if (qstrcmp(page, "index.html") != 0)
            QVERIFY2(reached.contains(QString::fromLatin1(page)), page);
    }

    // A reader follows the first link with the keyboard, then goes back.
    window->ShowContents();
    // Tab selects the next link and Return follows it, so this also fixes the order: opening.html
    // must be the first link on the contents page.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(text->source().fileName(), QStringLiteral("opening.html"));
    QVERIFY(window->BackBtn->isEnabled());
    window->BackBtn->click();
    QCOMPARE(text->source(), QUrl::fromLocalFile(HelpContentsPath()));

    // A web address in the book opens in the browser, not in the window.
    QString href;
    // Goes on tabbing from link to link until a web address is selected. The limit of 100 ends the
    // loop if the page has none, and the check after it then fails.
    for (int tabs = 0; tabs < 100 && !href.startsWith(QLatin1String("https:")); ++tabs) {
        QTest::keyClick(text, Qt::Key_Tab);
        href = text->textCursor().charFormat().anchorHref();
    }
    QVERIFY2(href.startsWith(QLatin1String("https:")), qPrintable(href));
    QTest::keyClick(text, Qt::Key_Return);
    // Exactly one address has arrived, so the links followed earlier inside the book did not go
    // out to the browser.
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(href)});
    QCOMPARE(text->source(), QUrl::fromLocalFile(HelpContentsPath()));
}

void TstHelp::bookCoversEveryShortcut() {
    // The table of commands names every shortcut of the window.
    FormFixture f;
    const QString table =
        ReadAll(QFileInfo(HelpContentsPath()).dir().filePath(QStringLiteral("commands.html")));
    // An empty text means the page could not be read; this reports that instead of a missing
    // shortcut.
    QVERIFY(!table.isEmpty());
    int shortcuts = 0;
    for (QAction* action : f->findChildren<QAction*>()) {
        const QKeySequence key = action->shortcut();
        if (key.isEmpty())
            continue;
        ++shortcuts;
        // toString gives the portable form, such as Ctrl+O, whatever the system's language, and
        // the book must spell its keys the same way.
        const QString shown = QStringLiteral("<kbd>%1</kbd>").arg(key.toString());
        QVERIFY2(table.contains(shown), qPrintable(action->objectName() + ": " + shown));
    }
    // Without a lower limit the test would also pass if no actions or shortcuts were found at all.
    QVERIFY(shortcuts >= 35);
    // The web addresses in the book are the program's own.
    const QString contents = ReadAll(HelpContentsPath());
    // The addresses are built by the program's own function, so a change there fails here until
    // the book follows.
    for (const char* path : {"/mts/support.htm", "/vistrel", "/"})
        QVERIFY(contents.contains(
            QStringLiteral("href=\"%1\"").arg(MakerSiteAddress(QString::fromLatin1(path)))));
}

void TstHelp::webEntriesOpenTheirPage_data() {
    // The entry is the action's object name, by which the test finds it. The addresses are written
    // out in full, not built with MakerSiteAddress, so an unintended change in the program shows.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");
    QTest::newRow("technical support") << "TechSupport1"
                                       << "https://www.morvane.com/mts/support.htm";
    QTest::newRow("Vistrel home page") << "VistrelHomePage1"
                                       << "https://www.morvane.com/vistrel";
    QTest::newRow("the maker's home page") << "MTS2"
                                           << "https://www.morvane.com/";
}

void TstHelp::webEntriesOpenTheirPage() {
    QFETCH(QString, entry);
    QFETCH(QString, address);
    UrlRecorder browser;
    FormFixture f;
    auto* action = f->findChild<QAction*>(entry);
    QVERIFY(action);

    action->trigger();
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(address)});
    QCOMPARE(QUrl(address).host(), QString::fromLatin1(MakerSiteHost));
    // Choosing an entry again asks the browser again; repeats are not held back.
    action->trigger();
    QCOMPARE(browser.urls, (QList<QUrl>{QUrl(address), QUrl(address)}));
    QVERIFY(f.errors.isEmpty());
    QVERIFY(!f->findChild<THelpWindow*>());
}

void TstHelp::shellLaunchStartsProgramsWithoutAShell() {
    StubPrograms stubs;
    stubs.add(stubs.bin(), QStringLiteral("recorder"));
    stubs.add(stubs.top(), QStringLiteral("local"));
    ScopedCurrentDir cwd(stubs.top());
    // The "." makes the current folder part of PATH, so the program "local" there is passed over
    // by rule and not for want of an entry.
    ScopedEnv env("PATH", (stubs.bin() + QStringLiteral(":.")).toUtf8());

    // Arguments reach the program as they are, in the folder asked for.
    const QStringList arguments = {QStringLiteral("a b"), QStringLiteral("$(touch made1)"),
                                   QStringLiteral("; touch made2"), QStringLiteral("*")};
    // A shell would split the first argument, run the two touch commands and expand the star. The
    // record must show all four unchanged.
    ShellLaunch(QStringLiteral("recorder"), arguments, stubs.work());
    QTRY_COMPARE_WITH_TIMEOUT(stubs.calls().size(), 1, EventWaitMs);
    QCOMPARE(stubs.calls().first(), arguments + QStringList{"dir=" + stubs.work()});
    // The stub runs in this folder, so a file made by one of the touch commands would appear here;
    // the top folder is checked as well.
    QVERIFY(QDir(stubs.work()).entryList(QDir::Files).isEmpty());
    QVERIFY(QDir(stubs.top()).entryList({QStringLiteral("made*")}).isEmpty());

    // A program in the current folder, or nowhere, is not started; nothing
    // is reported and the caller goes on.
    ShellLaunch(QStringLiteral("local"), {}, QString());
    ShellLaunch(QStringLiteral("no-such-program"), {}, QString());
    // This start serves as a marker. Its record must be the second one, directly after the first
    // launch, so "local", a stub that would have recorded itself, has left none in between.
    ShellLaunch(QStringLiteral("recorder"), {QStringLiteral("second")}, QString());
    QTRY_COMPARE_WITH_TIMEOUT(stubs.calls().size(), 2, EventWaitMs);
    QCOMPARE(stubs.calls().at(1).first(), QStringLiteral("second"));
}

QTEST_MAIN(TstHelp)
#include "tst_help.moc"
