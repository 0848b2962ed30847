// Placeholder start-up until the main window lands: shows the caption only.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("提取最新宝贝地址"));
    window.setWindowTitle(QStringLiteral("提取最新宝贝地址"));
    window.resize(950, 550);
    window.show();
    return app.exec();
}
