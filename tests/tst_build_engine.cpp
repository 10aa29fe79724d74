/*
 * One test that passes whenever the program builds and runs.
 */
#include <QtTest>
class TstBuild : public QObject {
    Q_OBJECT
private slots:
    void builds() { QVERIFY(true); }
};
QTEST_MAIN(TstBuild)
#include "tst_build_engine.moc"
