// The yardstick of the start-up benchmark: a bare Qt main window of the
// program's size and title with the same menu bar as the program (menus,
// entries, shortcuts, check marks, read from the form description), and
// nothing else.
//
// Usage: bare_window [FORM.ui]
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// The defaults stand for properties the form leaves out: an action without an enabled property
// stays enabled, one without checkable is a plain entry.
struct Item {
    QString text;
    QString shortcut;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};

// The entries hold the order shown and the submenus hold the contents; fill joins the two by name.
struct Menu {
    QString name;
    QString title;
    QStringList entries; // action or submenu names, "separator"
    QList<Menu> submenus;
};

// The text inside the <string>/<bool> child of the current <property>.
QString propertyValue(QXmlStreamReader& xml) {
    QString value;
    // The loop runs until the property's end tag, so the caller's own loop goes on with the next
    // sibling. Without a child element the value stays empty; with several the last one wins.
    while (xml.readNextStartElement()) {
        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return value;
}

// Expects the reader on the widget's start tag and leaves it on the matching end tag. Each branch
// has to consume its child whole, or the loop would take the child's end for the menu's own.
Menu readMenu(QXmlStreamReader& xml) {
    Menu menu;
    menu.name = xml.attributes().value(QLatin1String("name")).toString();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("property") &&
            xml.attributes().value(QLatin1String("name")) == QLatin1String("title")) {
            menu.title = propertyValue(xml);
        } else if (xml.name() == QLatin1String("addaction")) {
            menu.entries << xml.attributes().value(QLatin1String("name")).toString();
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("widget")) {
            // The menu bar is read by this function too, so its top-level menus arrive here as
            // submenus of the bar.
            menu.submenus << readMenu(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    return menu;
}

Item readAction(QXmlStreamReader& xml) {
    Item item;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("property")) {
            xml.skipCurrentElement();
            continue;
        }
        // Taken before propertyValue moves the reader on, as the attributes belong to the current
        // tag only.
        const QString prop = xml.attributes().value(QLatin1String("name")).toString();
        const QString value = propertyValue(xml);
        if (prop == QLatin1String("text"))
            item.text = value;
        else if (prop == QLatin1String("shortcut"))
            item.shortcut = value;
        else if (prop == QLatin1String("checkable"))
            item.checkable = value == QLatin1String("true");
        else if (prop == QLatin1String("checked"))
            item.checked = value == QLatin1String("true");
        else if (prop == QLatin1String("enabled"))
            item.enabled = value == QLatin1String("true");
    }
    return item;
}

// Walks the whole form description; keeps the menu bar and the actions.
void readForm(QXmlStreamReader& xml, Menu& bar, QHash<QString, Item>& actions) {
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("widget") &&
            xml.attributes().value(QLatin1String("class")) == QLatin1String("QMenuBar")) {
            bar = readMenu(xml);
        } else if (xml.name() == QLatin1String("action")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            // Actions may stand before or after the menu bar in the form, so they are gathered by
            // name here and looked up only once the whole form is read.
            actions.insert(name, readAction(xml));
        }
    }
}

// With entries A, separator, B and a submenu named B, the target gets action A, a line, then menu
// B filled by the recursive call.
void fill(QMenu* target, const Menu& menu, const QHash<QString, Item>& actions) {
    for (const QString& entry : menu.entries) {
        if (entry == QLatin1String("separator")) {
            target->addSeparator();
            continue;
        }
        bool isSubmenu = false;
        for (const Menu& sub : menu.submenus) {
            if (sub.name == entry) {
                fill(target->addMenu(sub.title), sub, actions);
                isSubmenu = true;
            }
        }
        if (isSubmenu)
            continue;
        // A name without an action yields a default Item: an enabled entry with no text.
        const Item item = actions.value(entry);
        QAction* action = target->addAction(item.text);
        action->setShortcut(QKeySequence(item.shortcut));
        // Has to come before setChecked, since only a checkable action can be checked.
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VISTREL_MAIN_FORM_UI);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
    }
    QXmlStreamReader xml(&file);
    Menu bar;
    QHash<QString, Item> actions;
    readForm(xml, bar, actions);
    // The reading loops also end on malformed XML, so the error is tested here, before a half-read
    // menu bar could be shown.
    if (xml.hasError() || bar.entries.isEmpty()) {
        std::fprintf(stderr, "%s: no menu bar\n", qPrintable(path));
        return 2;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vistrel"));
    window.resize(640, 480);
    // Going by the entries keeps the form's order. A bar entry that names no submenu is left out,
    // whereas fill would add it as an action.
    for (const QString& entry : bar.entries) {
        for (const Menu& menu : bar.submenus) {
            if (menu.name == entry)
                fill(window.menuBar()->addMenu(menu.title), menu, actions);
        }
    }
    window.show();
    return app.exec();
}
