// The program entry.
#include "app/AboutBox.h"
#include "app/TMainForm.h"
#include "platform/Engines.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <clocale>
#include <functional>

namespace {

// Runs a job once the watched window has drawn itself for the first time, so
// that what the window does not need for its first picture does not hold it
// back.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> job)
        : QObject(window), m_job(std::move(job)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_job) {
            watched->removeEventFilter(this);
            // The paint in hand finishes and reaches the screen first.
            QTimer::singleShot(0, this, [this] {
                std::function<void()> job = std::move(m_job);
                m_job = nullptr;
                job();
            });
        }
        return false;
    }

private:
    std::function<void()> m_job;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The engines read and write numbers in the C locale.
    std::setlocale(LC_NUMERIC, "C");

    QApplication::setApplicationName(QStringLiteral("Vistrel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vistrel"));
    app.setProperty("helpFile", QStringLiteral("Vistrel.chm"));

    TActiveMovie* movie = CreateMovieControl();
    std::unique_ptr<MciDriverFactory> drivers = CreateMciDriverFactory();
    if (!movie || !drivers) {
        delete movie;
        QMessageBox::critical(nullptr, QStringLiteral("Vistrel"),
                              QStringLiteral("The media engines could not be started."));
        return 1;
    }
    TMainForm MainForm(movie, new TMediaPlayer(std::move(drivers)));
    MainForm.show();

    // The window maps first. The program's icon and the hidden About box come
    // right after its first picture; the About entry makes the box itself if
    // it is chosen before that.
    new AfterFirstPaint(&MainForm, [&MainForm] {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(TMediaAboutBox::ProgramPicture())));
        if (!MainForm.MediaAboutBox)
            MainForm.MediaAboutBox = new TMediaAboutBox(&MainForm);
    });
    return app.exec();
}
