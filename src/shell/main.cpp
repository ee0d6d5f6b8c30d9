// Start-up of the desktop program: the runtime, the shared globals, then MAIN.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return 0;
}
